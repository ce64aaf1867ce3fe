/*
 * Tests ParticipantModel and ParticipantActions directly against FakeParticipantHost. The model
 * holds the users, the motion counters, the sort order and a directory the reader threads read.
 * Actions turn menu choices, row clicks and moderator commands into wire commands. These collect
 * in host.commands and are compared byte for byte with buffers built by
 * FakeParticipantHost::expected. The host also records the toasts, windows, refreshes, control
 * updates, type changes and kick prompts it is asked for, which the tests check alongside the
 * model's fields.
 */
#include <gtest/gtest.h>

#include "classroom/participants/ParticipantActions.h"
#include "classroom/participants/ParticipantModel.h"
#include "tests/classroom/participants/FakeParticipantHost.h"
#include "wire/CommandIds.h"

namespace veltrin {
namespace {

using test::FakeParticipantHost;
using test::user;

// The local user's uid; several rules treat the own entry differently from others.
constexpr int kMe = 7;

class ParticipantModelTest : public ::testing::Test {
protected:
    // The local user starts as an attendee. "bob" is lower case so that the alphabetical cases
    // show how capitals and lower case compare.
    ParticipantModelTest() {
        model.setLocalUser(kMe, 0);
        model.Safe_AddUserItem(user(kMe, "Me"));
        model.Safe_AddUserItem(user(20, "bob"));
        model.Safe_AddUserItem(user(30, "Alice", 1000));
    }
    std::vector<int> order() const {
        std::vector<int> uids;
        for (const TUserItem& u : model.users()) uids.push_back(u.UID);
        return uids;
    }
    // Dereferences without a check; used only for uids the test knows are present.
    const TUserItem& u(int uid) const { return *model.findUser(uid); }

    FakeParticipantHost host;
    ParticipantModel model{host};
    ParticipantActions actions{model, host, host};
};

// Announcing uid 20 again replaces the entry in place. Removing the unknown 999 does nothing, and
// the caption counts the two users left.
TEST_F(ParticipantModelTest, AddReplacesAnnouncedAgainAndRemoveDropsOnlyThatUser) {
    model.Safe_AddUserItem(user(20, "Bob again"));
    model.Safe_RemoveUserItem(30);
    model.Safe_RemoveUserItem(999);
    EXPECT_EQ(order(), (std::vector<int>{kMe, 20}));
    EXPECT_EQ(u(20).FullName, "Bob again");
    EXPECT_EQ(model.caption(), "Attendees [2]");
}

// A rejoining participant has two connections for a moment: the new one's announcement and the
// old one's leave may come in either order, and neither order may lose them. A connection is known
// by its login time, so the same connection listed again stays one connection.
TEST_F(ParticipantModelTest, RejoiningInEitherOrderKeepsThePresentParticipant) {
    // A login time different from user()'s makes this a second connection for uid 20. ListedAgain
    // re-sends this same connection.
    TUserItem rejoined = user(20, "Bob rejoined");
    rejoined.LocalLoginDateTime = 46000.5;
    enum Event { Join, Leave, ListedAgain };
    struct Case {
        const char* what;
        std::vector<Event> events;
        std::vector<bool> presentAfterEach;
    };
    // Trace of the third case: join (present), listed again (still one new connection), the first
    // leave drops the old connection (present), and the second leave drops the new one (gone).
    const Case cases[] = {
        {"new join before old leave", {Join, Leave, Leave}, {true, true, false}},
        {"old leave before new join", {Leave, Join, Leave}, {false, true, false}},
        {"new join listed again", {Join, ListedAgain, Leave, Leave}, {true, true, true, false}},
    };
    for (const Case& c : cases) {
        // Each case starts from only the local user and Bob's original connection.
        model.reset();
        model.Safe_AddUserItem(user(kMe, "Me"));
        model.Safe_AddUserItem(user(20, "bob"));
        for (std::size_t i = 0; i < c.events.size(); ++i) {
            if (c.events[i] == Leave)
                model.Safe_RemoveUserItem(20);
            else
                model.Safe_AddUserItem(rejoined);
            EXPECT_EQ(model.findUser(20) != nullptr, c.presentAfterEach[i]) << c.what << ", event " << i;
        }
        // Whatever the order, once both connections have left only the local user remains.
        EXPECT_EQ(order(), std::vector<int>{kMe}) << c.what;
    }
    // The one left is shown as most recently announced.
    model.reset();
    model.Safe_AddUserItem(user(20, "bob"));
    model.Safe_AddUserItem(rejoined);
    model.Safe_RemoveUserItem(20);
    ASSERT_NE(model.findUser(20), nullptr);
    EXPECT_EQ(u(20).FullName, "Bob rejoined");
}

TEST_F(ParticipantModelTest, MotionCountersFollowTakeBackAndServerHands) {
    // The first hand is counted and given MotionIndex 1.
    model.Safe_UpdateMotionStatus(20, Motion::Hand);
    EXPECT_EQ(model.handsCount(), 1);
    EXPECT_EQ(u(20).statusPack.MotionIndex, 1);
    // Raising again counts only after the first hand was taken back.
    model.Safe_UpdateMotionStatus(20, Motion::Hand);
    EXPECT_EQ(model.handsCount(), 1);
    // Changing a hand to Yes moves the count from hands to Yes. The local user's Smile counts in
    // neither total.
    model.Safe_UpdateMotionStatus(20, Motion::Yes);
    model.Safe_UpdateMotionStatus(30, Motion::No);
    model.Safe_UpdateMotionStatus(kMe, Motion::Smile);
    EXPECT_EQ((std::tuple{model.handsCount(), model.positiveCount(), model.negativeCount()}), (std::tuple{0, 1, 1}));
    EXPECT_EQ((std::vector{model.handsText(), model.positiveText(), model.negativeText()}),
              (std::vector<std::string>{"Hands: 0", "Yes: 1", "No: 1"}));

    // A status pack's server hand: index from the value, stored as a plain hand, counted.
    EXPECT_TRUE(model.updateMotionStatusDecFirst(kMe, 1003, false));
    EXPECT_EQ(u(kMe).statusPack.MotionStatus, Motion::Hand);
    EXPECT_EQ(u(kMe).statusPack.MotionIndex, 3);
    EXPECT_EQ(model.handsCount(), 1);
    EXPECT_TRUE(model.handsHighlighted());

    // Clearing resets every counter, every user's MotionStatus and every hand number.
    model.Safe_ClearMotions();
    EXPECT_EQ((std::tuple{model.handsCount(), model.positiveCount(), model.negativeCount()}), (std::tuple{0, 0, 0}));
    for (const TUserItem& p : model.users()) {
        EXPECT_EQ(p.statusPack.MotionStatus, 0);
        EXPECT_EQ(p.HandNumber, 0);
    }
}

TEST_F(ParticipantModelTest, TakingBackAnUnannouncedMotionNeverShowsNegativeCounts) {
    // The Yes is set behind the counters' back, so taking it back must floor the count at 0
    // instead of going to -1.
    model.Safe_ModifyUser(20, [](TUserItem& p) { p.statusPack.MotionStatus = Motion::Yes; });
    model.Safe_UpdateMotionStatus(20, Motion::None);
    EXPECT_EQ(model.positiveCount(), 0);
}

TEST_F(ParticipantModelTest, HandNumbersFollowTheOrderHandsWereRaised) {
    model.Safe_UpdateMotionStatus(30, Motion::Hand);
    model.Safe_UpdateMotionStatus(kMe, Motion::Hand);
    model.Safe_UpdateMotionStatus(20, Motion::Hand);
    model.Safe_UpdateMotionStatus(kMe, Motion::None);  // leaves the queue
    // The list update renumbers the hands, so Bob moves from third to second once the local user's
    // hand is lowered.
    model.Safe_UpdateUserListView(false);
    EXPECT_EQ(u(30).HandNumber, 1);
    EXPECT_EQ(u(20).HandNumber, 2);
}

TEST_F(ParticipantModelTest, SortOrdersTable) {
    model.Safe_AddUserItem(user(40, "carol", 1001, 4));
    model.Safe_ModifyUser(20, [](TUserItem& p) { p.statusPack.Mike_Status = 3; });
    struct Case {
        SortOrder order;
        std::vector<int> expected;
    };
    // Alphabetical ignores case: Alice, bob, carol, Me. Plain byte order would put "Me" before
    // "bob".
    const Case cases[] = {
        {SortOrder::Alphabetical, {30, 20, 40, kMe}},
        {SortOrder::ModeratorsOnTop, {40, 30, 20, kMe}},  // administrator above moderator above attendees
        {SortOrder::SpeakersOnTop, {40, 20, 30, kMe}},    // speaking 4, forbidden 3, allowed 2
    };
    for (const Case& c : cases) {
        model.setSortOrder(c.order);
        EXPECT_EQ(order(), c.expected) << static_cast<int>(c.order);
    }
    // Without resort the order stays as it is.
    model.setSortOrder(SortOrder::Alphabetical);
    model.Safe_UpdateMotionStatus(kMe, Motion::Hand);
    model.setSortOrder(SortOrder::Unsorted);
    EXPECT_EQ(order(), (std::vector<int>{30, 20, 40, kMe}));
}

TEST_F(ParticipantModelTest, RaisedHandsOnTopInOrderRaisedThenAlphabetical) {
    // Dave raises first, then the local user; the unraised users follow alphabetically.
    model.Safe_AddUserItem(user(40, "Dave"));
    model.Safe_UpdateMotionStatus(40, Motion::Hand);
    model.Safe_UpdateMotionStatus(kMe, Motion::Hand);
    model.setSortOrder(SortOrder::RaisedHandsOnTop);
    EXPECT_EQ(order(), (std::vector<int>{40, kMe, 30, 20}));
    // The comparator returns -1 when the first participant goes first (Alice before bob) and 1
    // when it goes after.
    EXPECT_EQ(compareParticipants(SortOrder::RaisedHandsOnTop, u(30), u(20)), -1);
    EXPECT_EQ(compareParticipants(SortOrder::ModeratorsOnTop, u(20), u(kMe)), 1);  // equal types answer after
}

TEST_F(ParticipantModelTest, MikeStatusResetFollowsTheParticipantsPermission) {
    // Reset takes its value from VoiceAllowed: Allowed while it is true, Forbidden after it is
    // cleared.
    model.Safe_SetMikeStatus(20, 4);
    EXPECT_EQ(u(20).statusPack.Mike_Status, 4);
    model.Safe_SetMikeStatus(20, MikeStatus::Reset);
    EXPECT_EQ(u(20).statusPack.Mike_Status, MikeStatus::Allowed);
    model.Safe_ModifyUser(20, [](TUserItem& p) { p.VoiceAllowed = false; });
    model.Safe_SetMikeStatus(20, MikeStatus::Reset);
    EXPECT_EQ(u(20).statusPack.Mike_Status, MikeStatus::Forbidden);
}

TEST_F(ParticipantModelTest, ForbiddingTheOwnActiveMicrophoneReleasesTheSpeakingChannel) {
    // Only while the host reports the local microphone active does forbidding it send a release.
    host.micActive = true;
    model.Safe_UpdateAudioStatusOfUser(kMe, MikeStatus::Forbidden);
    const Bytes released =
        FakeParticipantHost::expected([](CommandBuffer& b) { b.send_SimpleCommand(cmd::ReleaseSpeakingChannel); });
    EXPECT_EQ(host.commands.data(), released);
    // Exactly one control update is requested, for the local user.
    EXPECT_EQ(host.controlUpdates, 1);
    EXPECT_FALSE(u(kMe).VoiceAllowed);
    EXPECT_EQ(u(kMe).statusPack.Mike_Status, 3);

    // Another participant: no release, no control update.
    model.Safe_UpdateAudioStatusOfUser(20, MikeStatus::Allowed);
    EXPECT_EQ(host.controlUpdates, 1);
    EXPECT_TRUE(u(20).VoiceAllowed);
}

TEST_F(ParticipantModelTest, EventsOnUnknownUsersChangeNothing) {
    const auto before = model.users();
    // Each event for uid 99 must leave users, counters, toasts and commands untouched.
    model.Safe_UpdateAudioStatusOfUser(99, 2);
    model.Safe_UpdateBoardStatusOfUser(99, true);
    model.Safe_UpdateMotionStatus(99, Motion::Hand);
    model.Safe_SetGreenTickToUser(99);
    model.Safe_SetOnlineStatusToUser(99, 1);
    model.Safe_UpdateVideoStatus(99, true);
    model.Safe_SetMikeStatus(99, 4);
    EXPECT_EQ(model.users(), before);
    EXPECT_EQ(model.handsCount(), 0);
    EXPECT_TRUE(host.toasts.empty());
    EXPECT_TRUE(host.commands.data().empty());
}

TEST_F(ParticipantModelTest, SimpleStatusEventsSetTheirFieldAndRefresh) {
    // Five setters; only the share status does not request a refresh, hence 4.
    model.Safe_SetGreenTickToUser(20);
    model.Safe_SetOnlineStatusToUser(20, 1);
    model.setTypingStatusOfUser(20, true);
    model.Safe_UpdateBoardStatusOfUser(20, true);
    model.setAppShareStatusToUser(20, 2);
    EXPECT_TRUE(u(20).TickVisible);
    EXPECT_EQ(u(20).OnlineStatus, 1);
    EXPECT_TRUE(u(20).TypingStatus);
    EXPECT_TRUE(u(20).BoardAllowed);
    EXPECT_EQ(u(20).statusPack.AppShareStatus, 2);
    EXPECT_EQ(host.refreshes, 4);  // the share status is refreshed by its caller
    // Clearing ticks removes Bob's tick again.
    model.clearGreenTics();
    EXPECT_FALSE(u(20).TickVisible);
}

TEST_F(ParticipantModelTest, VideoToastsOnlyForOthers) {
    // On then off leaves state 2. The local user's own video gives state 4 but no toast; each
    // toast for others lasts 2.5.
    model.Safe_UpdateVideoStatus(20, true);
    model.Safe_UpdateVideoStatus(20, false);
    model.Safe_UpdateVideoStatus(kMe, true);
    EXPECT_EQ(u(20).statusPack.Video_Status, 2);
    EXPECT_EQ(u(kMe).statusPack.Video_Status, 4);
    using T = std::pair<std::string, double>;
    EXPECT_EQ(host.toasts,
              (std::vector<T>{{"bob started live video. Click the webcam icon next to their name to watch it.", 2.5},
                              {"bob stopped their video.", 2.5}}));
}

TEST_F(ParticipantModelTest, ModeratorToggleKeepsSpeakingAndUpdatesOwnRole) {
    model.Safe_SetMikeStatus(20, 4);
    // Promotion keeps a speaking participant's state 4 and grants the board.
    model.Safe_ToggleModeratorStatusOfUser(20, 1000);
    EXPECT_EQ(u(20).statusPack.Mike_Status, 4);
    EXPECT_TRUE(u(20).statusPack.Board_BoardAllowed);
    model.Safe_ToggleModeratorStatusOfUser(20, 0);  // demoting a speaker keeps the channel
    EXPECT_EQ(u(20).statusPack.Mike_Status, 4);
    EXPECT_FALSE(u(20).VoiceAllowed);
    // Demoting Alice, who was not speaking, sets her microphone to 3.
    model.Safe_ToggleModeratorStatusOfUser(30, 0);
    EXPECT_EQ(u(30).statusPack.Mike_Status, 3);
    // Role changes of others are not reported to the host as type changes.
    EXPECT_TRUE(host.typeChanges.empty());

    // Promoting the local user reports 1000 to the host once and updates the local type, voice and
    // board permissions, with one control update.
    model.Safe_ToggleModeratorStatusOfUser(kMe, 1000);
    EXPECT_EQ(host.typeChanges, std::vector<int>{1000});
    EXPECT_EQ(model.localUserType(), 1000);
    EXPECT_TRUE(model.voiceAllowed());
    EXPECT_TRUE(model.boardAllowed());
    EXPECT_EQ(host.controlUpdates, 1);
}

// The reader threads look participants up in the directory instead of waiting for the main
// thread, so every change the model makes must reach it before the change's caller goes on.
TEST_F(ParticipantModelTest, TheReadersDirectoryFollowsEveryChange) {
    // Each entry changes the model in a different way and is followed by the same directory check.
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"add", [&] { model.Safe_AddUserItem(user(40, "Dana")); }},
        {"announced again", [&] { model.Safe_AddUserItem(user(20, "Bob again")); }},
        {"modify", [&] { model.Safe_ModifyUser(20, [](TUserItem& p) { p.VoiceAllowed = true; }); }},
        {"mike", [&] { model.Safe_SetMikeStatus(20, 4); }},
        {"audio", [&] { model.Safe_UpdateAudioStatusOfUser(30, MikeStatus::Forbidden); }},
        {"board", [&] { model.Safe_UpdateBoardStatusOfUser(20, true); }},
        {"hand", [&] { model.Safe_UpdateMotionStatus(40, Motion::Hand); }},
        {"server hand", [&] { model.Safe_UpdateMotionStatusDecFirst(20, 1002, false); }},
        {"tick", [&] { model.Safe_SetGreenTickToUser(30); }},
        {"online", [&] { model.Safe_SetOnlineStatusToUser(30, 1); }},
        {"typing", [&] { model.setTypingStatusOfUser(20, true); }},
        {"share", [&] { model.setAppShareStatusToUser(20, 2); }},
        {"moderator", [&] { model.Safe_ToggleModeratorStatusOfUser(40, 1000); }},
        {"video", [&] { model.Safe_UpdateVideoStatus(30, true); }},
        {"sorted", [&] {
             model.setSortOrder(SortOrder::Alphabetical);
             model.Safe_UpdateUserListView(true);
         }},
        {"clear motions", [&] { model.Safe_ClearMotions(); }},
        {"remove", [&] { model.Safe_RemoveUserItem(20); }},
        {"reset", [&] {
             model.reset();
             model.Safe_AddUserItem(user(50, "Eve"));
         }},
    };
    for (const auto& [what, change] : changes) {
        // The trace names the change that failed; a size mismatch stops the loop, since the
        // per-user lookups would then be meaningless.
        SCOPED_TRACE(what);
        change();
        ASSERT_EQ(model.directory().size(), model.users().size());
        for (const TUserItem& listed : model.users()) EXPECT_EQ(model.directory().find(listed.UID), listed);
    }
    // After the removal and reset, the directory must have forgotten uid 20 too.
    EXPECT_FALSE(model.directory().find(20).has_value());
}

// ---- local actions

TEST_F(ParticipantModelTest, MotionMenuSendsOrTakesBack) {
    actions.acMotion(Motion::Yes);
    // With a hand already up from the server, the Hand menu sends 0, taking the hand back instead
    // of raising it again.
    model.Safe_UpdateMotionStatus(kMe, 1002);  // the echo of a hand from the server
    actions.acMotion(Motion::Hand);
    actions.acAway();
    EXPECT_EQ(host.commands.data(), FakeParticipantHost::expected([](CommandBuffer& b) {
                  b.send_Motion(8);
                  b.send_Motion(0);
                  b.send_OnlineStatus(1);
              }));
}

TEST_F(ParticipantModelTest, ModeratorActionsForAllReachOnlyOtherAttendees) {
    // As an attendee, moderator-only actions send nothing.
    actions.SetMicrophoneAccessToAll(true);  // as attendee: nothing
    actions.PingUsers(1);
    EXPECT_TRUE(host.commands.data().empty());
    model.setLocalUser(kMe, 1000);
    model.Safe_AddUserItem(user(40, "Dave"));
    // Only the attendees 20 and 40 receive the all-user permissions: the local user and the
    // moderator Alice are skipped, and commands go in list order.
    actions.SetMicrophoneAccessToAll(false);
    actions.SetBoardAccessToAll(true);
    actions.PingUsers(0);
    model.Safe_SetGreenTickToUser(20);
    // Clearing motions as moderator sends ClearMotions and also removes Bob's tick.
    actions.acClearMotions();
    EXPECT_FALSE(u(20).TickVisible);
    EXPECT_EQ(host.commands.data(), FakeParticipantHost::expected([](CommandBuffer& b) {
                  b.send_SetMicPermissionToUser(20, false);
                  b.send_SetMicPermissionToUser(40, false);
                  b.send_SetBoardPermissionToUser(20, true);
                  b.send_SetBoardPermissionToUser(40, true);
                  TPingPacket ping;
                  ping.FromID = kMe;
                  ping.PingType = 0;
                  ping.MustReply = true;
                  b.send_PingPacket(ping);
                  b.send_SimpleCommand(cmd::ClearMotions);
              }));
}

TEST_F(ParticipantModelTest, NothingIsSentWithoutAConnectionOrInPlayback) {
    model.setLocalUser(kMe, 1000);
    // Without a connection, neither the motion nor the board permission is sent.
    host.connected = false;
    actions.acMotion(Motion::Hand);
    actions.SetBoardAccessToAll(true);
    host.connected = true;
    // In playback the row click gives no menu (false), the menu has no items and nothing is sent.
    model.setPlayback(true);
    actions.acAway();
    EXPECT_FALSE(actions.clickOnRow(20, RowHit::Other, false));
    EXPECT_TRUE(actions.menuItemsFor(20, {}).empty());
    EXPECT_TRUE(host.commands.data().empty());
}

TEST_F(ParticipantModelTest, RowClickRules) {
    model.setLocalUser(kMe, 1000);
    model.Safe_AddUserItem(user(40, "Dave", 0, 0));
    model.Safe_ModifyUser(30, [](TUserItem& p) { p.statusPack.Mike_Status = 3; });
    model.Safe_ModifyUser(20, [](TUserItem& p) {
        p.statusPack.Video_Status = 4;
        p.statusPack.MotionStatus = Motion::Smile;
    });
    // A false return means the click was handled without a menu, e.g. by sending a permission.
    EXPECT_FALSE(actions.clickOnRow(20, RowHit::Microphone, false));  // status 2: forbid
    EXPECT_FALSE(actions.clickOnRow(30, RowHit::Microphone, false));  // status 3: allow
    EXPECT_FALSE(actions.clickOnRow(40, RowHit::Microphone, false));  // status 0: nothing
    EXPECT_FALSE(actions.clickOnRow(20, RowHit::Portrait, false));    // clears the motion
    EXPECT_FALSE(actions.clickOnRow(20, RowHit::Webcam, false));      // watches
    EXPECT_TRUE(actions.clickOnRow(20, RowHit::Webcam, true));        // right click: the menu
    EXPECT_TRUE(actions.clickOnRow(30, RowHit::Portrait, false));     // no motion: the menu
    EXPECT_TRUE(actions.clickOnRow(kMe, RowHit::Microphone, false));  // own microphone: the menu
    EXPECT_EQ(host.shown, std::vector<std::string>{"video:20"});
    EXPECT_EQ(host.commands.data(), FakeParticipantHost::expected([](CommandBuffer& b) {
                  b.send_SetMicPermissionToUser(20, false);
                  b.send_SetMicPermissionToUser(30, true);
                  b.send_ForceUserMotion(20, 0);
              }));
}

// The first KickUser finds no answer set in the host, so nothing is sent; the prompt is still
// shown both times.
TEST_F(ParticipantModelTest, KickAsksForAReasonAndCutsItToTheField) {
    model.setLocalUser(kMe, 1000);
    actions.KickUser(20);  // cancelled
    const std::string longReason = std::string(47, 'x') + "\xC3\xA9\xC3\xA9";  // 51 bytes, accents at the cut
    host.kickAnswer = longReason;
    actions.KickUser(20);
    EXPECT_EQ(host.kickPrompts, (std::vector<std::string>(2, "Specify a remove reason to send to user.")));
    // Cut from 51 bytes to 49: the 47 x's and the first é, whose two bytes are kept together.
    EXPECT_EQ(truncateKickReason(longReason), std::string(47, 'x') + "\xC3\xA9");
    EXPECT_EQ(truncateKickReason("short"), "short");
    EXPECT_EQ(host.commands.data(), FakeParticipantHost::expected([&](CommandBuffer& b) {
                  b.send_KickUser(20, std::string(47, 'x') + "\xC3\xA9");
              }));
}

}  // namespace
}  // namespace veltrin
