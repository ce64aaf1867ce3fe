/*
 * These tests drive the breakout-room feature through a fake room context and read back what it
 * sends. Room and participant lists are ignored until the window has been opened. Opening asks for
 * the rooms, and then asks each listed room for its participants. Dragging a participant onto
 * another room, or moving a whole room to the main room, sends one placement per person and
 * updates the local lists to match. Being moved yourself leaves the room media first. A separate
 * test checks which joined rooms the view controller takes as the main room.
 */
#include <gtest/gtest.h>

#include "classroom/ClassroomViewController.h"
#include "classroom/breakout/BreakoutFeature.h"
#include "tests/classroom/rooms/RoomsFakes.h"
#include "wire/CommandIds.h"
#include "wire/VCTools.h"

namespace veltrin::testing {
namespace {

// Counts the calls to leaveRoomMedia, so the move test can check the media is left exactly once.
struct RecordingBreakoutHost final : BreakoutHost {
    void leaveRoomMedia() override { ++leaves; }
    int leaves = 0;
};

// Fills only the ID and the name; every other header field keeps its default.
TRoomHeader header(std::int32_t id, std::string name) {
    TRoomHeader h;
    h.ID = id;
    h.Name = std::move(name);
    return h;
}

// The tests pass type 1000 for the record named as the teacher; every other record keeps the
// default of 0.
TClientRecord record(std::int32_t uid, std::int32_t room, std::string name, std::int32_t type = 0) {
    TClientRecord r;
    r.UID = uid;
    r.RoomIndex = room;
    r.FullName = std::move(name);
    r.UserTypeID = type;
    return r;
}

// Decodes each PlaceUserInRoom payload as two ints, user then room, and skips all other commands,
// so the result keeps the order the placements were sent in.
std::vector<std::pair<int, int>> placements(const std::vector<SentCommand>& sent) {
    std::vector<std::pair<int, int>> out;
    for (const SentCommand& c : sent) {
        if (c.frame.CommandID != cmd::PlaceUserInRoom) continue;
        MemoryInputStream in(c.payload);
        // The user is read in its own statement because the order in which a call's arguments are
        // evaluated is unspecified; reading both inside emplace_back could swap user and room.
        const int user = VCTools::readInt(in);
        out.emplace_back(user, VCTools::readInt(in));
    }
    return out;
}

struct BreakoutFixture : RoomsFixture {
    // 1001 is the ID that openWithRooms gives the room named Demo, so that room becomes the main
    // room.
    BreakoutFixture() { context.setMasterRoomId(1001); }
    // The window open with the main room and two breakout rooms; the second one holds three.
    void openWithRooms() {
        rooms.acBreakoutRooms();
        rooms.Safe_ListTempRooms({header(1001, "Demo"), header(1, "Breakout 1"), header(2, "Table B")});
        rooms.Safe_ListRoomUsers(1001, {record(101, 1001, "Terry Teacher", 1000)});
        rooms.Safe_ListRoomUsers(2, {record(102, 2, "Ann"), record(103, 2, "Bob"), record(104, 2, "Cy")});
        // Throws away the requests that opening the window sent, so each test sees only the
        // commands its own steps cause.
        takeCommands();
    }
    RecordingBreakoutHost host;
    // Declared after host so that host is already constructed when the feature takes it.
    BreakoutFeature rooms{context, host, &window};
};

TEST(BreakoutWindow, ListsAreIgnoredUntilTheWindowWasOpened) {
    BreakoutFixture f;
    f.rooms.Safe_ListTempRooms({header(1001, "Demo")});
    f.rooms.Safe_ListRoomUsers(1001, {record(101, 1001, "T")});
    EXPECT_TRUE(f.rooms.breakoutRoomsList().empty());
    EXPECT_TRUE(f.takeSent().empty());
    EXPECT_EQ(f.rooms.window(), nullptr);
}

TEST(BreakoutWindow, OpeningAsksForRoomsAndEachRoomForItsParticipants) {
    BreakoutFixture f;
    f.rooms.acBreakoutRooms();
    EXPECT_EQ(f.takeSent(), std::vector<std::string>{"134"});
    f.rooms.Safe_ListTempRooms({header(1001, "Demo"), header(1, "Breakout 1"), header(2, "Table B")});
    EXPECT_EQ(f.takeSent(), (std::vector<std::string>{"135:1001", "135:1", "135:2"}));
    f.rooms.Safe_ListRoomUsers(1001, {record(101, 1001, "Terry Teacher", 1000), record(105, 1001, "Ada", 0)});
    f.rooms.Safe_ListRoomUsers(2, {record(102, 2, "Ann")});
    f.rooms.Safe_ListRoomUsers(7, {record(103, 7, "Ghost")});  // not listed: stores nothing
    // The main room is labelled "Main:", a breakout room "#<id>:", and its participants are
    // indented. Only Table B, which holds someone, gets the Move All button. Room 7 was never
    // listed, so it adds no row.
    EXPECT_EQ(f.rooms.window()->rowTexts(),
              (QStringList{"Main: Demo", "  Terry Teacher", "  Ada", "#1: Breakout 1", "#2: Table B [Move All to Main]",
                           "  Ann"}));

    f.rooms.acNewBreakout();
    f.rooms.acReload();
    const auto sent = f.takeCommands();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].frame.CommandID, cmd::CreateBreakoutRoom);
    // The create command carries a payload of 200 zero bytes.
    EXPECT_EQ(sent[0].payload, Bytes(200, 0));
    EXPECT_EQ(sent[1].frame.CommandID, cmd::LoadBreakoutRooms);
}

TEST(BreakoutMoves, DropOnAnotherRoomMovesOnDropOnItsOwnRoomDoesNothing) {
    BreakoutFixture f;
    f.openWithRooms();
    f.rooms.beginDrag(record(103, 2, "Bob"));
    EXPECT_FALSE(f.rooms.dropOnRoom(2));
    EXPECT_TRUE(f.takeSent().empty());
    EXPECT_TRUE(f.rooms.dropOnRoom(1));
    EXPECT_EQ(placements(f.takeCommands()), (std::vector<std::pair<int, int>>{{103, 1}}));
    // The list keeps the order the rooms were listed in: 0 is the main room, 1 is Breakout 1 and 2
    // is Table B. After the drop Bob's RoomIndex is 1, Table B keeps 2 people, and the drag record
    // is reset to -1.
    const auto& list = f.rooms.breakoutRoomsList();
    ASSERT_EQ(list[1].attendees.size(), 1u);
    EXPECT_EQ(list[1].attendees[0].UID, 103);
    EXPECT_EQ(list[1].attendees[0].RoomIndex, 1);
    EXPECT_EQ(list[2].attendees.size(), 2u);
    EXPECT_EQ(f.rooms.movedUserId(), -1);
    // Nothing recorded (a room was dragged) or no connection: nothing moves.
    f.rooms.cancelDrag();
    EXPECT_FALSE(f.rooms.dropOnRoom(1));
    f.connected = false;
    f.rooms.beginDrag(record(102, 2, "Ann"));
    EXPECT_FALSE(f.rooms.dropOnRoom(1));
    EXPECT_TRUE(f.takeSent().empty());
}

TEST(BreakoutMoves, MoveAllToMainSendsOnePlacePerParticipantInOrder) {
    BreakoutFixture f;
    f.openWithRooms();
    // Sends Ann, Bob and Cy to 1001 in their listed order. The main room grows from 1 to 4, with
    // the moved people appended after the teacher.
    f.rooms.acMoveToMainRoom(2);
    EXPECT_EQ(placements(f.takeCommands()), (std::vector<std::pair<int, int>>{{102, 1001}, {103, 1001}, {104, 1001}}));
    const auto& list = f.rooms.breakoutRoomsList();
    EXPECT_TRUE(list[2].attendees.empty());
    ASSERT_EQ(list[0].attendees.size(), 4u);
    EXPECT_EQ(list[0].attendees[3].RoomIndex, 1001);
    EXPECT_EQ(f.rooms.window()->rowTexts().filter(QStringLiteral("Move All")).size(), 0);
}

TEST(BreakoutMoves, BeingMovedLeavesTheMediaAndJoinsTheNewRoom) {
    BreakoutFixture f;
    // One leaveRoomMedia call comes before the single request to join room 3.
    f.rooms.Safe_MoveMeToRoomId(3);
    EXPECT_EQ(f.host.leaves, 1);
    EXPECT_EQ(f.takeSent(), std::vector<std::string>{"75:3"});
}

// Only a join of 1000 or higher replaces the main room. After 1000, the joins of 999 and 1 leave
// it at 1000, then 1001 takes over. A denied join clears it to 0.
TEST(BreakoutMainRoom, OnlyRoomsFrom1000OnAreMainRooms) {
    FakeShell shell;
    ClassroomViewController c(shell.context(ClassroomMode::Playback), shell.workers);
    struct Step {
        std::int32_t joined;
        std::int32_t master;
    } const steps[] = {{1000, 1000}, {999, 1000}, {1, 1000}, {1001, 1001}};
    for (const Step& s : steps) {
        c.Safe_JoinedVirtualRoom(s.joined, header(s.joined, "R"), record(101, s.joined, "T", 1000));
        EXPECT_EQ(c.masterRoomId(), s.master) << s.joined;
    }
    c.Safe_JoinedVirtualRoomDenied(4);
    EXPECT_EQ(c.masterRoomId(), 0);
}

}  // namespace
}  // namespace veltrin::testing
