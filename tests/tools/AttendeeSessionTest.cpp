// The scripted attendee's session against the reference server, watched by a bare teacher
// client: the pass's commands in order, the answer to a ping, and a clean end when the server goes.

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "AttendeeSession.h"
#include "tests/server/ServerTestSupport.h"
#include "wire/PingPacket.h"

namespace veltrin::attendee {
namespace {

using namespace std::chrono_literals;
using server::test::Frame;
using server::test::RawClient;

constexpr std::int32_t kRoom = 1001;
constexpr std::int32_t kPat = 106;

server::ServerConfig configWithPat() {
    server::ServerConfig c = server::demoConfig();
    server::Account pat;
    pat.userName = "pat";
    pat.password = "pat-demo";
    pat.fullName = "Pat Pupil";
    pat.displayName = "Pat";
    pat.uid = kPat;
    pat.microphoneAllowed = true;
    c.accounts.push_back(pat);
    return c;
}

std::int32_t firstInt(const Frame& f) {
    MemoryInputStream in{std::span<const std::uint8_t>(f.payload)};
    return VCTools::readInt(in);
}

TEST(AttendeeSessionTest, PlaysItsPassAnswersPingsAndEndsWhenTheServerGoes) {
    auto server = std::make_unique<server::test::InProcessServer>(configWithPat());
    RawClient teacher;
    ASSERT_EQ(teacher.open("127.0.0.1", server->port(), "teacher", "teacher"), 0);
    ASSERT_TRUE(teacher.join(kRoom));

    AttendeeOptions options;
    options.host = "127.0.0.1";
    options.port = server->port();
    options.userName = "pat";
    options.password = "pat-demo";
    options.roomId = kRoom;
    options.question.assign(2 * 320, 0);
    // The pass at a quicker pace: the order is what counts here.
    options.timing.firstPass = 50ms;
    options.timing.greet = 100ms;
    options.timing.raiseHand = 150ms;
    options.timing.requestFloor = 200ms;
    options.timing.lowerHand = 800ms;
    AttendeeSession session(options);
    auto result = std::async(std::launch::async, [&] { return session.run(); });

    // What the teacher receives from Pat, in order, up to the thanks.
    std::vector<std::pair<int, std::int32_t>> seen;
    for (int frames = 0; frames < 40; ++frames) {
        auto f = teacher.readFrame(5s);
        ASSERT_TRUE(f) << "frames so far: " << seen.size();
        if (f->header.UserID != static_cast<std::uint32_t>(kPat)) continue;
        const int id = f->header.CommandID;
        if (id == cmd::TypingNotification || id == cmd::Motion) seen.emplace_back(id, firstInt(*f));
        if (id == cmd::TextMessage || id == cmd::ObtainSpeakingChannel || id == cmd::ReleaseSpeakingChannel)
            seen.emplace_back(id, f->header.Result);
        if (id == cmd::TextMessage && seen.size() > 5) break;
    }
    const std::vector<std::pair<int, std::int32_t>> expected = {
        {cmd::TypingNotification, 1},
        {cmd::TypingNotification, 0},
        {cmd::TextMessage, 0},
        {cmd::Motion, 1001},
        {cmd::ObtainSpeakingChannel, 0},
        {cmd::ReleaseSpeakingChannel, 0},
        {cmd::Motion, 0},
        {cmd::TextMessage, 0},
    };
    EXPECT_EQ(seen, expected);

    // A moderator's ping is acknowledged with 55 to the moderator.
    TPingPacket ping;
    ping.PingType = 1;
    ping.MustReply = true;
    Bytes payload;
    ping.writeToMD(payload);
    ASSERT_TRUE(teacher.sendFrame(cmd::PingPacket, payload));
    auto ack = teacher.waitFor(cmd::ContentDone, 5s);
    ASSERT_TRUE(ack);
    EXPECT_EQ(ack->header.UserID, static_cast<std::uint32_t>(kPat));

    server.reset();
    ASSERT_EQ(result.wait_for(15s), std::future_status::ready);
    EXPECT_EQ(result.get(), 0);
}

}  // namespace
}  // namespace veltrin::attendee
