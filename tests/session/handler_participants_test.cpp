// What the dispatcher does to the participant list and the log, seen through the controller's
// state rather than the call list: status packs, log-in with status, typing, enter and leave.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "FakeClassroom.h"
#include "handler_support.h"
#include "session/CommandHandler.h"

namespace veltrin::test {
namespace {

// Own user id handed to the dispatcher; the first test also sends a status pack for this id
// alongside two others.
constexpr int kOwn = 5;

class ParticipantsTest : public ::testing::Test {
protected:
    // Wraps a payload in a command header whose last constructor argument is the payload's byte
    // count, so the handler reads exactly the bytes given. The sender is stored as an unsigned
    // 32-bit value, and the result is narrowed to 16 bits and defaults to 0.
    void send(int id, int sender, const Bytes& payload, int result = 0) {
        TCommand cmd(id, static_cast<std::uint32_t>(sender), 0, static_cast<std::uint32_t>(payload.size()));
        cmd.Result = static_cast<std::uint16_t>(result);
        handler.HandleInput(cmd, payload);
    }
    // Counts recorded fake calls by prefix, so "Safe_ModifyUser" matches "Safe_ModifyUser(12)" and
    // a check may leave the arguments off.
    int callsNamed(const std::string& prefix) const {
        return static_cast<int>(std::count_if(fake.calls.begin(), fake.calls.end(),
                                              [&](const std::string& c) { return c.starts_with(prefix); }));
    }

    // Declared first, so it is built before and destroyed after the handler and catches everything
    // the handler logs, including on its release.
    LogCapture log;
    FakeClassroom fake;
    // Declared after fake, so it is built after fake and destroyed before it, since it refers to
    // fake for its whole life.
    FakeDispatcher handler{fake, kOwn, 1001};
};

TEST_F(ParticipantsTest, StatusPacksUpdateEveryKnownUserUntilTheDataSizeIsUsed) {
    fake.addUser(kOwn, "Me");
    fake.addUser(12, "Ann");
    fake.addUser(13, "Bob");
    auto ann = statusPack(12, 4, 4, true, 1);
    ann.OnlineStatus = 1;  // not copied: online status has its own command
    const Bytes packs = Payload()
                            .record(ann)
                            .record(statusPack(13, 3, 2, false, 16))
                            .record(statusPack(kOwn, 2, 4, false, 0));
    // 45 bytes are three records of 15 bytes each, so the data size covers exactly the three packs
    // with nothing spare.
    ASSERT_EQ(packs.size(), 45u);

    send(115, 0, packs);

    // One modify per pack, the own id's pack included.
    EXPECT_EQ(callsNamed("Safe_ModifyUser"), 3);
    const TUserItem& a = fake.users[12];
    EXPECT_EQ(a.statusPack.Mike_Status, 4);
    EXPECT_EQ(a.statusPack.Video_Status, 4);
    EXPECT_EQ(a.statusPack.MotionStatus, 1);
    EXPECT_EQ(a.statusPack.OnlineStatus, 0);
    EXPECT_TRUE(a.VoiceAllowed);
    EXPECT_TRUE(a.BoardAllowed);
    EXPECT_FALSE(fake.users[13].VoiceAllowed);
    EXPECT_TRUE(fake.users[kOwn].VoiceAllowed);
    EXPECT_TRUE(log.hasLine("uid: 12, voice:1"));
    EXPECT_TRUE(log.hasLine("uid: 13, voice:0"));
    EXPECT_TRUE(log.hasLine("voiceallowed:1"));
    EXPECT_TRUE(log.hasLine("Safe_UpdateMyControls from DoGetClientStatusPack"));
    // The list view is refreshed once, after every per-user update.
    EXPECT_EQ(fake.calls.back(), "Safe_UpdateUserListView(true)");
}

// Five spare bytes are fewer than one 15-byte pack, so the expected calls are those of the single
// whole pack plus the refresh, with no second modify.
TEST_F(ParticipantsTest, StatusPacksIgnoreATrailingPartialPack) {
    fake.addUser(12, "Ann");
    Bytes packs = Payload().record(statusPack(12, 4, 2, true, 0)).raw({1, 2, 3, 4, 5});
    send(115, 0, packs);
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"Safe_ModifyUser(12)",
                                                    "Safe_UpdateMotionStatusDecFirst(12, 0, false)",
                                                    "Safe_UpdateUserListView(true)"}));
}

TEST_F(ParticipantsTest, StatusPacksWithDataSizeZeroDoNothing) {
    // With an empty payload even the list refresh is skipped, unlike the case below.
    send(115, 0, {});
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(ParticipantsTest, UserListWithCountZeroAddsNoUsersButRefreshes) {
    // The record that follows the leading zero-id item is expected never to be added, while the
    // list view is still refreshed.
    send(2, 0, Payload().record(userItem(0, "")).record(userItem(20, "Stray")));
    EXPECT_EQ(fake.calls, std::vector<std::string>{"Safe_UpdateUserListView(true)"});
    EXPECT_EQ(fake.users.count(20), 0u);
}

TEST_F(ParticipantsTest, LoginWithStatusAttachesThePackAndItsPermissions) {
    auto item = userItem(30, "Zed");
    // A log-in with status carries the user item and its status pack back to back in one payload.
    send(153, 0, Payload().record(item).record(statusPack(30, 3, 4, true, 8)));
    const TUserItem& zed = fake.users.at(30);
    EXPECT_EQ(zed.statusPack.Mike_Status, 3);
    EXPECT_EQ(zed.statusPack.Video_Status, 4);
    EXPECT_EQ(zed.statusPack.MotionStatus, 8);
    EXPECT_FALSE(zed.VoiceAllowed);
    EXPECT_TRUE(zed.BoardAllowed);
    EXPECT_EQ(callsNamed("Safe_UpdateMotionStatus"), 0);  // a log-in's motion is not counted
}

TEST_F(ParticipantsTest, TypingIsSetAndClearedOnTheKnownUser) {
    fake.addUser(12, "Ann");
    // The user is named by the header's sender field; the payload holds only the 32-bit flag.
    send(151, 12, Payload().i32(1));
    EXPECT_TRUE(fake.users[12].TypingStatus);
    send(151, 12, Payload().i32(0));
    EXPECT_FALSE(fake.users[12].TypingStatus);
    send(151, 12, Payload().i32(2));  // only 1 means typing
    EXPECT_FALSE(fake.users[12].TypingStatus);
}

TEST_F(ParticipantsTest, JoinThenLeaveNamesTheUserInBothNotices) {
    fake.enabledSettings = {NoticeSetting::ShowNotificationsInChat};
    // The name has non-ASCII letters, so this checks that it reaches both notices unchanged.
    send(12, 0, Payload().record(userItem(30, "Zoë Ünal")));
    // The leave has an empty payload; the leaving user comes from the sender field alone.
    send(13, 30, {});
    EXPECT_EQ(fake.users.count(30), 0u);
    EXPECT_EQ(callsNamed("Safe_AddNotificationMessage(\"Zoë Ünal joined the session.\")"), 1);
    EXPECT_EQ(callsNamed("Safe_AddNotificationMessage(\"Zoë Ünal left the session.\")"), 1);
    // No sound is expected because only the chat notice setting is on.
    EXPECT_EQ(callsNamed("Safe_PlaySound"), 0);
}

TEST_F(ParticipantsTest, TheLeaveOfAnOldConnectionIsNotAnnouncedWhileTheUserStaysPresent) {
    fake.enableAllSettings();
    send(12, 0, Payload().record(userItem(30, "Zoë Ünal")));
    fake.otherConnections[30] = 1;  // rejoined before the old connection's leave arrived
    send(13, 30, {});
    // With another connection reported for uid 30, the leave keeps the user and ends with a list
    // refresh instead of a notice or a sound.
    EXPECT_EQ(fake.users.count(30), 1u);
    EXPECT_EQ(callsNamed("Safe_AddNotificationMessage(\"Zoë Ünal left the session.\")"), 0);
    EXPECT_EQ(callsNamed("Safe_PlaySound(\"sndExit.aiff\")"), 0);
    EXPECT_EQ(fake.calls.back(), "Safe_UpdateUserListView(true)");

    send(13, 30, {});  // the leave of the present connection
    EXPECT_EQ(fake.users.count(30), 0u);
    EXPECT_EQ(callsNamed("Safe_AddNotificationMessage(\"Zoë Ünal left the session.\")"), 1);
}

TEST_F(ParticipantsTest, NoticesAndSoundsFollowTheirSettings) {
    struct Case {
        std::set<NoticeSetting> settings;
        int notices;
        int sounds;
    };
    // Only BeepOnEnter makes a join play a sound; the exit and message beeps leave a join silent.
    const std::vector<Case> cases = {
        {{}, 0, 0},
        {{NoticeSetting::ShowNotificationsInChat}, 1, 0},
        {{NoticeSetting::BeepOnEnter}, 0, 1},
        {{NoticeSetting::BeepOnExit, NoticeSetting::BeepOnMessages}, 0, 0},
    };
    for (const Case& c : cases) {
        // Calls are cleared for each case, so the counts belong to that case's join alone. Users
        // are not cleared, so from the second case on uid 31 is already known when it joins again.
        fake.calls.clear();
        fake.enabledSettings = c.settings;
        send(12, 0, Payload().record(userItem(31, "Al")));
        EXPECT_EQ(callsNamed("Safe_AddNotificationMessage"), c.notices);
        EXPECT_EQ(callsNamed("Safe_PlaySound"), c.sounds);
    }
}

TEST_F(ParticipantsTest, MessageFromAnUnknownSenderKeepsAnEmptyNameAndIsLogged) {
    // Sender 77 was never added, yet the message is expected to be delivered with an empty name
    // and a log line.
    send(130, 77, Payload().record(textMessage(77, 0, 0, "hello?")));
    ASSERT_EQ(fake.textMessages.size(), 1u);
    EXPECT_EQ(fake.textMessages[0].NameToUse, "");
    EXPECT_EQ(fake.textMessages[0].Text, "hello?");
    EXPECT_TRUE(log.hasLine("user missing"));
}

TEST(CommandHandlerLifetime, LogsItsRelease) {
    LogCapture log;
    FakeClassroom fake;
    { FakeDispatcher handler(fake, kOwn, 1001); }
    // The handler lives only in the inner block, so it is already destroyed here; the log must
    // hold just its release line, which means construction logs nothing.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"CommandHandler - dealloc"});
}

}  // namespace
}  // namespace veltrin::test
