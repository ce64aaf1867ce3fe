/*
 * Tests TSocketConnector directly, with the test thread acting as the client and a LoopbackPeer
 * driven from a helper thread acting as the server. The fixture's serveOpening answers the version
 * exchange, the channel selector and the log-on. startSession runs connectToHost and LogIn, joins
 * the server thread and only then calls StartProcessors, the order every running session here
 * follows. After that, frames are written and read on the peer's streams while a RecordingObserver
 * gathers statuses, client records, update notices and dispatched frames. Cases cover the codes of
 * failed connects and log-ons, malformed incoming frames, keep-alive timing, concurrent senders
 * and releasing the connector while its reader waits in the owner.
 */
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FakeClassroom.h"
#include "connector_test_support.h"
#include "session/CommandHandler.h"
#include "session/ConnectionReplies.h"
#include "session/features/BreakoutEntryPoints.h"
#include "session/TSocketConnector.h"
#include "wire/CommandIds.h"
#include "wire/ServerHandshake.h"
#include "wire/TextMessage.h"

namespace veltrin::test {
namespace {

constexpr std::int32_t kRoomId = 0x1012C;  // RoomIndex 300 on the wire
// The RoomIndex expected in the headers of outgoing frames, taken from the client record the
// server sends.
constexpr std::uint16_t kRoomIndex = 300;
constexpr std::int32_t kOwnUid = 77;

// The client record the scripted server answers a successful log-on with.
TClientRecord ownRecord() {
    TClientRecord r;
    r.UID = kOwnUid;
    r.RoomIndex = kRoomIndex;
    r.DisplayName = "ann";
    r.FullName = "Ann Lee";
    return r;
}

// What the server side saw of the opening.
struct Opening {
    // Each field stays empty when the server thread's read of that part fails.
    std::optional<VersionIdentity> version;
    std::optional<std::int32_t> selector;
    std::optional<TSimpleLogin> login;
};

class ConnectorTest : public ::testing::Test {
protected:
    // The connector goes first, so a server thread still reading from the peer sees the client
    // close and can end before the join.
    ~ConnectorTest() override {
        connector.reset();
        if (server.joinable()) server.join();
    }

    // The system clock by default; the keep-alive test passes a ManualClock so it can step time
    // itself.
    void makeConnector(std::shared_ptr<WriterClock> clock = WriterClock::system()) {
        connector = std::make_unique<TSocketConnector>(observer, ConnectorSettings{}, std::move(clock));
    }

    // Plays the server's side of a successful opening on its own thread.
    void serveOpening() {
        server = std::thread([this] {
            // An ASSERT inside the lambda only returns from the lambda; the failure is still
            // recorded for the test.
            ASSERT_TRUE(peer.accept());
            opening.version = readVersionExchange(peer.in());
            writeVersionAnswer(peer.out(), 0, nullptr);
            opening.selector = readChannelSelector(peer.in());
            opening.login = readSimpleLogIn(peer.in());
            const TClientRecord record = ownRecord();
            writeLogOnAnswer(peer.out(), 0, &record);
        });
    }

    // Connected, logged on and running.
    void startSession() {
        makeConnector();
        serveOpening();
        ASSERT_EQ(connector->connectToHost("127.0.0.1", peer.port(), 4000), 0);
        ASSERT_EQ(connector->LogIn("u", "p", kRoomId), 0);
        // Joined before the threads start, so the Opening fields are complete and the peer's
        // streams are no longer used by the server thread.
        server.join();
        ASSERT_EQ(connector->StartProcessors(), 0);
    }

    bool waitForStatuses(const std::vector<int>& expected) {
        return observer.waitFor([&](const RecordingObserver& o) { return o.statuses() == expected; });
    }

    LogRecorder log;
    LoopbackPeer peer;
    RecordingObserver observer;
    Opening opening;
    std::thread server;
    std::unique_ptr<TSocketConnector> connector;
};

TEST_F(ConnectorTest, RunsASessionFromOpeningToTheServerClosing) {
    makeConnector();
    serveOpening();
    EXPECT_EQ(connector->connectToHost("127.0.0.1", peer.port(), 4000), 0);
    EXPECT_EQ(connector->LogIn("u", "p", kRoomId), 0);
    server.join();

    ASSERT_TRUE(opening.version && opening.selector && opening.login);
    // The version identity the client sends in its version exchange.
    EXPECT_EQ(*opening.version, (VersionIdentity{"8.0", "Mar-01-2015"}));
    EXPECT_EQ(*opening.selector, selector::Main);
    // The log-on goes out with UID 0, before the server has assigned one.
    EXPECT_EQ(opening.login->UID, 0);
    EXPECT_EQ(opening.login->Username, "u");
    EXPECT_EQ(opening.login->Password, "p");
    ASSERT_EQ(observer.records().size(), 1u);
    EXPECT_EQ(observer.records()[0].FullName, "Ann Lee");
    EXPECT_EQ(connector->uid(), kOwnUid);
    EXPECT_EQ(connector->rid(), kRoomId);
    EXPECT_GE(connector->socketHandle(), 0);
    // The opening reports status 0 once; nothing else is reported until the threads run.
    EXPECT_EQ(observer.statuses(), std::vector<int>{0});
    for (const char* line : {"Streams Connected", "setsockoption: 0", "connect result: 0", "About to log on",
                             "Log on result 0", "ClientRec Read."})
        EXPECT_TRUE(log.contains(line)) << line;

    // Commands appended before the threads run wait in the buffer and go out first.
    connector->send_Token("T");
    connector->send_ConnectionSpeedBytesIn(1000, 2000);
    // Each buffered frame counts a 22-byte header plus its payload, 5 bytes for the token and 8
    // for the two speeds: 27 + 30 = 57.
    EXPECT_EQ(connector->Safe_GetDataQueueSize(), (22u + 5u) + (22u + 8u));
    ASSERT_EQ(connector->StartProcessors(), 0);
    connector->send_JoinVirtualRoom(kRoomId);

    const cmd::Id expectedIds[] = {cmd::Token, cmd::ConnectionSpeed, cmd::JoinVirtualRoom};
    for (const std::uint16_t id : expectedIds) {
        const auto frame = readFrame(peer.in());
        ASSERT_TRUE(frame.has_value()) << id;
        EXPECT_EQ(frame->command.CommandID, id);
        // Outgoing headers carry the UID and RoomIndex from the client record, not the room id
        // passed to LogIn.
        EXPECT_EQ(frame->command.UserID, static_cast<std::uint32_t>(kOwnUid));
        EXPECT_EQ(frame->command.RoomIndex, kRoomIndex);
    }

    // Frames from the server reach the dispatcher; one without payload arrives with none.
    ASSERT_TRUE(writeFrame(peer.out(), cmd::TextMessage, 12, Bytes{1, 2, 3}));
    ASSERT_TRUE(writeFrame(peer.out(), cmd::ClearMotions, 12, Bytes{}));
    ASSERT_TRUE(observer.waitFor([](const RecordingObserver& o) { return o.frames().size() == 2; }));
    const auto frames = observer.framesNow();
    EXPECT_EQ(frames[0].command.CommandID, cmd::TextMessage);
    EXPECT_EQ(frames[0].payload, (Bytes{1, 2, 3}));
    EXPECT_EQ(frames[1].command.CommandID, cmd::ClearMotions);
    EXPECT_TRUE(frames[1].payload.empty());
    // One handler is created, with the own UID and the room id given to LogIn.
    EXPECT_EQ(observer.handlerIds(), (std::vector<std::pair<int, int>>{{kOwnUid, kRoomId}}));

    // The server going away ends the reader (2), and then the writer (3).
    peer.closeConnection();
    EXPECT_TRUE(waitForStatuses({0, 2, 3}));
    EXPECT_TRUE(connector->isReaderTerminated());
    EXPECT_TRUE(connector->isWriterTerminated());
    connector.reset();
    for (const char* line : {"Entering readerThreadProc", "Exiting readerThreadProc", "Entering writerThreadProc",
                             "Exiting writerThreadProc", "SocketConnector - Dealloc called."})
        EXPECT_TRUE(log.contains(line)) << line;
}

TEST_F(ConnectorTest, VersionCheckDecidesWhetherTheSelectorIsWritten) {
    const struct {
        const char* serverDate;
        std::uint16_t serverResult;
        int expected;
        bool selectorWritten;
    } cases[] = {
        {"Apr-01-2015", 0, 400, true},   // a newer server still takes the main channel
        {"mar-01-2015", 0, 0, true},     // equal dates, whatever their case
        {"Mar-01-2016", 21, 21, false},  // outdated client: the shell is told, nothing more is sent
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serverDate);
        LoopbackPeer server;
        RecordingObserver owner;
        auto conn = std::make_unique<TSocketConnector>(owner, ConnectorSettings{});
        std::optional<std::int32_t> selector;
        std::thread peerThread([&] {
            ASSERT_TRUE(server.accept());
            ASSERT_TRUE(readVersionExchange(server.in()).has_value());
            const VersionIdentity identity{"8.1", c.serverDate};
            writeVersionAnswer(server.out(), c.serverResult, &identity);
            selector = readChannelSelector(server.in());
        });
        EXPECT_EQ(conn->connectToHost("127.0.0.1", server.port(), 4000), c.expected);
        // Resetting the connector closes the socket, so a read of a selector that was never
        // written fails instead of blocking.
        conn.reset();  // closes the connection, so a selector that was never sent reads as nothing
        peerThread.join();
        EXPECT_EQ(selector.has_value(), c.selectorWritten);
        if (c.selectorWritten) {
            EXPECT_EQ(*selector, selector::Main);
            EXPECT_TRUE(owner.updates().empty());
        } else {
            ASSERT_EQ(owner.updates().size(), 1u);
            EXPECT_EQ(owner.updates()[0], (std::pair<std::string, std::string>{"8.1", c.serverDate}));
        }
    }
}

TEST_F(ConnectorTest, FailedConnectsAnswerTheirCodes) {
    makeConnector();
    // Nobody listens: the socket cannot connect.
    EXPECT_EQ(connector->connectToHost("127.0.0.1", closedPort(), 4000), 13);
    // A failed TCP connect reports status 1 and leaves no socket handle.
    EXPECT_EQ(observer.statuses(), std::vector<int>{1});
    EXPECT_TRUE(log.contains("connect result: 13"));
    EXPECT_EQ(connector->socketHandle(), -1);

    // The peer's kernel accepts, but nothing ever answers the version check.
    EXPECT_EQ(connector->connectToHost("127.0.0.1", peer.port(), 200), 300);
    EXPECT_EQ(observer.statuses(), (std::vector<int>{1, 0}));
    EXPECT_TRUE(log.contains("connect result: 300"));

    // Without a connection there are no threads to start.
    EXPECT_EQ(connector->LogIn("u", "p", kRoomId), 300);
}

// A connect that spends most of its budget on the TCP (or SOCKS) set-up must not leave the version
// check too little time: a healthy server that answers after the budget is gone still passes it.
TEST_F(ConnectorTest, VersionCheckHasItsOwnLimitBeyondTheConnectBudget) {
    // A version-check limit of 20 s, well beyond the 200 ms connect budget.
    ConnectorSettings settings;
    settings.versionCheckTimeoutMs = 20000;
    connector = std::make_unique<TSocketConnector>(observer, settings);
    constexpr int kConnectBudgetMs = 200;
    std::optional<std::int32_t> selector;
    server = std::thread([&] {
        ASSERT_TRUE(peer.accept());
        ASSERT_TRUE(readVersionExchange(peer.in()).has_value());
        // Answers only once the whole connect budget has passed.
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * kConnectBudgetMs));
        writeVersionAnswer(peer.out(), 0, nullptr);
        selector = readChannelSelector(peer.in());
    });
    EXPECT_EQ(connector->connectToHost("127.0.0.1", peer.port(), kConnectBudgetMs), 0);
    server.join();
    ASSERT_TRUE(selector.has_value());
    EXPECT_EQ(*selector, selector::Main);
}

TEST_F(ConnectorTest, LogOnFailuresReportNoClientRecord) {
    const struct {
        const char* name;
        std::function<void(LoopbackPeer&)> answer;
        int expected;
    } cases[] = {
        {"refused", [](LoopbackPeer& p) { writeLogOnAnswer(p.out(), 2, nullptr); }, 2},
        {"record cut short",
         [](LoopbackPeer& p) {
             Bytes record;
             ownRecord().writeToMD(record);
             record.resize(100);
             TCommand answer(0, kOwnUid, 0, TClientRecord::kSize);
             VCTools::writeCommand(p.out(), answer);
             VCTools::writeToStream(p.out(), record.data(), record.size());
             p.closeConnection();
         },
         300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackPeer server;
        RecordingObserver owner;
        TSocketConnector conn(owner, ConnectorSettings{});
        std::thread peerThread([&] {
            ASSERT_TRUE(server.accept());
            readVersionExchange(server.in());
            writeVersionAnswer(server.out(), 0, nullptr);
            readChannelSelector(server.in());
            readSimpleLogIn(server.in());
            c.answer(server);
        });
        ASSERT_EQ(conn.connectToHost("127.0.0.1", server.port(), 4000), 0);
        EXPECT_EQ(conn.LogIn("u", "p", kRoomId), c.expected);
        peerThread.join();
        // A failed log-on neither reports a client record nor sets the UID.
        EXPECT_TRUE(owner.records().empty());
        EXPECT_EQ(conn.uid(), 0);
    }
}

// Answers the dispatcher sends back leave on the reader's own connection, from the reader thread:
// nothing stands between them and the socket, so a main thread that is busy cannot hold the reader.
TEST_F(ConnectorTest, TheDispatcherAnswersOnItsOwnConnectionFromTheReaderThread) {
    test::FakeClassroom classroom;
    std::atomic<std::thread::id> replyingThread{};
    struct Dispatcher {
        EntryPointSet entryPoints;
        std::unique_ptr<ConnectionReplies> replies;
    };
    // Records the thread it runs on; it must be the reader thread, not the test thread. The
    // replies built on this connection are provided as the ReplyEntryPoints, taking the place of
    // the classroom's.
    observer.makeHandler = [&](int uid, int rid, OutgoingCommands& connection) -> std::unique_ptr<FrameHandler> {
        replyingThread = std::this_thread::get_id();
        auto d = std::make_shared<Dispatcher>();
        d->entryPoints = classroom.entryPoints();
        d->replies = std::make_unique<ConnectionReplies>(connection);
        d->entryPoints.provide<ReplyEntryPoints>(d->replies.get());
        const DecoderInstaller installers[] = {installBreakoutDecoders};
        return CommandHandler::create(uid, rid, d->entryPoints, installers, d);
    };
    startSession();
    // An ASSERT failing inside startSession only returns from it, so the test stops here instead.
    ASSERT_FALSE(HasFailure());

    // A room created (result 0) is answered with a request for the room list.
    ASSERT_TRUE(writeFrame(peer.out(), cmd::CreateBreakoutRoom, kOwnUid, Bytes{}));
    const auto reply = readFrame(peer.in());
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->command.CommandID, cmd::LoadBreakoutRooms);
    EXPECT_EQ(reply->command.UserID, static_cast<std::uint32_t>(kOwnUid));
    EXPECT_EQ(reply->command.RoomIndex, kRoomIndex);
    // The reply handler ran on another thread than the test thread.
    EXPECT_NE(replyingThread.load(), std::this_thread::get_id());

    connector.reset();
    // The classroom's own reply entry point was never asked.
    EXPECT_EQ(std::count(classroom.calls.begin(), classroom.calls.end(), "send_LoadBreakoutRooms"), 0);
}

TEST_F(ConnectorTest, DisconnectSocketEndsBothThreads) {
    startSession();
    connector->DisconnectSocket();
    // The reader ends (2) and then the writer (3), and the peer reads the connection's end.
    EXPECT_TRUE(waitForStatuses({0, 2, 3}));
    EXPECT_TRUE(log.contains("Shutting down sockets"));
    EXPECT_FALSE(readFrame(peer.in()).has_value());
}

TEST_F(ConnectorTest, BadFramesEndTheConnectionWithoutDispatch) {
    const struct {
        const char* name;
        std::uint32_t dataSize;
        std::size_t bytesSent;
    } cases[] = {
        {"size beyond the limit", TSocketConnector::kMaxPayloadSize + 1, 16},
        {"size of four gigabytes", 0xFFFFFFFFu, 16},
        {"payload cut short", 100, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackPeer server;
        RecordingObserver owner;
        auto conn = std::make_unique<TSocketConnector>(owner, ConnectorSettings{});
        std::thread peerThread([&] {
            ASSERT_TRUE(server.accept());
            readVersionExchange(server.in());
            writeVersionAnswer(server.out(), 0, nullptr);
            readChannelSelector(server.in());
            readSimpleLogIn(server.in());
            const TClientRecord record = ownRecord();
            writeLogOnAnswer(server.out(), 0, &record);
        });
        ASSERT_EQ(conn->connectToHost("127.0.0.1", server.port(), 4000), 0);
        ASSERT_EQ(conn->LogIn("u", "p", kRoomId), 0);
        peerThread.join();
        ASSERT_EQ(conn->StartProcessors(), 0);

        // A well-formed frame comes before the bad one, showing that dispatch runs until the bad
        // header.
        ASSERT_TRUE(writeFrame(server.out(), cmd::OnlineStatus, 12, Bytes{1}));
        const TCommand bad(cmd::TextMessage, 12, 0, c.dataSize);
        VCTools::writeCommand(server.out(), bad);
        const Bytes some(c.bytesSent, 0x41);
        VCTools::writeToStream(server.out(), some.data(), some.size());
        // Only sizes within the limit get their stream closed, ending the short payload by end of
        // stream; oversized sizes must end the connection on the header alone.
        if (c.dataSize <= TSocketConnector::kMaxPayloadSize) server.closeConnection();

        EXPECT_TRUE(owner.waitFor([](const RecordingObserver& o) { return o.statuses() == std::vector<int>{0, 2, 3}; }));
        conn.reset();
        // Only the frame sent before the bad one is dispatched.
        ASSERT_EQ(owner.frames().size(), 1u);
        EXPECT_EQ(owner.frames()[0].command.CommandID, cmd::OnlineStatus);
    }
}

TEST_F(ConnectorTest, KeepAliveLeavesEveryThirtySeconds) {
    auto clock = std::make_shared<ManualClock>();
    makeConnector(clock);
    serveOpening();
    ASSERT_EQ(connector->connectToHost("127.0.0.1", peer.port(), 4000), 0);
    ASSERT_EQ(connector->LogIn("u", "p", kRoomId), 0);
    server.join();
    ASSERT_EQ(connector->StartProcessors(), 0);

    for (int round = 0; round < 2; ++round) {
        // Each step of the manual clock by one interval must bring exactly one KeepAlive; two
        // rounds show that it repeats.
        clock->advance(TSocketConnector::kKeepAliveInterval);
        const auto frame = readFrame(peer.in());
        ASSERT_TRUE(frame.has_value());
        EXPECT_EQ(frame->command.CommandID, cmd::KeepAlive);
        EXPECT_EQ(frame->command.DataSize, 0u);
        EXPECT_EQ(frame->command.UserID, static_cast<std::uint32_t>(kOwnUid));
    }
}

TEST_F(ConnectorTest, CommandsFromManyThreadsArriveWholeAndInOrderPerThread) {
    startSession();
    constexpr int kThreads = 4;
    constexpr int kPerThread = 250;
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t)
        senders.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i)
                connector->send_TextMessage(std::to_string(t) + ":" + std::to_string(i), 0, 0);
        });
    for (auto& s : senders) s.join();

    // The index each thread's next message must carry: frames from different threads may
    // interleave, but each thread's messages must arrive in order and parse whole.
    std::vector<int> next(kThreads, 0);
    for (int n = 0; n < kThreads * kPerThread; ++n) {
        const auto frame = readFrame(peer.in());
        ASSERT_TRUE(frame.has_value()) << n;
        ASSERT_EQ(frame->command.CommandID, cmd::TextMessage);
        MemoryInputStream payload{std::span<const std::uint8_t>(frame->payload)};
        TTextMessage message;
        message.readFromStream(payload);
        const auto colon = message.Text.find(':');
        ASSERT_NE(colon, std::string::npos) << message.Text;
        const int t = std::stoi(message.Text.substr(0, colon));
        const int i = std::stoi(message.Text.substr(colon + 1));
        EXPECT_EQ(i, next[t]++) << "thread " << t;
    }
    // Every thread's 250 messages arrived.
    EXPECT_EQ(next, std::vector<int>(kThreads, kPerThread));
}

// The owner's status handler waits for the main thread, and the main thread releases the connector
// meanwhile (a lost connection torn down from its status report): release must not wait for the
// reader, and the owner hears nothing more once released.
TEST_F(ConnectorTest, ReleasingWhileAThreadWaitsForTheOwnerDoesNotDeadlock) {
    observer.setMainThread();
    std::promise<void> reporting;
    std::promise<void> release;
    auto released = release.get_future().share();
    // Blocks the reader's status-2 report until the test sets release, after the connector has
    // already been destroyed.
    observer.onStatus = [&](int status) {
        if (status != 2) return;
        reporting.set_value();
        released.wait();
    };
    startSession();
    peer.closeConnection();
    ASSERT_EQ(reporting.get_future().wait_for(kWaitLimit), std::future_status::ready);

    // Must return while the reader is still blocked in the owner's status handler.
    connector.reset();
    EXPECT_TRUE(log.contains("SocketConnector - Dealloc called."));
    // Lets the blocked reader return; both threads must still reach their exit.
    release.set_value();

    EXPECT_TRUE(log.waitFor("Exiting readerThreadProc"));
    EXPECT_TRUE(log.waitFor("Exiting writerThreadProc"));
    // Status 3 never reaches the owner, since it comes after the connector was released.
    EXPECT_EQ(observer.statusesNow(), (std::vector<int>{0, 2}));
}

}  // namespace
}  // namespace veltrin::test
