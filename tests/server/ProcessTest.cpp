/*
 * Runs the server as a separate process through ServerProcess and checks it from outside:
 * listening on several ports, tracing each client's commands, answering a text control channel,
 * exiting on signals, and loading or rejecting a rooms file. Each test starts its own process.
 * start must succeed before ports, control or traces are used, and waitExit or signalAndWait
 * reports the exit status.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include "RawClient.h"
#include "ServerProcess.h"
#include "wire/CommandIds.h"

namespace veltrin::testkit {
namespace {

TEST(ServerProcessTest, ListensOnEveryPortAndTracesTheClientsCommands) {
    ServerProcess::Options options;
    options.listenPorts = 2;
    ServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.error();
    ASSERT_EQ(server.ports().size(), 2u);
    EXPECT_NE(server.port(0), server.port(1));
    // The first listening line names the first port.
    EXPECT_EQ(server.listeningLines()[0], "127.0.0.1:" + std::to_string(server.port(0)));

    RawClient first, second;
    ASSERT_EQ(first.open("127.0.0.1", server.port(0), "teacher", "teacher"), 0);
    ASSERT_EQ(second.open("127.0.0.1", server.port(1), "student1", "student1"), 0);

    // The opening commands of a client, in the order it sends them.
    second.setRoomId(1001);
    ASSERT_TRUE(second.sendFrame(cmd::Token, tokenPayload("launch-token")));
    ASSERT_TRUE(second.sendFrame(cmd::ConnectionSpeed, intPayload({1000, 2000})));
    ASSERT_TRUE(second.sendFrame(cmd::TimeZone, intPayload({-60})));
    ASSERT_TRUE(second.sendFrame(cmd::NeedRemotePorts));
    ASSERT_TRUE(second.join(1001));
    ASSERT_TRUE(second.sendFrame(cmd::KeepAlive));
    // Waits until the trace holds the last command, so the whole list can be compared at once.
    ASSERT_TRUE(server.waitForCommand(second.uid(), cmd::KeepAlive));
    // Each entry is uid, command and payload size: the 12-character token with its 4-byte length
    // gives 16, two ints give 8 and one int gives 4.
    const std::vector<TraceEntry> expected = {
        {second.uid(), cmd::Token, 16},           {second.uid(), cmd::ConnectionSpeed, 8},
        {second.uid(), cmd::TimeZone, 4},        {second.uid(), cmd::NeedRemotePorts, 0},
        {second.uid(), cmd::JoinVirtualRoom, 4}, {second.uid(), cmd::KeepAlive, 0},
    };
    EXPECT_EQ(server.traceOf(second.uid()), expected);
    // The log-on itself is not traced, and the first client sent nothing after it.
    EXPECT_TRUE(server.traceOf(first.uid()).empty());
}

TEST(ServerProcessTest, ControlChannelAnswersAndQuits) {
    ServerProcess server;
    ASSERT_TRUE(server.start()) << server.error();
    RawClient client;
    ASSERT_EQ(client.open("127.0.0.1", server.port(), "student2", "student2"), 0);

    // The reply lists student2 with uid 103.
    EXPECT_EQ(server.control("users"), "users student2:103:0");
    EXPECT_EQ(server.control("hold-join on"), "ok hold-join on");
    EXPECT_EQ(server.control("drop student2"), "ok drop student2");
    EXPECT_TRUE(client.waitClosed());
    const auto stats = server.control("stats");
    ASSERT_TRUE(stats);
    // Only the prefix is compared because the line may go on; it counts one connection and one
    // log-on, with none active after the drop.
    EXPECT_EQ(stats->rfind("stats connections=1 active=0 logons=1 ", 0), 0u) << *stats;
    EXPECT_EQ(server.control("quit"), "ok quit");
    // quit ends the process with status 0.
    EXPECT_EQ(server.waitExit(std::chrono::seconds(10)), 0);
}

TEST(ServerProcessTest, StopsCleanlyOnSignals) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        ServerProcess server;
        ASSERT_TRUE(server.start()) << server.error();
        RawClient client;
        ASSERT_EQ(client.open("127.0.0.1", server.port(), "teacher", "teacher"), 0);
        ASSERT_TRUE(client.join(1001));
        // Each signal stops the process with status 0 and closes the joined client's connection.
        EXPECT_EQ(server.signalAndWait(sig), 0);
        EXPECT_TRUE(client.waitClosed());
    }
}

TEST(ServerProcessTest, UsesTheRoomsFile) {
    ServerProcess::Options options;
    // A rooms file with its own version date, one account and one room replaces the demo setup.
    options.roomsText =
        "version 8.0 Jun-01-2015\n"
        "account lee pass 1000 \"Lee Lecturer\" uid=4000\n"
        "room 77 \"Small Room\" mikes=1\n";
    ServerProcess server(options);
    ASSERT_TRUE(server.start()) << server.error();

    RawClient client;
    ASSERT_TRUE(client.connect("127.0.0.1", server.port()));
    ASSERT_TRUE(client.sendVersion());
    auto version = client.readFrame();
    ASSERT_TRUE(version);
    MemoryInputStream in(version->payload);
    VCTools::readFixedString(in, 10);
    EXPECT_EQ(VCTools::readFixedString(in, 20), "Jun-01-2015");
    ASSERT_TRUE(client.sendSelector(selector::Main));
    ASSERT_TRUE(client.sendLogOn("lee", "pass"));
    auto answer = client.readLogOnAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->header.Result, 0);
    EXPECT_EQ(client.uid(), 4000);
    auto join = client.join(77);
    ASSERT_TRUE(join);
    auto decoded = decodeJoinAnswer(*join);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->room.Name, "Small Room");
    EXPECT_EQ(decoded->room.MikesCount, 1);

    RawClient demoUser;
    EXPECT_EQ(demoUser.open("127.0.0.1", server.port(), "teacher", "teacher"), 1);  // not in this file
}

TEST(ServerProcessTest, RefusesABadRoomsFileNamingTheLine) {
    ServerProcess::Options options;
    options.roomsText = "room 1 \"Fine\"\nroom 2 \"Broken\" mikes=lots\n";
    ServerProcess server(options);
    EXPECT_FALSE(server.start());
    EXPECT_EQ(server.waitExit(std::chrono::seconds(10)), 2);
    EXPECT_TRUE(server.waitForStderr(":2: 'mikes' needs a number"));
}

}  // namespace
}  // namespace veltrin::testkit
