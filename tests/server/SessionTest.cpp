/*
 * Drives the in-process server through raw clients to check the session layer: joins and their
 * refusals, entry tokens, participant and status lists, fixed-size answers, relaying, moderator
 * removal, second log-ons and the control commands. Every client comes from the fixture's logOn,
 * and the server's state (token use, stats, uids) builds up within a test. Several tests prove
 * that nothing else arrived by sending a request and checking that its answer is the very next
 * frame; this works because the server handles one connection's frames in order.
 */
#include <gtest/gtest.h>

#include "ServerTestSupport.h"
#include "wire/CommandIds.h"

namespace veltrin::server::test {
namespace {

using testkit::decodeJoinAnswer;
using testkit::decodeStatusPacks;
using testkit::decodeUserList;
using testkit::intPayload;
using testkit::tokenPayload;

class SessionTest : public ServerFixture {};

TEST_F(SessionTest, JoinAnswersRoomHeaderAndClientRecord) {
    // The teacher joins first, so the room header counts two people once the student joins.
    auto teacher = logOn("teacher", 1001);
    auto student = logOn("student1");
    // student1 logs on without a room and then joins explicitly, so the test gets the raw answer
    // frame.
    auto frame = student->join(1001);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->header.Result, 0);
    EXPECT_EQ(frame->header.UserID, static_cast<std::uint32_t>(student->uid()));
    EXPECT_EQ(frame->header.RoomIndex, 1001);
    // The exact payload size pins the layout that decodeJoinAnswer reads, so a change in any
    // record's size fails here first.
    EXPECT_EQ(frame->payload.size(), 4u + 21 + 4 + 21 + 4 + 1430 + 1119);

    auto join = decodeJoinAnswer(*frame);
    ASSERT_TRUE(join);
    EXPECT_EQ(join->roomId, 1001);
    EXPECT_EQ(join->audioHost, "127.0.0.1");
    // Audio and video both point at the test server's single listening port.
    EXPECT_EQ(join->audioPort, server_.port());
    EXPECT_EQ(join->videoPort, server_.port());
    const TRoomHeader& h = join->room;
    EXPECT_EQ(h.ID, 1001);
    EXPECT_EQ(h.Name, "Demo Classroom");
    EXPECT_EQ(h.MikesCount, 2);
    EXPECT_EQ(h._countNow, 2);  // the teacher and the joiner
    EXPECT_TRUE(h.AllowRecordings);
    EXPECT_TRUE(h.AllowAppShare);
    EXPECT_TRUE(h.AllowVideo);
    EXPECT_TRUE(h.SecretCode.empty());
    EXPECT_EQ(join->client.UID, student->uid());
    EXPECT_EQ(join->client.UserName, "student1");
    EXPECT_EQ(join->client.RoomIndex, 1001);
}

// Each refusal carries its reason in Result (1 unknown or malformed, 2 inactive, 3 token needed)
// and has DataSize 0.
TEST_F(SessionTest, JoinIsRefusedWithAReasonAndNoPayload) {
    struct Case {
        Bytes payload;
        int result;
    };
    const Case cases[] = {
        {intPayload({4242}), 1},  // no such room
        {intPayload({-1}), 1},
        {Bytes{0xE9, 0x03}, 1},   // too short to hold a room id
        {intPayload({1004}), 2},  // inactive
        {intPayload({1003}), 3},  // needs an entry token
    };
    auto c = logOn("student1");
    for (const auto& k : cases) {
        ASSERT_TRUE(c->sendFrame(cmd::JoinVirtualRoom, k.payload));
        auto answer = c->waitFor(cmd::JoinVirtualRoom);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->header.Result, k.result) << k.result;
        EXPECT_EQ(answer->header.DataSize, 0u);
    }
    // joinsDenied must rise by exactly one per refusal, five here.
    EXPECT_EQ(server_.stats().joinsDenied, std::size(cases));
    // A refusal leaves the connection usable.
    auto ok = c->join(1001);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->header.Result, 0);
}

// The steps run in order on one server, so their outcomes depend on each other: step one uses
// tok-1003, which makes step two fail, and admin's use of tok-1001 makes the teacher's attempt
// fail. Token results are 0 accepted, 1 already used and 2 unknown or for another room.
TEST_F(SessionTest, EntryTokensOpenTheirRoomOnce) {
    struct Step {
        const char* user;
        std::int32_t room;  // the RoomIndex the token is sent with
        const char* token;
        int tokenResult;
        int joinResult;
    };
    const Step steps[] = {
        {"student1", 1003, "tok-1003", 0, 0},
        {"student2", 1003, "tok-1003", 1, 3},  // already used
        {"student2", 1003, "made-up", 2, 3},   // unknown, and the room needs one
        {"student3", 1003, "tok-1001", 2, 3},  // a token of another room
        {"student3", 1001, "made-up", 0, 0},   // rooms without the requirement let any token pass
        {"admin", 1001, "tok-1001", 0, 0},
        {"teacher", 1001, "tok-1001", 1, 0},  // used twice is refused even where not required
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.user) + " " + s.token);
        // Each step uses a fresh connection, so only the server's token state carries over between
        // steps.
        auto c = logOn(s.user);
        // The token is judged against the room in the frame header, so setRoomId must come before
        // the token is sent.
        c->setRoomId(s.room);
        ASSERT_TRUE(c->sendFrame(cmd::Token, tokenPayload(s.token)));
        auto answer = c->waitFor(cmd::Token);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->header.Result, s.tokenResult);
        auto join = c->join(s.room);
        ASSERT_TRUE(join);
        EXPECT_EQ(join->header.Result, s.joinResult);
    }
}

// student2 sits in room 1002, so it must not appear in either list for room 1001.
TEST_F(SessionTest, ParticipantListAndStatusPacksCoverTheRoomOnly) {
    auto teacher = logOn("teacher", 1001);
    auto student = logOn("student1", 1001);
    auto elsewhere = logOn("student2", 1002);

    ASSERT_TRUE(student->sendFrame(cmd::GetClientIDs));
    auto list = student->waitFor(cmd::GetClientIDs);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->header.Result, 0);
    auto users = decodeUserList(*list);
    ASSERT_TRUE(users);
    ASSERT_EQ(users->size(), 2u);
    EXPECT_EQ((*users)[0].UID, teacher->uid());
    EXPECT_EQ((*users)[0].UserName, "teacher");
    // UserTypeID is 1000 for the teacher and 0 for the attendee.
    EXPECT_EQ((*users)[0].UserTypeID, 1000);
    EXPECT_EQ((*users)[0].FullName, "Terry Teacher");
    EXPECT_EQ((*users)[1].UID, student->uid());
    EXPECT_EQ((*users)[1].UserTypeID, 0);

    ASSERT_TRUE(student->sendFrame(cmd::ClientStatusPack));
    auto packs = student->waitFor(cmd::ClientStatusPack);
    ASSERT_TRUE(packs);
    // There is one 15-byte status pack per room member, two here.
    ASSERT_EQ(packs->payload.size(), 2u * 15);
    const auto p = decodeStatusPacks(*packs);
    EXPECT_EQ(p[0].UID, teacher->uid());
    EXPECT_EQ(p[0].Mike_Status, 2);  // a moderator may speak
    EXPECT_TRUE(p[0].Board_BoardAllowed);
    EXPECT_EQ(p[1].UID, student->uid());
    EXPECT_EQ(p[1].Mike_Status, 3);  // an attendee waits for permission
    EXPECT_FALSE(p[1].Board_BoardAllowed);
}

// Each request is answered with Result 0 and a fixed payload size: 8, 8 and 604 bytes.
TEST_F(SessionTest, AnswersTheSessionRequests) {
    auto c = logOn("student1", 1001);
    struct Case {
        std::uint16_t id;
        std::size_t size;
    };
    for (const Case k : {Case{cmd::NeedRemotePorts, 8}, Case{cmd::HostAccountType, 8},
                         Case{cmd::AccountAdditionalData, 604}}) {
        ASSERT_TRUE(c->sendFrame(k.id));
        auto answer = c->waitFor(k.id);
        ASSERT_TRUE(answer) << k.id;
        EXPECT_EQ(answer->header.Result, 0) << k.id;
        EXPECT_EQ(answer->payload.size(), k.size) << k.id;
        if (k.id == cmd::AccountAdditionalData) {
            MemoryInputStream in(answer->payload);
            TAccountDataEx data;
            data.readFromStream(in);
            EXPECT_EQ(data.CompanyName, demoConfig().company.name);
        }
    }
    // An empty skipped() shows that nothing else arrived before any of the three answers.
    EXPECT_TRUE(c->skipped().empty());
}

TEST_F(SessionTest, KeepAliveAndPendingRequestsAreNotAnsweredNorRelayed) {
    auto a = logOn("teacher", 1001);
    auto b = logOn("student1", 1001);
    // b's arrival notice is drained first, so a's next frame can only be an answer to a's own
    // request.
    receivedUntilAnswer(*a);  // b's arrival notice
    const auto relayedBefore = server_.stats().relayed;
    // The client's keep-alive and the requests that expect no answer.
    for (const cmd::Id id : {cmd::KeepAlive, cmd::KeepAlive, cmd::ClientSystemRecord, cmd::AfterJoin})
        ASSERT_TRUE(a->sendFrame(id));
    // Since none of the four earlier ids is answered, the first frame back must be the
    // GetClientIDs answer.
    ASSERT_TRUE(a->sendFrame(cmd::GetClientIDs));
    auto first = a->readFrame();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->header.CommandID, cmd::GetClientIDs);

    // b sees nothing of it: its first frame is the answer to its own request.
    ASSERT_TRUE(b->sendFrame(cmd::HostAccountType));
    auto bFirst = b->readFrame();
    ASSERT_TRUE(bFirst);
    EXPECT_EQ(bFirst->header.CommandID, cmd::HostAccountType);
    // An unchanged relayed count shows that none of the four was passed on to b either.
    EXPECT_EQ(server_.stats().relayed, relayedBefore);
}

TEST_F(SessionTest, SecondLogOnOfAUserEndsTheFirstConnection) {
    auto first = logOn("teacher", 1001);
    auto other = logOn("student1", 1001);
    // The second log-on of "teacher" tells the first connection with DualUserDisconnect and then
    // closes it.
    auto second = logOn("teacher");

    ASSERT_TRUE(first->waitFor(cmd::DualUserDisconnect));
    EXPECT_TRUE(first->waitClosed());

    auto join = second->join(1001);
    ASSERT_TRUE(join);
    EXPECT_EQ(join->header.Result, 0);
    ASSERT_TRUE(other->sendFrame(cmd::GetClientIDs));
    auto list = other->waitFor(cmd::GetClientIDs);
    ASSERT_TRUE(list);
    auto users = decodeUserList(*list);
    ASSERT_TRUE(users);
    ASSERT_EQ(users->size(), 2u);  // the earlier teacher connection has left the room
    EXPECT_EQ((*users)[0].UserName, "student1");
    EXPECT_EQ((*users)[1].UserName, "teacher");
    // "users" lists name:uid:room; the second teacher connection still has uid 101, and it is
    // listed after student1 because it joined later.
    EXPECT_EQ(server_.control("users"), "users teacher:101:1001 student1:102:1001");
}

TEST_F(SessionTest, RelaysToTheRestOfTheRoomInTheSendersName) {
    auto a = logOn("teacher", 1001);
    auto b = logOn("student1", 1001);
    auto c = logOn("student2", 1001);
    auto far = logOn("student3", 1002);
    auto lobby = logOn("admin");  // logged on, in no room
    for (RawClient* joined : {a.get(), b.get(), c.get()}) receivedUntilAnswer(*joined);  // arrival notices
    const auto relayedBefore = server_.stats().relayed;

    const Bytes payload = {1, 2, 3, 4, 5, 6, 7};
    // The header claims UserID 9999 and Result 7; receivers see UserID replaced by a's uid while
    // Result 7 passes through.
    TCommand spoofed(kPlainRelayId, 9999, 1001, static_cast<std::uint32_t>(payload.size()));
    spoofed.Result = 7;
    ASSERT_TRUE(a->sendFrame(spoofed, payload));
    // The lobby client is in no room, so its relay must reach nobody and must not be counted.
    ASSERT_TRUE(lobby->sendFrame(kPlainRelayId, payload));  // from outside any room: goes nowhere

    for (RawClient* receiver : {b.get(), c.get()}) {
        auto got = receiver->readFrame();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->header.CommandID, kPlainRelayId);
        EXPECT_EQ(got->header.UserID, static_cast<std::uint32_t>(a->uid()));
        EXPECT_EQ(got->header.RoomIndex, 1001);
        EXPECT_EQ(got->header.Result, 7);
        EXPECT_EQ(got->payload, payload);
    }
    // Neither the sender, the other room nor the lobby got a copy: their next frame answers
    // their own request, which they send only after the relay has been queued.
    for (RawClient* other : {a.get(), far.get(), lobby.get()}) {
        ASSERT_TRUE(other->sendFrame(cmd::HostAccountType));
        auto next = other->readFrame();
        ASSERT_TRUE(next);
        EXPECT_EQ(next->header.CommandID, cmd::HostAccountType);
    }
    // The count rises by exactly two, for the copies to b and c.
    EXPECT_EQ(server_.stats().relayed, relayedBefore + 2);
}

TEST_F(SessionTest, CommandsOnlyTheServerSendsAreNotRelayed) {
    auto forger = logOn("student1", 1001);
    auto victim = logOn("teacher", 1001);
    // Log-in and part notices, the second-log-on notice, permission broadcasts, video on/off,
    // room-change notices.
    for (const cmd::Id id : {cmd::LoginNotify, cmd::PartNotify, cmd::DualUserDisconnect, cmd::AllowMicNotify,
                             cmd::AllowBoardNotify, cmd::DenyMicNotify, cmd::DenyBoardNotify, cmd::VideoOn,
                             cmd::VideoOff, cmd::RoomChangeNotify, cmd::LoginNotifyEx})
        ASSERT_TRUE(forger->sendFrame(id, intPayload({victim->uid()})));
    ASSERT_TRUE(forger->sendFrame(kPlainRelayId, intPayload({1})));
    auto first = victim->readFrame();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->header.CommandID, kPlainRelayId);
}

TEST_F(SessionTest, OnlyModeratorsRemoveParticipantsAndOnlyTheTargetIsTold) {
    auto teacher = logOn("teacher", 1001);
    auto bystander = logOn("student1", 1001);
    auto target = logOn("student2", 1001);
    auto kick = [](std::int32_t uid, const std::string& reason) {
        Bytes p = intPayload({uid});
        // The removal payload is the target uid followed by the reason in a 49-byte fixed-length
        // string.
        VCTools::writeFixedStringMD(p, reason, 49);
        return p;
    };
    // An attendee cannot remove anybody; the attempt reaches no one.
    ASSERT_TRUE(bystander->sendFrame(cmd::Kick, kick(target->uid(), "go away")));
    // The attendee's attempt was sent first, so the target's first frame being the teacher's Kick
    // shows that the attempt reached nobody.
    ASSERT_TRUE(teacher->sendFrame(cmd::Kick, kick(target->uid(), "Please rejoin later")));

    auto removal = target->readFrame();
    ASSERT_TRUE(removal);
    EXPECT_EQ(removal->header.CommandID, cmd::Kick);
    EXPECT_EQ(removal->header.UserID, static_cast<std::uint32_t>(teacher->uid()));
    MemoryInputStream in(removal->payload);
    EXPECT_EQ(VCTools::readInt(in), target->uid());
    EXPECT_EQ(VCTools::readFixedString(in, 49), "Please rejoin later");
    EXPECT_TRUE(target->waitClosed());

    for (RawClient* other : {teacher.get(), bystander.get()})
        for (const Frame& f : receivedUntilAnswer(*other)) EXPECT_NE(f.header.CommandID, cmd::Kick);
    EXPECT_EQ(server_.control("users"), "users teacher:101:1001 student1:102:1001");
}

TEST_F(SessionTest, HeldJoinsGetNoAnswerUntilReleased) {
    // While hold-join is on, the server receives joins but sends no answer.
    EXPECT_EQ(server_.control("hold-join on"), "ok hold-join on");
    auto held = logOn("student1");
    held->setRoomId(1001);
    ASSERT_TRUE(held->sendFrame(cmd::JoinVirtualRoom, intPayload({1001})));
    // eventually polls the stats, because a held join sends back nothing to wait on.
    ASSERT_TRUE(eventually([&] { return server_.stats().joinsHeld == 1; }));
    // The held user is listed with room 0.
    EXPECT_EQ(server_.control("users"), "users student1:102:0");
    held->close();  // the client gives up before any answer
    // A client that gives up during the hold is removed, so active falls to 0.
    ASSERT_TRUE(eventually([&] { return server_.stats().active == 0; }));

    EXPECT_EQ(server_.control("hold-join off"), "ok hold-join off");
    auto later = logOn("student1");
    auto join = later->join(1001);
    ASSERT_TRUE(join);
    // After the release, joins are answered normally.
    EXPECT_EQ(join->header.Result, 0);
}

TEST_F(SessionTest, ControlCommandsDropUsersAndReport) {
    auto a = logOn("teacher", 1001);
    auto b = logOn("student1", 1001);
    // drop accepts a user name or a uid and answers with an error for an unknown name.
    EXPECT_EQ(server_.control("drop nobody"), "error no such user nobody");
    EXPECT_EQ(server_.control("drop student1"), "ok drop student1");
    EXPECT_TRUE(b->waitClosed());
    EXPECT_EQ(server_.control("users"), "users teacher:101:1001");
    EXPECT_EQ(server_.control("drop 101"), "ok drop 101");
    EXPECT_TRUE(a->waitClosed());
    auto c = logOn("student2");
    // Only c is connected at this point, so drop-all reports one dropped connection.
    EXPECT_EQ(server_.control("drop-all"), "ok drop-all 1");
    EXPECT_TRUE(c->waitClosed());
    EXPECT_EQ(server_.control("frobnicate"), "error unknown command frobnicate");
    EXPECT_EQ(server_.control("hold-join maybe"), "error hold-join needs on or off");
    const std::string stats = server_.control("stats");
    // connections and logons count all three log-ons in this test; active is 0 because every
    // client was dropped.
    EXPECT_EQ(stats.rfind("stats connections=3 active=0 logons=3 ", 0), 0u) << stats;
}

}  // namespace
}  // namespace veltrin::server::test
