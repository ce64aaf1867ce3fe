/*
 * Checks the wire form of the video channel's records and commands, spelled out in hex so the
 * tests pin bytes rather than any struct layout. The bitmap header and the frame packet are
 * written field by field in little-endian order and read back through a MemoryInputStream. The
 * five videocmd builders are each checked as a 22-byte command header from header() followed by
 * their payload. FramePayload::parse is run over a table of truncated, exact and overlong inputs.
 */
#include <gtest/gtest.h>

#include "WireTestSupport.h"
#include "wire/CommandIds.h"
#include "wire/TCommand.h"
#include "wire/VCTools.h"
#include "wire/VideoRecords.h"

namespace veltrin {
namespace {

using test::concat;
using test::hexBytes;
using test::zeros;

// The 22-byte header of a video-channel command from uid 7 in room 1001 (0x03E9), time stamp 0.
Bytes header(std::uint16_t id, std::uint32_t dataSize) {
    // The id word, uid 7 as four bytes and room 1001 as a word; the id bytes are filled in below.
    // With the eight zero bytes, the size and the two closing zeros that makes 2+4+2+8+4+2 = 22
    // bytes.
    Bytes h = hexBytes("00 00  07 00 00 00  E9 03");
    // Low byte first, so an id of 0x1234 is written 34 12.
    h[0] = static_cast<std::uint8_t>(id & 0xFF);
    h[1] = static_cast<std::uint8_t>(id >> 8);
    // The data size is little-endian too: 112 gives 70 00 00 00.
    const Bytes rest = concat({zeros(8),
                               {static_cast<std::uint8_t>(dataSize), static_cast<std::uint8_t>(dataSize >> 8),
                                static_cast<std::uint8_t>(dataSize >> 16), static_cast<std::uint8_t>(dataSize >> 24)},
                               zeros(2)});
    h.insert(h.end(), rest.begin(), rest.end());
    return h;
}

TEST(VideoRecords, BitmapHeaderOfAPublisherIsFortyBytesTaggedX264) {
    // For 160×120 the width is A0 and the height 78, the compression is the "x264" tag, and the
    // image size is 160·120·3 = 57600 (00 E1 00 00); biSize, planes and bit count stay zero.
    const TBitmapInfoHeader h = TBitmapInfoHeader::forPicture(160, 120);
    // The leading 0xEE shows that writeToMD appends to the buffer instead of replacing it.
    Bytes md{0xEE};
    h.writeToMD(md);
    const Bytes expected = concat({{0xEE},
                                   hexBytes("00 00 00 00  A0 00 00 00  78 00 00 00  00 00  00 00"),
                                   hexBytes("78 32 36 34  00 E1 00 00"),  // "x264", 57600
                                   zeros(16)});
    EXPECT_EQ(md, expected);
    EXPECT_EQ(md.size() - 1, static_cast<std::size_t>(TBitmapInfoHeader::kSize));

    // Distinct and extreme values in every field (all ones, the top bit alone) make a swapped,
    // truncated or sign-extended field show up in the round trip.
    TBitmapInfoHeader all;
    all.biSize = 1;
    all.biWidth = 0xFFFFFFFF;
    all.biHeight = 3;
    all.biPlanes = 0xABCD;
    all.biBitCount = 24;
    all.biCompression = 5;
    all.biSizeImage = 6;
    all.biXPelsPerMeter = 7;
    all.biYPelsPerMeter = 8;
    all.biClrUsed = 9;
    all.biClrImportant = 0x80000000;
    Bytes bytes;
    all.writeToMD(bytes);
    MemoryInputStream in(bytes);
    TBitmapInfoHeader back;
    back.readFromStream(in);
    EXPECT_EQ(back, all);
    // The reader must consume exactly the 40 bytes written, no more and no fewer.
    EXPECT_EQ(in.position(), bytes.size());
}

TEST(VideoRecords, FramePacketIsThirteenBytes) {
    TFramePacket p;
    p.isKeyFrame = true;
    p.DataSize = 0x01020304;
    p.FrameNo = 0xA0B0C0D0;
    Bytes md;
    p.writeToMD(md);
    // Key flag (1 byte), DataSize (4), four zero bytes, then FrameNo (4): 13 bytes in all.
    EXPECT_EQ(md, hexBytes("01  04 03 02 01  00 00 00 00  D0 C0 B0 A0"));
    MemoryInputStream in(md);
    TFramePacket back;
    back.readFromStream(in);
    EXPECT_EQ(back, p);
}

TEST(VideoRecords, TheFiveCommandsCarryTheirPayloads) {
    const Bytes logOn = videocmd::logOn(7, 1001, "ada", "pw", 1);
    ASSERT_EQ(logOn.size(), 22u + 112u);
    EXPECT_EQ(Bytes(logOn.begin(), logOn.begin() + 22), header(cmd::VideoLogOn, 112));
    // The simple log-on (uid, password, user name), then the room as a word and the mode as an int.
    EXPECT_EQ(Bytes(logOn.begin() + 22, logOn.begin() + 28), hexBytes("07 00 00 00  02 70"));
    EXPECT_EQ(Bytes(logOn.end() - 6, logOn.end()), hexBytes("E9 03  01 00 00 00"));

    VideoFormat format;
    format.bmih = TBitmapInfoHeader::forPicture(320, 240);
    format.frameRate = 15;
    format.keyFrameRate = 5;
    const Bytes publish = videocmd::publish(7, 1001, format);
    // 46 = the 40-byte bitmap header + a frame-rate word + a key-frame-rate int.
    ASSERT_EQ(publish.size(), 22u + 46u);
    EXPECT_EQ(Bytes(publish.begin(), publish.begin() + 22), header(cmd::VideoPublish, 46));
    EXPECT_EQ(Bytes(publish.end() - 6, publish.end()), hexBytes("0F 00  05 00 00 00"));
    const auto read = VideoFormat::read(std::span(publish).subspan(22));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, format);
    // Starting one byte later leaves only 45 bytes, so the read must fail rather than return a
    // partial format.
    EXPECT_FALSE(VideoFormat::read(std::span(publish).subspan(23)));

    EXPECT_EQ(videocmd::subscribe(7, 1001, 0x0A0B0C0D),
              concat({header(cmd::VideoSubscribe, 4), hexBytes("0D 0C 0B 0A")}));

    TFramePacket p;
    p.isKeyFrame = true;
    p.FrameNo = 2;
    // frame() writes the size of the data actually given (3), so the payload is 13 + 3 = 16 bytes.
    p.DataSize = 999;  // the data given decides
    const Bytes frame = videocmd::frame(7, 1001, p, hexBytes("AA BB CC"));
    EXPECT_EQ(frame, concat({header(cmd::VideoFrame, 16),
                             hexBytes("01  03 00 00 00  00 00 00 00  02 00 00 00  AA BB CC")}));

    EXPECT_EQ(videocmd::requestFrame(7, 1001), header(cmd::VideoRequestFrame, 0));
}

TEST(VideoRecords, FramePayloadNeverReachesPastTheBytesReceived) {
    struct Case {
        const char* name;
        Bytes payload;
        bool ok;
        std::size_t dataSize;
    };
    // Each payload needs the full 13-byte header, and its DataSize must fit in the bytes after it;
    // 0xFFFFFFFF must be refused rather than wrap around.
    const Case cases[] = {
        {"empty", {}, false, 0},
        {"short header", hexBytes("01 00 00 00 00 00 00 00 00 00 00 00"), false, 0},
        {"header only, no data", hexBytes("00  00 00 00 00  00 00 00 00  05 00 00 00"), true, 0},
        {"exact", hexBytes("01  02 00 00 00  00 00 00 00  05 00 00 00  AA BB"), true, 2},
        {"trailing bytes ignored", hexBytes("01  01 00 00 00  00 00 00 00  05 00 00 00  AA BB"), true, 1},
        {"one past", hexBytes("01  03 00 00 00  00 00 00 00  05 00 00 00  AA BB"), false, 0},
        {"huge", hexBytes("01  FF FF FF FF  00 00 00 00  05 00 00 00  AA"), false, 0},
    };
    for (const Case& c : cases) {
        const auto parsed = FramePayload::parse(c.payload);
        EXPECT_EQ(parsed.has_value(), c.ok) << c.name;
        if (parsed) {
            EXPECT_EQ(parsed->data.size(), c.dataSize) << c.name;
            // The first data byte is checked only when data is expected, since an empty span has
            // no first byte.
            if (c.dataSize) {
                EXPECT_EQ(parsed->data[0], 0xAA) << c.name;
            }
        }
    }
}

}  // namespace
}  // namespace veltrin
