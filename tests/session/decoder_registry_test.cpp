// The registry behind the dispatcher: a classroom installs the decoders of the features it has,
// and the commands of the features it lacks are skipped whole, as unknown ids are.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeClassroom.h"
#include "handler_support.h"
#include "session/CommandHandler.h"
#include "wire/CommandIds.h"

namespace veltrin::test {
namespace {

TEST(DecoderRegistry, FindsTheLastDecoderOfAnIdAndNothingForOthers) {
    DecoderRegistry registry;
    std::vector<std::string> ran;
    registry.on(cmd::TextMessage, [&](const TCommand&, MemoryInputStream&) { ran.push_back("first"); });
    registry.on({cmd::TextMessage, cmd::TextMessageType1},
                [&](const TCommand&, MemoryInputStream&) { ran.push_back("second"); });

    MemoryInputStream empty(Bytes{});
    for (const int id : {130, 131, 129, 0, 65535}) {
        const TCommand frame(id, 1, 0, 0);
        const bool handled = registry.dispatch(frame, empty);
        EXPECT_EQ(handled, id == 130 || id == 131) << id;
        EXPECT_EQ(registry.handles(frame.CommandID), handled) << id;
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"second", "second"}));
}

// A classroom with participants and notices but no chat, polls or breakout rooms.
class WithoutChat : public ::testing::Test {
protected:
    WithoutChat() {
        entryPoints.provide<SessionEntryPoints>(&fake);
        entryPoints.provide<NoticeEntryPoints>(&fake);
        entryPoints.provide<ParticipantEntryPoints>(&fake);
        fake.enableAllSettings();
        fake.addUser(12, "Ann");
        handler = CommandHandler::create(5, 1001, entryPoints, kInstalled);
    }
    void send(int id, int sender, const Bytes& payload) {
        const TCommand frame(id, static_cast<std::uint32_t>(sender), 0, static_cast<std::uint32_t>(payload.size()));
        handler->HandleInput(frame, payload);
    }

    FakeClassroom fake;
    EntryPointSet entryPoints;
    static constexpr DecoderInstaller kInstalled[] = {installSessionDecoders, installParticipantDecoders,
                                                      installChatDecoders, installPollDecoders,
                                                      installBreakoutDecoders};
    std::unique_ptr<CommandHandler> handler;
};

TEST_F(WithoutChat, CommandsOfMissingFeaturesAreSkippedAndTheNextFrameIsHandled) {
    EXPECT_FALSE(handler->registry().handles(cmd::TextMessage));
    EXPECT_FALSE(handler->registry().handles(cmd::PollResult));
    EXPECT_FALSE(handler->registry().handles(cmd::LoadBreakoutRooms));
    EXPECT_TRUE(handler->registry().handles(cmd::LoginNotify));

    send(cmd::TextMessage, 12, Payload().record(textMessage(12, 0, 0, "hello")));
    send(cmd::PollResult, 12, Payload().i32(0).i32(2));
    send(cmd::CreateBreakoutRoom, 0, {});
    send(cmd::LoginNotify, 0, Payload().record(userItem(13, "Bob")));

    // The entering user is added with its sound; there is no chat to take the notice line.
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"Safe_AddUserItem(13)", "Safe_UpdateUserListView(true)",
                                                    "Safe_PlaySound(\"sndEnter.aiff\")"}));
    EXPECT_TRUE(fake.textMessages.empty());
}

TEST_F(WithoutChat, APollPingIsAcknowledgedOnlyWhereThereIsSomewhereToAnswer) {
    // No reply channel and no polls: a poll ping does nothing, a sound ping still rings.
    TPingPacket poll;
    poll.PingType = 2;
    send(cmd::PingPacket, 12, Payload().record(poll));
    TPingPacket ping;
    ping.PingType = 1;
    send(cmd::PingPacket, 12, Payload().record(ping));
    EXPECT_EQ(fake.calls, (std::vector<std::string>{"Safe_PlaySound(\"sndPing.aiff\")"}));
}

}  // namespace
}  // namespace veltrin::test
