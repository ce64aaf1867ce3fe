/*
 * Checks room features of the relay server: poll answers routed to the asker, breakout rooms that
 * moderators create, list and move attendees between, rooms that vanish once their family empties,
 * and pushed web links that become the room's current address. Each test logs clients on through
 * ServerFixture, sends frames and reads the answers. withId filters the frames that
 * receivedUntilAnswer returns to show that a command did or did not arrive, and intAt, roomIds and
 * roomUsers pick fields out of the raw payloads. Room 1001 is the main room, and uids 101 and 102
 * are teacher and student1.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ServerTestSupport.h"
#include "wire/ClientRecord.h"
#include "wire/CommandIds.h"
#include "wire/FileInfo.h"
#include "wire/RoomHeader.h"
#include "wire/VCTools.h"

namespace veltrin::server::test {
namespace {

using testkit::intPayload;

constexpr std::int32_t kRoom = 1001;
constexpr std::int32_t kTeacher = 101;
constexpr std::int32_t kStudent1 = 102;

// Skips index * 4 bytes and reads one int, so index 1 is the int in bytes 4 to 7.
std::int32_t intAt(const Frame& f, std::size_t index = 0) {
    MemoryInputStream in(f.payload);
    in.skip(index * 4);
    return VCTools::readInt(in);
}

// Keeps the frames with the given command id, in their received order.
std::vector<Frame> withId(const std::vector<Frame>& frames, std::uint16_t id) {
    std::vector<Frame> out;
    std::copy_if(frames.begin(), frames.end(), std::back_inserter(out), [id](const Frame& f) { return f.header.CommandID == id; });
    return out;
}

// Reads TRoomHeader records back to back while a whole one remains, so a trailing partial record
// is ignored.
std::vector<std::int32_t> roomIds(const Frame& f) {
    std::vector<std::int32_t> ids;
    MemoryInputStream in(f.payload);
    while (in.buffered() >= static_cast<std::size_t>(TRoomHeader::kSize)) {
        TRoomHeader h;
        h.readFromStream(in);
        ids.push_back(h.ID);
    }
    return ids;
}

// Skips the leading int, which is the listed room's number, then reads whole TClientRecord
// entries.
std::vector<std::int32_t> roomUsers(const Frame& f) {
    std::vector<std::int32_t> uids;
    MemoryInputStream in(f.payload);
    VCTools::readInt(in);
    while (in.buffered() >= static_cast<std::size_t>(TClientRecord::kSize)) {
        TClientRecord r;
        r.readFromStream(in);
        uids.push_back(r.UID);
    }
    return uids;
}

// A TFileInfo of type WWW with the address as both names; the tests compare pushed payloads with
// it byte for byte.
Bytes linkPayload(const std::string& url) {
    TFileInfo link;
    link.FileName = url;
    link.OriginalName = url;
    link.FileType = "WWW";
    Bytes out;
    link.writeToMD(out);
    return out;
}

class RoomsFeaturesTest : public ServerFixture {};

TEST_F(RoomsFeaturesTest, PollAnswersReachOnlyTheAskerInTheSameRoom) {
    auto teacher = logOn("teacher", kRoom);
    auto s1 = logOn("student1", kRoom);
    auto s2 = logOn("student2", kRoom);
    auto away = logOn("student3", 1002);
    // The asker's uid, then the answer 2.
    ASSERT_TRUE(s1->sendFrame(cmd::PollResult, intPayload({kTeacher, 2})));
    ASSERT_TRUE(s1->sendFrame(cmd::PollResult, intPayload({kTeacher})));  // short: dropped
    ASSERT_TRUE(away->sendFrame(cmd::PollResult, intPayload({kTeacher, 5})));  // other room: dropped
    receivedUntilAnswer(*s1);
    receivedUntilAnswer(*away);
    // Only the first answer arrives, stamped with student1's uid and carrying the two ints
    // unchanged.
    const auto atTeacher = withId(receivedUntilAnswer(*teacher), cmd::PollResult);
    ASSERT_EQ(atTeacher.size(), 1u);
    EXPECT_EQ(atTeacher[0].header.UserID, static_cast<std::uint32_t>(kStudent1));
    EXPECT_EQ(intAt(atTeacher[0], 0), kTeacher);
    EXPECT_EQ(intAt(atTeacher[0], 1), 2);
    // The other attendee in the room never sees the answer.
    EXPECT_TRUE(withId(receivedUntilAnswer(*s2), cmd::PollResult).empty());
}

TEST_F(RoomsFeaturesTest, ModeratorsCreateListAndMoveBetweenBreakoutRooms) {
    auto teacher = logOn("teacher", kRoom);
    auto s1 = logOn("student1", kRoom);
    auto s2 = logOn("student2", kRoom);

    ASSERT_TRUE(s1->sendFrame(cmd::BreakoutRoomStatus));
    auto status = s1->waitFor(cmd::BreakoutRoomStatus);
    ASSERT_TRUE(status);
    EXPECT_EQ(status->payload, Bytes{1});

    // Attendees cannot create rooms; moderators get the next free id below 1000.
    ASSERT_TRUE(s1->sendFrame(cmd::CreateBreakoutRoom, Bytes(200, 0)));
    // No answer at all comes back to the attendee.
    EXPECT_TRUE(withId(receivedUntilAnswer(*s1), cmd::CreateBreakoutRoom).empty());
    for (const std::int32_t expected : {1, 2}) {
        ASSERT_TRUE(teacher->sendFrame(cmd::CreateBreakoutRoom, Bytes(200, 0)));
        auto created = teacher->waitFor(cmd::CreateBreakoutRoom);
        ASSERT_TRUE(created);
        EXPECT_EQ(created->header.Result, 0);
        // The moderator's rooms get ids 1 and 2 in turn.
        EXPECT_EQ(intAt(*created), expected);
    }
    ASSERT_TRUE(teacher->sendFrame(cmd::LoadBreakoutRooms));
    auto rooms = teacher->waitFor(cmd::LoadBreakoutRooms);
    ASSERT_TRUE(rooms);
    // The main room comes first, then the breakout rooms in creation order.
    EXPECT_EQ(roomIds(*rooms), (std::vector<std::int32_t>{kRoom, 1, 2}));

    // A moderator's place command goes to the target only, which may then join that room.
    ASSERT_TRUE(teacher->sendFrame(cmd::PlaceUserInRoom, intPayload({kStudent1, 2})));
    auto placed = s1->waitFor(cmd::PlaceUserInRoom);
    ASSERT_TRUE(placed);
    EXPECT_EQ(intAt(*placed, 0), kStudent1);
    EXPECT_EQ(intAt(*placed, 1), 2);
    EXPECT_TRUE(withId(receivedUntilAnswer(*s2), cmd::PlaceUserInRoom).empty());
    auto joined = s1->join(2);
    ASSERT_TRUE(joined);
    // Result 0: the join into breakout room 2 is accepted.
    EXPECT_EQ(joined->header.Result, 0);

    // The move is announced to the moderators of the family only.
    auto notice = teacher->waitFor(cmd::RoomChangeNotify);
    ASSERT_TRUE(notice);
    // The notice carries the old room, then the new one.
    EXPECT_EQ(intAt(*notice, 0), kRoom);
    EXPECT_EQ(intAt(*notice, 1), 2);
    EXPECT_TRUE(withId(receivedUntilAnswer(*s2), cmd::RoomChangeNotify).empty());

    ASSERT_TRUE(teacher->sendFrame(cmd::ListUsersOfRoom, intPayload({2})));
    auto users = teacher->waitFor(cmd::ListUsersOfRoom);
    ASSERT_TRUE(users);
    EXPECT_EQ(intAt(*users), 2);
    // Room 2 holds only student1, while room 1001 keeps the teacher and uid 103.
    EXPECT_EQ(roomUsers(*users), (std::vector<std::int32_t>{kStudent1}));
    ASSERT_TRUE(teacher->sendFrame(cmd::ListUsersOfRoom, intPayload({kRoom})));
    users = teacher->waitFor(cmd::ListUsersOfRoom);
    ASSERT_TRUE(users);
    EXPECT_EQ(roomUsers(*users), (std::vector<std::int32_t>{kTeacher, 103}));

    // From the breakout room the list is still the main room's family; and back to the main room.
    ASSERT_TRUE(s1->sendFrame(cmd::LoadBreakoutRooms));
    rooms = s1->waitFor(cmd::LoadBreakoutRooms);
    ASSERT_TRUE(rooms);
    EXPECT_EQ(roomIds(*rooms), (std::vector<std::int32_t>{kRoom, 1, 2}));
    ASSERT_TRUE(teacher->sendFrame(cmd::PlaceUserInRoom, intPayload({kStudent1, kRoom})));
    ASSERT_TRUE(s1->waitFor(cmd::PlaceUserInRoom));
    joined = s1->join(kRoom);
    ASSERT_TRUE(joined && joined->header.Result == 0);
    notice = teacher->waitFor(cmd::RoomChangeNotify);
    ASSERT_TRUE(notice);
    EXPECT_EQ(intAt(*notice, 0), 2);
    EXPECT_EQ(intAt(*notice, 1), kRoom);
}

TEST_F(RoomsFeaturesTest, BreakoutRoomsAreLimitedAndGoWhenTheirFamilyEmpties) {
    auto teacher = logOn("teacher", kRoom);
    // Fifty creations in a row, plus one more: the answers come back in request order, ids 1 to 50
    // succeed, and the 51st gets result 1.
    for (int i = 0; i < 50; ++i) ASSERT_TRUE(teacher->sendFrame(cmd::CreateBreakoutRoom, Bytes(200, 0)));
    ASSERT_TRUE(teacher->sendFrame(cmd::CreateBreakoutRoom, Bytes(200, 0)));
    const auto answers = withId(receivedUntilAnswer(*teacher), cmd::CreateBreakoutRoom);
    ASSERT_EQ(answers.size(), 51u);
    EXPECT_EQ(answers[49].header.Result, 0);
    EXPECT_EQ(intAt(answers[49]), 50);
    EXPECT_EQ(answers[50].header.Result, 1);
    // Moves outside the family, or of someone in another room, are not passed on.
    auto other = logOn("student3", 1002);
    // Uid 104 is not in the teacher's room, and room 1002 lies outside the family; neither place
    // command reaches the client in room 1002.
    ASSERT_TRUE(teacher->sendFrame(cmd::PlaceUserInRoom, intPayload({104, 3})));
    ASSERT_TRUE(teacher->sendFrame(cmd::PlaceUserInRoom, intPayload({kTeacher, 1002})));
    receivedUntilAnswer(*teacher);
    EXPECT_TRUE(withId(receivedUntilAnswer(*other), cmd::PlaceUserInRoom).empty());

    // Dropping the family's only client ends its breakout rooms; waiting on the users list makes
    // sure the disconnect is handled before the next log-on.
    teacher.reset();
    ASSERT_TRUE(eventually([&] { return server_.control("users").find("teacher") == std::string::npos; }));
    auto again = logOn("admin", kRoom);
    ASSERT_TRUE(again->sendFrame(cmd::LoadBreakoutRooms));
    auto rooms = again->waitFor(cmd::LoadBreakoutRooms);
    ASSERT_TRUE(rooms);
    // Only the main room is listed again.
    EXPECT_EQ(roomIds(*rooms), (std::vector<std::int32_t>{kRoom}));
}

TEST_F(RoomsFeaturesTest, PushedLinksBecomeTheRoomsAddress) {
    auto teacher = logOn("teacher", kRoom);
    auto s1 = logOn("student1", kRoom);
    ASSERT_TRUE(s1->sendFrame(cmd::GetUrl));
    auto none = s1->waitFor(cmd::GetUrl);
    ASSERT_TRUE(none);
    // Before any push, GetUrl answers with result 1 and an empty payload.
    EXPECT_EQ(none->header.Result, 1);
    EXPECT_TRUE(none->payload.empty());

    // An attendee without whiteboard permission pushes nothing; a short record is dropped.
    ASSERT_TRUE(s1->sendFrame(cmd::InetLinkOpen, linkPayload("http://attendee.example/")));
    // 10 zero bytes, too short for a link record.
    ASSERT_TRUE(teacher->sendFrame(cmd::InetLinkOpen, Bytes(10, 0)));
    receivedUntilAnswer(*s1);
    EXPECT_TRUE(withId(receivedUntilAnswer(*teacher), cmd::InetLinkOpen).empty());

    // Addresses are passed on unchanged, whatever their scheme: each client judges them.
    for (const std::string url : {"http://pages.example/a", "javascript:alert(1)"}) {
        ASSERT_TRUE(teacher->sendFrame(cmd::InetLinkOpen, linkPayload(url)));
        auto pushed = s1->waitFor(cmd::InetLinkOpen);
        ASSERT_TRUE(pushed);
        EXPECT_EQ(pushed->header.UserID, static_cast<std::uint32_t>(kTeacher));
        EXPECT_EQ(pushed->payload, linkPayload(url));
        ASSERT_TRUE(s1->sendFrame(cmd::GetUrl));
        auto current = s1->waitFor(cmd::GetUrl);
        ASSERT_TRUE(current);
        EXPECT_EQ(current->header.Result, 0);
        // The answer is the address in a 250-byte fixed string followed by one more byte.
        ASSERT_EQ(current->payload.size(), 251u);
        MemoryInputStream in(current->payload);
        EXPECT_EQ(VCTools::readFixedString(in, 250), url);
    }
}

}  // namespace
}  // namespace veltrin::server::test
