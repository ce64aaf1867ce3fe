#include <gtest/gtest.h>

#include <cstring>

#include "WireTestSupport.h"
#include "wire/ByteOrder.h"
#include "wire/Records.h"
#include "wire/SessionHeader.h"

namespace veltrin {
namespace {

using test::hexBytes;

// Every field at its offset: the recorder and the player agree on these bytes, not on a struct.
TEST(TSessionHeader, FieldsAtTheirOffsets) {
    TSessionHeader h;
    h.ID = 0x01020304;
    h.Name = "Ab";
    h.RecStartTime = 45000.5;
    h.RecEndTime = -1.25;
    h.SessionDuration = 3600;
    h.FileSize = 0x7FFFFFFF;
    h.Description = "d";
    h.BlocksCount = 26000;
    h.OriginalFileName = "lesson.vc8";
    Bytes b;
    h.writeToMD(b);
    ASSERT_EQ(b.size(), 740u);

    EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), hexBytes("04 03 02 01"));
    EXPECT_EQ(Bytes(b.begin() + 4, b.begin() + 7), hexBytes("02 41 62"));
    EXPECT_TRUE(std::all_of(b.begin() + 7, b.begin() + 205, [](std::uint8_t x) { return x == 0; }));
    EXPECT_EQ(byteorder::loadLEDouble(b.data() + 205), 45000.5);
    EXPECT_EQ(byteorder::loadLEDouble(b.data() + 213), -1.25);
    EXPECT_EQ(Bytes(b.begin() + 221, b.begin() + 229), hexBytes("10 0E 00 00 FF FF FF 7F"));
    EXPECT_EQ(Bytes(b.begin() + 229, b.begin() + 231), hexBytes("01 64"));
    EXPECT_EQ(Bytes(b.begin() + 480, b.begin() + 484), hexBytes("90 65 00 00"));
    EXPECT_EQ(b[484], 10);
    EXPECT_EQ(std::memcmp(b.data() + 485, "lesson.vc8", 10), 0);
    EXPECT_TRUE(std::all_of(b.begin() + 495, b.end(), [](std::uint8_t x) { return x == 0; }));

    EXPECT_TRUE(TSessionHeader::decode(b) == h);
}

// The recorder fills the fields to the last byte; a length byte past the field's size is damage
// that must not shift the fields after it.
TEST(TSessionHeader, FullAndOverlongFieldsKeepTheLayout) {
    TSessionHeader h;
    h.Name = std::string(200, 'n');
    h.Description = std::string(250, 'e');
    h.OriginalFileName = std::string(255, 'o');
    h.BlocksCount = 5;
    Bytes b;
    h.writeToMD(b);
    ASSERT_EQ(b.size(), 740u);
    EXPECT_TRUE(TSessionHeader::decode(b) == h);

    b[4] = 0xFF;    // Name claims 255 bytes in a field of 200
    b[229] = 0xFF;  // Description claims 255 in 250
    const TSessionHeader damaged = TSessionHeader::decode(b);
    EXPECT_EQ(damaged.Name, h.Name);
    EXPECT_EQ(damaged.Description, h.Description);
    EXPECT_EQ(damaged.BlocksCount, 5);
    EXPECT_EQ(damaged.OriginalFileName, h.OriginalFileName);
}

TEST(TSessionHeader, ShortInputLeavesTheRestZero) {
    TSessionHeader h;
    h.ID = 9;
    h.BlocksCount = 12;
    Bytes b;
    h.writeToMD(b);
    test::LogCapture log;
    const TSessionHeader cut = TSessionHeader::decode(std::span<const std::uint8_t>(b).first(100));
    EXPECT_EQ(cut.ID, 9);
    EXPECT_EQ(cut.BlocksCount, 0);
    EXPECT_TRUE(TSessionHeader::decode({}) == TSessionHeader{});
}

}  // namespace
}  // namespace veltrin
