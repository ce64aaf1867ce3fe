/*
 * Drives a running classroom server through raw protocol clients to check room features: arrival
 * and departure notices, the raised-hand queue, moderator-only commands, microphone limits, text
 * message routing, chat and notes permissions, chat log replay and small signals. Each test logs
 * clients into room 1001, with one in room 1002 where rooms must differ, then sends frames and
 * checks what every client received. The fixture's seenAfter asks the sender for its answer before
 * asking the others, which is what lets a test claim that a client got nothing. withId picks one
 * command's frames out of what arrived, and packOf reads a user's status pack through another
 * client. The expectations give uids in logon order: teacher 101, then students 102, 103 and 104.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "ServerTestSupport.h"
#include "wire/CommandIds.h"
#include "wire/PingPacket.h"
#include "wire/TextMessage.h"

namespace veltrin::server::test {
namespace {

using testkit::decodeStatusPacks;
using testkit::intPayload;

// Demo room 1001 allows two speakers; teacher is a moderator, the students attendees.
constexpr std::int32_t kRoom = 1001;

// Reads the 32-bit integer at position index of the payload by first skipping index*4 bytes, so
// intAt(f, 1) returns the second integer.
std::int32_t intAt(const Frame& f, std::size_t index = 0) {
    MemoryInputStream in(f.payload);
    in.skip(index * 4);
    return VCTools::readInt(in);
}

// Serializes a text message as a client would send it; FromUID is whatever the caller claims, and
// tests pass forged values to see the server replace them.
Bytes textPayload(std::int32_t from, std::int32_t to, std::int32_t type, const std::string& text) {
    TTextMessage m;
    m.FromUID = from;
    m.ToUID = to;
    m.MessageType = type;
    m.Text = text;
    Bytes out;
    m.writeToMD(out);
    return out;
}

TTextMessage decodeText(const Frame& f) {
    MemoryInputStream in(f.payload);
    return VCTools::readTextMessage(in);
}

// One chat log record as the server replays it: the sender's display name, the command header the
// message travelled with, and the message itself when that header says data followed.
struct ReplayEntry {
    std::string name;
    TCommand frame;
    TTextMessage message;
};

// Reads records until the payload is used up or a command header cannot be read, and then stops
// with what it has; a header with DataSize zero carries no message, so that entry keeps a
// default-constructed one.
std::vector<ReplayEntry> decodeReplay(const Frame& f) {
    std::vector<ReplayEntry> out;
    MemoryInputStream in(f.payload);
    while (in.buffered() > 0) {
        ReplayEntry e;
        e.name = VCTools::readStringIntSize(in);
        auto frame = VCTools::readCommand(in);
        if (!frame) break;
        e.frame = *frame;
        if (e.frame.DataSize != 0) e.message = VCTools::readTextMessage(in);
        out.push_back(std::move(e));
    }
    return out;
}

class ClassroomFeaturesTest : public ServerFixture {
protected:
    // What each of `clients` received because of what `sender` just sent. The sender is asked
    // first: once its answer is back, the server has handled its command and queued whatever
    // that caused to the others ahead of their own answers.
    std::map<const RawClient*, std::vector<Frame>> seenAfter(RawClient& sender, const std::vector<RawClient*>& clients) {
        std::map<const RawClient*, std::vector<Frame>> out;
        out[&sender] = receivedUntilAnswer(sender);
        for (RawClient* c : clients)
            if (c != &sender) out[c] = receivedUntilAnswer(*c);
        return out;
    }
    // Keeps the order of arrival, which tests use to check that one notice came before another.
    static std::vector<Frame> withId(const std::vector<Frame>& frames, std::uint16_t id) {
        std::vector<Frame> out;
        std::copy_if(frames.begin(), frames.end(), std::back_inserter(out),
                     [id](const Frame& f) { return f.header.CommandID == id; });
        return out;
    }
    // Asks the server for all status packs in the room and returns the one for uid; on no answer
    // or no such uid it records a failure and returns a default pack, so the test goes on and
    // later comparisons fail visibly.
    TClientStatusPack packOf(RawClient& asker, std::int32_t uid) {
        EXPECT_TRUE(asker.sendFrame(cmd::ClientStatusPack));
        auto answer = asker.waitFor(cmd::ClientStatusPack);
        EXPECT_TRUE(answer);
        if (answer)
            for (const auto& p : decodeStatusPacks(*answer))
                if (p.UID == uid) return p;
        ADD_FAILURE() << "no status pack for " << uid;
        return {};
    }
};

TEST_F(ClassroomFeaturesTest, OthersHearOfArrivalsWithStatusAndOfDepartures) {
    auto teacher = logOn("teacher", kRoom);
    auto student = logOn("student1", kRoom);

    // An arrival notice carries the newcomer's uid in the header and, in the payload, its user
    // item followed by its status pack.
    auto notice = teacher->waitFor(cmd::LoginNotifyEx);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->header.UserID, static_cast<std::uint32_t>(student->uid()));
    MemoryInputStream in(notice->payload);
    const TUserItem item = VCTools::readUserItem(in);
    const TClientStatusPack pack = VCTools::readStatusPack(in);
    EXPECT_EQ(item.UserName, "student1");
    EXPECT_EQ(item.UserTypeID, 0);
    EXPECT_EQ(pack.UID, student->uid());
    EXPECT_EQ(pack.Mike_Status, 3);  // attendees start without microphone and whiteboard
    EXPECT_FALSE(pack.Board_BoardAllowed);
    EXPECT_TRUE(withId(receivedUntilAnswer(*student), cmd::LoginNotifyEx).empty())
        << "nobody is told of their own arrival";

    auto other = logOn("student2", kRoom);
    // Waiting for student2's notice makes sure its arrival has been handled before both students
    // leave.
    ASSERT_TRUE(student->waitFor(cmd::LoginNotifyEx));
    student->close();
    // student2 is removed through the server's control channel rather than by closing its own
    // socket, so both ways of leaving are covered.
    ASSERT_TRUE(server_.control("drop student2").starts_with("ok"));
    // The two departures are caused in different ways, so their order is not assumed; a set
    // collects the two part notices.
    std::set<std::uint32_t> gone;
    for (int i = 0; i < 2; ++i) {
        auto part = teacher->waitFor(cmd::PartNotify);
        ASSERT_TRUE(part);
        gone.insert(part->header.UserID);
    }
    // 102 and 103 are student1 and student2 in logon order.
    EXPECT_EQ(gone, (std::set<std::uint32_t>{102, 103}));
}

TEST_F(ClassroomFeaturesTest, RaisedHandsAreNumberedByQueueAndRenumberedWhenOneIsLowered) {
    auto teacher = logOn("teacher", kRoom);
    auto s1 = logOn("student1", kRoom);
    auto s2 = logOn("student2", kRoom);
    auto s3 = logOn("student3", kRoom);
    struct Step {
        RawClient* mover;
        std::int32_t motion;
        // What everybody sees, in order: (uid, motion value).
        std::vector<std::pair<std::int32_t, std::int32_t>> seen;
    };
    // Trace of the queue: hands raised by 102, 103 and 104 get 1001, 1002 and 1003; a motion other
    // than raising (8 here) is passed on as sent; lowering 102 sends 0 for it and moves 103 and
    // 104 up to 1001 and 1002; 102 then rejoins at the end as 1003; 104 switching to 2 leaves the
    // queue, and 102 moves up to 1002.
    const Step steps[] = {
        {s1.get(), 1, {{102, 1001}}},
        {s2.get(), 1, {{103, 1002}}},
        {s3.get(), 8, {{104, 8}}},
        {s3.get(), 1, {{104, 1003}}},
        {s2.get(), 1, {{103, 1002}}},  // raising again keeps the place
        {s1.get(), 0, {{102, 0}, {103, 1001}, {104, 1002}}},
        {s1.get(), 1, {{102, 1003}}},
        {s3.get(), 2, {{104, 2}, {102, 1002}}},
        {s1.get(), 1001, {}},  // queue values come from the server only
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << step.mover->uid() << " moves " << step.motion);
        ASSERT_TRUE(step.mover->sendFrame(cmd::Motion, intPayload({step.motion})));
        // Every client, the mover included, must see the same motions in the same order.
        auto seen = seenAfter(*step.mover, {teacher.get(), s1.get(), s2.get(), s3.get()});
        for (const auto& [watcher, frames] : seen) {
            const auto motions = withId(frames, cmd::Motion);
            // An empty expected list means that no client, not even the mover, gets a Motion
            // frame.
            ASSERT_EQ(motions.size(), step.seen.size());
            for (std::size_t i = 0; i < motions.size(); ++i) {
                EXPECT_EQ(motions[i].header.UserID, static_cast<std::uint32_t>(step.seen[i].first));
                EXPECT_EQ(intAt(motions[i]), step.seen[i].second);
            }
        }
    }
    // After the steps the queue holds 103 first and 102 second; the last step's 1001 changed
    // nothing.
    EXPECT_EQ(packOf(*teacher, 103).MotionStatus, 1001);
    EXPECT_EQ(packOf(*teacher, 102).MotionStatus, 1002);

    // A moderator takes a hand down in its owner's name; the hand behind it moves up.
    ASSERT_TRUE(teacher->sendFrame(cmd::ForceUserMotion, intPayload({103, 0})));
    // student3 watches: first 103's hand goes to 0, then 102, second in the queue, becomes 1001.
    const auto forced = withId(seenAfter(*teacher, {s3.get()})[s3.get()], cmd::Motion);
    ASSERT_EQ(forced.size(), 2u);
    EXPECT_EQ(forced[0].header.UserID, 103u);
    EXPECT_EQ(intAt(forced[0]), 0);
    EXPECT_EQ(forced[1].header.UserID, 102u);
    EXPECT_EQ(intAt(forced[1]), 1001);

    // A departing hand is taken back before the part notice, so the others' counts stay right.
    s1->close();
    // student1's hand is still raised at 1001, so the teacher's next Motion frame is 102 going to
    // 0, and the part notice comes only after it.
    auto takeBack = teacher->waitFor(cmd::Motion);
    ASSERT_TRUE(takeBack);
    EXPECT_EQ(takeBack->header.UserID, 102u);
    EXPECT_EQ(intAt(*takeBack), 0);
    EXPECT_TRUE(teacher->waitFor(cmd::PartNotify));
}

// Every moderator command, sent first by an attendee (nobody hears of it and nothing changes),
// then by the moderator (the room sees it).
TEST_F(ClassroomFeaturesTest, ModeratorCommandsFromAttendeesAreIgnored) {
    auto teacher = logOn("teacher", kRoom);
    auto attendee = logOn("student1", kRoom);
    auto target = logOn("student2", kRoom);
    TPingPacket ping;
    ping.PingType = 1;
    Bytes pingPayload;
    ping.writeToMD(pingPayload);
    struct Case {
        std::uint16_t command;
        Bytes payload;
        std::uint16_t seenAs;  // what the target receives once a moderator sends it
    };
    // Cases run in order and their effects stay: by the time ModeratorStatus runs, the moderator
    // has already allowed and denied student2's microphone and board, and after it student2 is a
    // moderator. ForceUserMotion on a hand that was never raised still reaches student2 as a
    // Motion frame.
    const Case cases[] = {
        {cmd::AllowMic, intPayload({103}), cmd::AllowMic},
        {cmd::AllowBoard, intPayload({103}), cmd::AllowBoard},
        {cmd::DenyMic, intPayload({103}), cmd::DenyMic},
        {cmd::DenyBoard, intPayload({103}), cmd::DenyBoard},
        {cmd::ModeratorStatus, intPayload({103, 1000}), cmd::ModeratorStatus},
        {cmd::ClearMotions, {}, cmd::ClearMotions},
        {cmd::ForceUserMotion, intPayload({103, 0}), cmd::Motion},
        {cmd::MikesCount, intPayload({1}), cmd::MikesCount},
        {cmd::SetChatStatus, intPayload({3}), cmd::SetChatStatus},
        {cmd::SetNotesStatus, intPayload({1}), cmd::SetNotesStatus},
        {cmd::ClearChatLog, {}, cmd::ClearChatLog},
        {cmd::SetCurrentView, intPayload({2}), cmd::SetCurrentView},
        {cmd::PingPacket, pingPayload, cmd::PingPacket},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Taken fresh each round because the moderator's turn in the previous round changed
        // student2's pack.
        const TClientStatusPack before = packOf(*teacher, 103);
        ASSERT_TRUE(attendee->sendFrame(c.command, c.payload));
        auto seen = seenAfter(*attendee, {target.get(), teacher.get()});
        EXPECT_TRUE(withId(seen[target.get()], c.seenAs).empty());
        EXPECT_TRUE(withId(seen[teacher.get()], c.seenAs).empty());
        // An ignored command leaves student2's status exactly as it was.
        EXPECT_EQ(packOf(*teacher, 103), before);

        ASSERT_TRUE(teacher->sendFrame(c.command, c.payload));
        auto obeyed = target->waitFor(c.seenAs);
        ASSERT_TRUE(obeyed);
        // The moderator's own frame carries its uid; a forced motion is the target's own.
        EXPECT_EQ(obeyed->header.UserID, c.command == cmd::ForceUserMotion ? 103u : 101u);
    }
    // The promotion took: the status pack and the promoted one's moderator commands show it.
    EXPECT_TRUE(packOf(*teacher, 103).Board_BoardAllowed);
    // student2 was promoted by the ModeratorStatus case, so its own moderator command now reaches
    // the teacher.
    ASSERT_TRUE(target->sendFrame(cmd::SetCurrentView, intPayload({5})));
    auto view = teacher->waitFor(cmd::SetCurrentView);
    ASSERT_TRUE(view);
    EXPECT_EQ(intAt(*view), 5);
}

TEST_F(ClassroomFeaturesTest, ModeratorToggleSetsRoleAndPermissionsButKeepsASpeaker) {
    auto teacher = logOn("teacher", kRoom);
    auto student = logOn("student1", kRoom);
    // The payload is the user's uid and the new role value; 1000 promotes here and the later 0
    // demotes, as the packs that follow show.
    ASSERT_TRUE(teacher->sendFrame(cmd::ModeratorStatus, intPayload({102, 1000})));
    auto toggle = student->waitFor(cmd::ModeratorStatus);
    ASSERT_TRUE(toggle);
    // The toggle is relayed with the same two integers it was sent with.
    EXPECT_EQ(intAt(*toggle, 0), 102);
    EXPECT_EQ(intAt(*toggle, 1), 1000);
    TClientStatusPack pack = packOf(*teacher, 102);
    // Promotion changes both the microphone status and the board permission.
    EXPECT_EQ(pack.Mike_Status, 2);
    EXPECT_TRUE(pack.Board_BoardAllowed);

    // student1 takes a speaking channel while it is a moderator, so the demotion below must keep
    // that channel.
    ASSERT_TRUE(student->sendFrame(cmd::ObtainSpeakingChannel));
    ASSERT_TRUE(student->waitFor(cmd::ObtainSpeakingChannel));
    ASSERT_TRUE(teacher->sendFrame(cmd::ModeratorStatus, intPayload({102, 0})));
    ASSERT_TRUE(student->waitFor(cmd::ModeratorStatus));
    pack = packOf(*teacher, 102);
    // 4 is the value the microphone test expects for a user holding a channel, not the attendee's
    // starting 3: the channel outlived the demotion, while the board was taken back.
    EXPECT_EQ(pack.Mike_Status, 4);
    EXPECT_FALSE(pack.Board_BoardAllowed);
    // Demoted: moderator commands are no longer obeyed.
    ASSERT_TRUE(student->sendFrame(cmd::ClearMotions));
    EXPECT_TRUE(withId(seenAfter(*student, {teacher.get()})[teacher.get()], cmd::ClearMotions).empty());
}

TEST_F(ClassroomFeaturesTest, SpeakingChannelsAreLimitedByTheRoomsMicrophoneCount) {
    auto teacher = logOn("teacher", kRoom);
    auto s1 = logOn("student1", kRoom);
    auto s2 = logOn("student2", kRoom);
    // Limiting the room to one microphone is announced to everybody, the moderator included.
    ASSERT_TRUE(teacher->sendFrame(cmd::MikesCount, intPayload({1})));
    for (RawClient* c : {teacher.get(), s1.get(), s2.get()}) {
        auto count = c->waitFor(cmd::MikesCount);
        ASSERT_TRUE(count);
        EXPECT_EQ(intAt(*count), 1);
    }
    struct Step {
        RawClient* who;
        std::uint16_t command;
        std::int32_t arg;
        bool granted;  // for a request: the room sees the speaker; otherwise the asker alone is refused
    };
    // Trace: student1 is refused while its microphone is forbidden; the teacher's AllowMic for 102
    // is relayed; the teacher takes the only channel; student1 is refused because none is left;
    // the teacher releases it; student1 then gets it.
    const Step steps[] = {
        {s1.get(), cmd::ObtainSpeakingChannel, 0, false},      // microphone forbidden
        {teacher.get(), cmd::AllowMic, 102, true},             // allow it
        {teacher.get(), cmd::ObtainSpeakingChannel, 0, true},  // the one microphone
        {s1.get(), cmd::ObtainSpeakingChannel, 0, false},      // none left
        {teacher.get(), cmd::ReleaseSpeakingChannel, 0, true},
        {s1.get(), cmd::ObtainSpeakingChannel, 0, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.who->uid() << " sends " << s.command);
        // Only AllowMic carries an argument, the uid whose microphone is allowed.
        ASSERT_TRUE(s.command == cmd::AllowMic ? s.who->sendFrame(s.command, intPayload({s.arg}))
                                                : s.who->sendFrame(s.command));
        auto seen = seenAfter(*s.who, {teacher.get(), s1.get(), s2.get()});
        // The mover gets exactly one answer, carrying its own uid; Result 0 means granted.
        const auto mine = withId(seen[s.who], s.command);
        ASSERT_EQ(mine.size(), 1u);
        EXPECT_EQ(mine[0].header.UserID, static_cast<std::uint32_t>(s.who->uid()));
        EXPECT_EQ(mine[0].header.Result == 0, s.granted);
        // student2 never moves, so it serves as the onlooker that sees granted steps and nothing
        // of refused ones.
        const auto others = withId(seen[s2.get()], s.command);
        EXPECT_EQ(others.size(), s.granted ? 1u : 0u);
    }
    // After the last step 102 holds the channel and the teacher has released its own; any room
    // member, here student2, can read the packs.
    EXPECT_EQ(packOf(*s2, 102).Mike_Status, 4);
    EXPECT_EQ(packOf(*s2, 101).Mike_Status, 2);

    // Forbidding a speaker's microphone ends its channel first.
    ASSERT_TRUE(teacher->sendFrame(cmd::DenyMic, intPayload({102})));
    // student2 gets exactly two frames: 102's channel release, then the DenyMic itself.
    const auto seen = seenAfter(*teacher, {s2.get()})[s2.get()];
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].header.CommandID, cmd::ReleaseSpeakingChannel);
    EXPECT_EQ(seen[0].header.UserID, 102u);
    EXPECT_EQ(seen[1].header.CommandID, cmd::DenyMic);
    // Back to 3, the attendee's starting value seen on arrival.
    EXPECT_EQ(packOf(*s2, 102).Mike_Status, 3);

    // A newcomer's room header carries the changed count.
    auto late = std::make_unique<RawClient>();
    ASSERT_EQ(late->open("127.0.0.1", server_.port(), "student3", "student3"), 0);
    auto join = late->join(kRoom);
    ASSERT_TRUE(join);
    auto answer = testkit::decodeJoinAnswer(*join);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->room.MikesCount, 1);
}

TEST_F(ClassroomFeaturesTest, MessagesGoToEverybodyOrToReceiverAndSenderOnly) {
    auto teacher = logOn("teacher", kRoom);
    auto s1 = logOn("student1", kRoom);
    auto s2 = logOn("student2", kRoom);
    // student3 is in room 1002, so it must never receive room 1001's messages.
    auto far = logOn("student3", 1002);
    struct Case {
        std::uint16_t command;
        std::int32_t type;
        std::int32_t to;
        std::vector<RawClient*> receivers;
        std::vector<RawClient*> bystanders;
    };
    // The sender gets its own message back, so student1 is a receiver whenever a message goes
    // anywhere. A private message (type 1 through TextMessageType1, or type 5 with a receiver)
    // reaches only the receiver and the sender; a receiver in another room, or type 10, means
    // nobody gets it, the sender included.
    const Case cases[] = {
        {cmd::TextMessage, 0, 0, {teacher.get(), s1.get(), s2.get()}, {far.get()}},
        {cmd::TextMessageType1, 1, 103, {s1.get(), s2.get()}, {teacher.get(), far.get()}},
        {cmd::TextMessage, 5, 0, {teacher.get(), s1.get(), s2.get()}, {far.get()}},
        {cmd::TextMessage, 5, 101, {s1.get(), teacher.get()}, {s2.get(), far.get()}},
        // the receiver is in another room
        {cmd::TextMessageType1, 1, 104, {}, {teacher.get(), s1.get(), s2.get(), far.get()}},
        // local kinds never travel
        {cmd::TextMessage, 10, 0, {}, {teacher.get(), s1.get(), s2.get(), far.get()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " to " << c.to);
        // The sender claims to be somebody else; the server puts its real uid in.
        ASSERT_TRUE(s1->sendFrame(c.command, textPayload(101, c.to, c.type, "Hi there")));
        auto seen = seenAfter(*s1, {teacher.get(), s2.get(), far.get()});
        for (RawClient* r : c.receivers) {
            const auto got = withId(seen[r], c.command);
            ASSERT_EQ(got.size(), 1u);
            // Both the header and the message's FromUID carry 102, not the forged 101.
            EXPECT_EQ(got[0].header.UserID, 102u);
            const TTextMessage m = decodeText(got[0]);
            EXPECT_EQ(m.FromUID, 102);
            EXPECT_EQ(m.ToUID, c.to);
            EXPECT_EQ(m.MessageType, c.type);
            EXPECT_EQ(m.Text, "Hi there");
        }
        for (RawClient* b : c.bystanders) EXPECT_TRUE(withId(seen[b], c.command).empty());
    }
    // A record whose text size runs past the payload goes nowhere.
    Bytes cut = textPayload(102, 0, 0, "Hello");
    // Dropping the last four bytes leaves the text shorter than the size written before it.
    cut.resize(cut.size() - 4);
    ASSERT_TRUE(s1->sendFrame(cmd::TextMessage, cut));
    EXPECT_TRUE(withId(seenAfter(*s1, {teacher.get()})[teacher.get()], cmd::TextMessage).empty());
}

TEST_F(ClassroomFeaturesTest, ChatStatusHoldsBackAttendeesButNotModerators) {
    auto teacher = logOn("teacher", kRoom);
    auto student = logOn("student1", kRoom);
    struct Case {
        std::uint16_t setCommand;
        std::int32_t code;
        RawClient* sender;
        std::int32_t type;
        std::int32_t to;
        bool delivered;
    };
    // Settings carry over between cases. Chat code 3 holds back the student's public message but
    // not the teacher's; code 1 lets public messages through but not the student's private one to
    // the teacher; code 0 lets that through. Notes code 1 holds back the student's type 5 note but
    // not the teacher's note to the student; code 0 lets the student's through.
    const Case cases[] = {
        {cmd::SetChatStatus, 3, student.get(), 0, 0, false},
        {cmd::SetChatStatus, 3, teacher.get(), 0, 0, true},
        {cmd::SetChatStatus, 1, student.get(), 0, 0, true},
        {cmd::SetChatStatus, 1, student.get(), 1, 101, false},
        {cmd::SetChatStatus, 0, student.get(), 1, 101, true},
        {cmd::SetNotesStatus, 1, student.get(), 5, 0, false},
        {cmd::SetNotesStatus, 1, teacher.get(), 5, 102, true},
        {cmd::SetNotesStatus, 0, student.get(), 5, 101, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.setCommand << "=" << c.code << " type " << c.type);
        ASSERT_TRUE(teacher->sendFrame(c.setCommand, intPayload({c.code})));
        // Waiting for the relayed setting makes sure the server applied it before the query and
        // the test message.
        ASSERT_TRUE(student->waitFor(c.setCommand));
        const cmd::Id ask = c.setCommand == cmd::SetChatStatus ? cmd::GetChatStatus : cmd::GetNotesStatus;
        ASSERT_TRUE(student->sendFrame(ask));
        auto status = student->waitFor(ask);
        ASSERT_TRUE(status);
        EXPECT_EQ(intAt(*status), c.code);

        const cmd::Id command = c.type == 1 ? cmd::TextMessageType1 : cmd::TextMessage;
        ASSERT_TRUE(c.sender->sendFrame(command, textPayload(0, c.to, c.type, "x")));
        // Delivery is judged by the party that is not the sender.
        RawClient* other = c.sender == teacher.get() ? student.get() : teacher.get();
        EXPECT_EQ(withId(seenAfter(*c.sender, {other})[other], command).size(), c.delivered ? 1u : 0u);
    }
}

TEST_F(ClassroomFeaturesTest, LateJoinerGetsTheChatLogItMaySee) {
    auto teacher = logOn("teacher", kRoom);
    auto s1 = logOn("student1", kRoom);
    // Three entries go into the log: a public message, a private one to the teacher and a type 5
    // note.
    ASSERT_TRUE(teacher->sendFrame(cmd::TextMessage, textPayload(101, 0, 0, "Welcome, everybody")));
    ASSERT_TRUE(s1->sendFrame(cmd::TextMessageType1, textPayload(102, 101, 1, "A question for you")));
    ASSERT_TRUE(s1->sendFrame(cmd::TextMessage, textPayload(102, 0, 5, "Room note")));
    // Waiting on the teacher's side makes sure student1's messages were handled before student2
    // joins and asks for the log.
    ASSERT_TRUE(teacher->waitFor(cmd::TextMessageType1));
    ASSERT_TRUE(teacher->waitFor(cmd::TextMessage));

    auto late = logOn("student2", kRoom);
    ASSERT_TRUE(late->sendFrame(cmd::TextChatLog));
    auto log = late->waitFor(cmd::TextChatLog);
    ASSERT_TRUE(log);
    auto entries = decodeReplay(*log);
    ASSERT_EQ(entries.size(), 2u);  // the private message is not the newcomer's to see
    EXPECT_EQ(entries[0].name, "Terry Teacher");
    EXPECT_EQ(entries[0].frame.CommandID, cmd::TextMessage);
    EXPECT_EQ(entries[0].frame.UserID, 101u);
    // A replayed header's DataSize is one more than the encoded message's size.
    EXPECT_EQ(entries[0].frame.DataSize, static_cast<std::uint32_t>(entries[0].message.getSize() + 1));
    EXPECT_EQ(entries[0].message.Text, "Welcome, everybody");
    EXPECT_EQ(entries[1].name, "Sam Student");
    EXPECT_EQ(entries[1].message.MessageType, 5);

    ASSERT_TRUE(teacher->sendFrame(cmd::TextChatLog));
    auto own = teacher->waitFor(cmd::TextChatLog);
    ASSERT_TRUE(own);
    // The teacher, as the private message's receiver, sees all three entries.
    ASSERT_EQ(decodeReplay(*own).size(), 3u);

    // Clearing for all empties the chat everywhere; the notes stay.
    ASSERT_TRUE(teacher->sendFrame(cmd::ClearChatLog));
    // The clear is relayed to every client, the one who asked included.
    for (RawClient* c : {teacher.get(), s1.get(), late.get()}) ASSERT_TRUE(c->waitFor(cmd::ClearChatLog));
    ASSERT_TRUE(late->sendFrame(cmd::TextChatLog));
    log = late->waitFor(cmd::TextChatLog);
    ASSERT_TRUE(log);
    entries = decodeReplay(*log);
    // Only the type 5 note survives the clear.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message.Text, "Room note");
}

TEST_F(ClassroomFeaturesTest, SignalsReachTheirAddressees) {
    auto teacher = logOn("teacher", kRoom);
    auto s1 = logOn("student1", kRoom);
    auto s2 = logOn("student2", kRoom);
    TPingPacket ping;
    ping.FromID = 102;  // forged; answers must go to the real asker
    ping.ToID = 103;
    ping.PingType = 2;
    ping.Text = "Ready?";
    Bytes pingPayload;
    ping.writeToMD(pingPayload);
    struct Case {
        RawClient* sender;
        std::uint16_t command;
        Bytes payload;
        std::vector<RawClient*> receivers;
        std::vector<RawClient*> bystanders;
    };
    // TypingNotification goes to everybody but the sender; ContentDone goes to the uid in its
    // payload (101, the teacher); a ping goes to the packet's ToID (103, student2); OnlineStatus,
    // a single byte, and SetCurrentView go to everybody, the sender included.
    const Case cases[] = {
        {s1.get(), cmd::TypingNotification, intPayload({1}), {teacher.get(), s2.get()}, {s1.get()}},
        {s1.get(), cmd::ContentDone, intPayload({101}), {teacher.get()}, {s1.get(), s2.get()}},
        {teacher.get(), cmd::PingPacket, pingPayload, {s2.get()}, {teacher.get(), s1.get()}},
        {s2.get(), cmd::OnlineStatus, Bytes{1}, {teacher.get(), s1.get(), s2.get()}, {}},
        {teacher.get(), cmd::SetCurrentView, intPayload({3}), {teacher.get(), s1.get(), s2.get()}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_TRUE(c.sender->sendFrame(c.command, c.payload));
        auto seen = seenAfter(*c.sender, {teacher.get(), s1.get(), s2.get()});
        for (RawClient* r : c.receivers) {
            const auto got = withId(seen[r], c.command);
            ASSERT_EQ(got.size(), 1u);
            // In every case the header carries the real sender's uid.
            EXPECT_EQ(got[0].header.UserID, static_cast<std::uint32_t>(c.sender->uid()));
            if (c.command == cmd::PingPacket) {
                MemoryInputStream in(got[0].payload);
                TPingPacket delivered;
                delivered.readFromStream(in);
                // The forged FromID 102 is replaced with the teacher's 101.
                EXPECT_EQ(delivered.FromID, 101);
                EXPECT_EQ(delivered.Text, "Ready?");
            }
        }
        for (RawClient* b : c.bystanders) EXPECT_TRUE(withId(seen[b], c.command).empty());
    }
    // The OnlineStatus byte sent by student2 is kept in its status pack.
    EXPECT_EQ(packOf(*teacher, 103).OnlineStatus, 1);
    // The board view query answers with the view last set through SetCurrentView, 3.
    ASSERT_TRUE(s2->sendFrame(cmd::GetBoardView, intPayload({0})));
    auto view = s2->waitFor(cmd::GetBoardView);
    ASSERT_TRUE(view);
    EXPECT_EQ(intAt(*view), 3);
}

}  // namespace
}  // namespace veltrin::server::test
