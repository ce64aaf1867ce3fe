/*
 * Checks which whiteboard commands the server relays from one room member to another. Each case
 * has the teacher send one command. The test then collects the student's received frames and
 * counts exact copies that carry the teacher's uid. Well-formed commands must arrive once, and
 * malformed ones, whose claimed size does not fit the bytes sent, must not arrive at all.
 */
#include <gtest/gtest.h>

#include "tests/server/ServerTestSupport.h"
#include "wire/CommandIds.h"
#include "wire/PaintObjectHeader.h"

namespace veltrin::server::test {
namespace {

constexpr std::int32_t kRoom = 1001;

// Builds a paint-object header whose ObjectSize claims claimedSize, followed by bodySize bytes of
// 0x5a. For example, (1, 50, 10) claims 50 but carries only 10.
Bytes updatePayload(std::int32_t updateType, std::int32_t claimedSize, std::size_t bodySize) {
    TPaintObjectHeader h;
    // The payload's UserId stays 101 whoever sends it; the relay check matches the sender through
    // the frame header's UserID instead, and compares the payload byte for byte.
    h.UserId = 101;
    h.UpdateType = updateType;
    h.BoardIndex = 0;
    h.LocalIndex = 1;
    h.ObjectSize = claimedSize;
    Bytes out;
    h.writeToMD(out);
    out.resize(out.size() + bodySize, 0x5a);
    return out;
}

class WhiteboardRelayTest : public ServerFixture {};

TEST_F(WhiteboardRelayTest, ObjectCommandsReachTheOthersUnlessMalformed) {
    auto teacher = logOn("teacher", kRoom);
    auto student = logOn("student1", kRoom);
    // Called for both connections before any case runs, so frames caused by the log-ons are not
    // counted against the first case.
    receivedUntilAnswer(*teacher);
    receivedUntilAnswer(*student);

    struct Case {
        const char* name;
        std::uint16_t id;
        Bytes payload;
        bool relayed;
    };
    const Case cases[] = {
        {"new object", cmd::PaintXObject, updatePayload(0, 10, 10), true},
        {"delete", cmd::PaintXObject, updatePayload(2, 0, 0), true},
        {"body shorter than claimed", cmd::PaintXObject, updatePayload(1, 50, 10), false},
        {"header cut short", cmd::PaintXObject, Bytes(20, 0), false},
        {"reorder", cmd::ReorderObject, Bytes(16, 0), true},
        {"reorder cut short", cmd::ReorderObject, Bytes(12, 0), false},
        {"pointer", cmd::Pointer, Bytes(17, 0), true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(teacher->sendFrame(c.id, c.payload)) << c.name;
        receivedUntilAnswer(*teacher);
        std::vector<Frame> seen = receivedUntilAnswer(*student);
        // A hit needs the same command, the identical payload and the teacher's uid in the header;
        // a relayed copy changed in any byte does not count.
        const auto hits = std::count_if(seen.begin(), seen.end(), [&](const Frame& f) {
            return f.header.CommandID == c.id && f.payload == c.payload && static_cast<std::int32_t>(f.header.UserID) == teacher->uid();
        });
        EXPECT_EQ(hits, c.relayed ? 1 : 0) << c.name;
    }
}

}  // namespace
}  // namespace veltrin::server::test
