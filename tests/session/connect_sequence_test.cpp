/*
 * Drives ConnectSequence end to end against three loopback server ports. Each port is scripted to
 * accept, to announce a newer version, to reject the client as outdated, to refuse with another
 * code, or to refuse the connection outright. A Rig builds the ports, a TSocketConnector and the
 * sequence around one SequenceObserver, and start() serves only the ports the client should reach
 * before it starts the sequence. SequenceObserver records every owner callback and can park the
 * reporting thread inside one of them, so a test can act, for example cancel, while the sequence
 * waits there. ScriptedPort threads keep the frames the client sends after the opening, so tests
 * can check which commands went out and in what order.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "connector_test_support.h"
#include "session/ConnectSequence.h"
#include "session/TSocketConnector.h"
#include "wire/CommandIds.h"
#include "wire/Handshake.h"
#include "wire/ServerHandshake.h"

namespace veltrin::test {
namespace {

// Goes into the request's room id and is expected back as the JoinVirtualRoom payload.
constexpr std::int32_t kRoomId = 0x1012C;
// UID that the scripted server puts into the client record after a successful log-on; Record
// events carry it as their value.
constexpr std::int32_t kOwnUid = 41;

// ---- what the owner hears

struct Event {
    // One kind per observer callback; value holds the callback's int argument, the record's UID
    // for Record, or 0 for callbacks without one.
    enum Kind { Port, Status, Record, UpdateAvailable, UpdateNeeded, Result };
    Kind kind;
    int value = 0;
    // Defaulted equality lets EXPECT_EQ compare whole event sequences.
    bool operator==(const Event&) const = default;
};

// Found by googletest to print events in failure messages; kNames is indexed by Kind, so its order
// must follow the enum.
void PrintTo(const Event& e, std::ostream* os) {
    static constexpr const char* kNames[] = {"Port", "Status", "Record", "UpdateAvailable", "UpdateNeeded", "Result"};
    *os << kNames[e.kind] << '(' << e.value << ')';
}

// Records every call in order. A hook may hold one kind of call (its first occurrence) until the
// test lets it go, so that the test can act while the sequence waits inside that call.
class SequenceObserver final : public ConnectionObserver {
public:
    void Safe_NotifyConnectionStatusChange(int status) override { record({Event::Status, status}); }
    void Safe_SetClientRecord(const TClientRecord& record) override { this->record({Event::Record, record.UID}); }
    void Safe_UpdateNeeded(const std::string&, const std::string&) override { record({Event::UpdateNeeded}); }
    // Also keeps the calling thread's name, so a test can check which thread reports the port; 16
    // bytes covers a pthread name and its terminator.
    void Safe_SetConnectedPort(int port) override {
        char name[16] = {};
        ::pthread_getname_np(::pthread_self(), name, sizeof name);
        {
            std::lock_guard lock(mutex_);
            portCallerName_ = name;
        }
        record({Event::Port, port});
    }
    void Safe_UpdateAvailable() override { record({Event::UpdateAvailable}); }
    void Safe_ReceiveConnectionResult(int result) override { record({Event::Result, result}); }
    // Every incoming frame is dropped: these tests look only at what the client sends.
    std::unique_ptr<FrameHandler> createFrameHandler(int, int, OutgoingCommands&) override { return std::make_unique<Ignore>(); }

    // Holds the first call of `kind` until release(); what to do on the reporting thread first.
    void holdAt(Event::Kind kind, std::function<void()> onReached = {}) {
        std::lock_guard lock(mutex_);
        holdKind_ = kind;
        onReached_ = std::move(onReached);
    }
    // False when kWaitLimit passes before any call was parked.
    bool waitUntilHeld() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kWaitLimit, [&] { return held_; });
    }
    // released_ stays set, so the parked thread wakes and no later call can block on it.
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

    // True once any Result event exists; record() notifies changed_ after each event, which is
    // what wakes this wait.
    bool waitForResult() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kWaitLimit, [&] { return result().has_value(); });
    }
    std::vector<Event> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<int> ports() const { return valuesOf(Event::Port); }
    // The value of the first Result event, or nullopt while none has been reported.
    std::optional<int> resultNow() const {
        std::lock_guard lock(mutex_);
        return result();
    }
    bool offeredUpdate() const { return !valuesOf(Event::UpdateAvailable).empty(); }
    std::string portCallerName() const {
        std::lock_guard lock(mutex_);
        return portCallerName_;
    }

private:
    class Ignore final : public FrameHandler {
    public:
        void HandleInput(const TCommand&, std::span<const std::uint8_t>) override {}
    };

    // Appends the event and claims the hold in one critical section, so exactly one caller can set
    // held_. The notify comes before blocking, so waitUntilHeld wakes while this thread is parked.
    // onReached runs with mutex_ released, so it may trigger further observer calls without
    // locking the non-recursive mutex twice. The final wait is bounded by kWaitLimit, so a test
    // that never releases cannot hang the reporting thread for good.
    void record(const Event& event) {
        bool hold = false;
        std::function<void()> reached;
        {
            std::lock_guard lock(mutex_);
            events_.push_back(event);
            hold = holdKind_ == event.kind && !held_;
            if (hold) {
                held_ = true;
                reached = std::move(onReached_);
            }
        }
        changed_.notify_all();
        if (!hold) return;
        if (reached) reached();
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, kWaitLimit, [&] { return released_; });
    }
    // Takes no lock: callers must already hold mutex_, as waitForResult's predicate and resultNow
    // do.
    std::optional<int> result() const {
        for (const Event& e : events_)
            if (e.kind == Event::Result) return e.value;
        return std::nullopt;
    }
    // Locks mutex_ itself, so it must not be called with the lock held.
    std::vector<int> valuesOf(Event::Kind kind) const {
        std::lock_guard lock(mutex_);
        std::vector<int> values;
        for (const Event& e : events_)
            if (e.kind == kind) values.push_back(e.value);
        return values;
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
    std::string portCallerName_;
    // Empty until holdAt is called, and then no call is ever held.
    std::optional<Event::Kind> holdKind_;
    std::function<void()> onReached_;
    bool held_ = false;
    bool released_ = false;
};

// ---- the server's side

enum class Answer {
    Accept,    // version check 0
    Newer,     // the server's date is newer: 400
    Outdated,  // 21
    Other,     // a refusal other ports may not share
    Refused,   // nobody listens
};

// Version result sent by Answer::Other; when every port answers with it, the sequence reports it
// as its result.
constexpr std::uint16_t kOtherRefusal = 7;

// One port of the server, playing a scripted opening and then collecting whatever arrives until the
// client closes the connection.
class ScriptedPort {
public:
    // Refused ports hold a bound socket that does not listen; every other answer gets a listening
    // LoopbackPeer. logOnResult is the code sent in the log-on answer, and only 0 comes with a
    // client record.
    explicit ScriptedPort(Answer answer, std::uint16_t logOnResult = 0)
        : answer_(answer), logOnResult_(logOnResult) {
        if (answer_ == Answer::Refused)
            reserveRefusingPort();
        else
            peer_.emplace();
    }
    // Joins the server thread before closing the reserved socket; that thread ends once the
    // client's end of the connection is closed, because collectUntilEnd reads until the stream
    // ends.
    ~ScriptedPort() {
        if (server_.joinable()) server_.join();
        if (reserved_ >= 0) ::close(reserved_);
    }
    ScriptedPort(const ScriptedPort&) = delete;
    ScriptedPort& operator=(const ScriptedPort&) = delete;

    // The peer's listening port, or the reserved port for a Refused answer.
    int port() const { return peer_ ? peer_->port() : port_; }

private:
    // A port bound without listening refuses connections, and stays ours while the port lives:
    // a port merely found free could be handed to the next listener of the same test.
    void reserveRefusingPort() {
        reserved_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // sin_port is left at zero, so bind lets the kernel choose a free port, which getsockname
        // then reads back.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(reserved_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
        socklen_t len = sizeof addr;
        ::getsockname(reserved_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }

public:

    // Plays the opening on a thread of its own; only for ports the client is expected to reach.
    void serve() {
        // Refused ports have no peer and nothing to play; unserved listening ports accept at the
        // TCP level but never answer.
        if (!peer_) return;
        server_ = std::thread([this] { play(); });
    }

    // Waits until a frame with `id` arrived; false when the connection ended first or after the limit.
    bool waitForCommand(std::uint16_t id) {
        std::unique_lock lock(mutex_);
        // ended_ also ends the wait, so a closed connection does not wait out the whole limit.
        return changed_.wait_for(lock, kWaitLimit, [&] {
            return ended_ || std::any_of(frames_.begin(), frames_.end(),
                                         [&](const Frame& f) { return f.command.CommandID == id; });
        }) && !ended_;
    }
    // Waits until the client closed its end; false if the connection ended any other way.
    bool waitUntilClosedByClient() {
        // closedByClient_ is set only by a clean end of stream, not by a failed accept or a read
        // error.
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kWaitLimit, [&] { return ended_; }) && closedByClient_;
    }
    std::vector<Frame> frames() const {
        std::lock_guard lock(mutex_);
        return frames_;
    }
    std::vector<std::uint16_t> commandIds() const {
        std::vector<std::uint16_t> ids;
        for (const Frame& f : frames()) ids.push_back(f.command.CommandID);
        return ids;
    }

private:
    // Accepts, reads the client's version exchange and answers it as scripted. Accept and Newer go
    // on to read the channel selector and the log-on and to answer the log-on; Outdated and Other
    // stop after the version answer and only collect. The Refused case is never reached, because
    // serve() returns for ports without a peer.
    void play() {
        LoopbackPeer& peer = *peer_;
        // A failed accept ends the connection as not closed by the client.
        if (!peer.accept()) return finish(false);
        if (!readVersionExchange(peer.in())) return finishByStream();
        switch (answer_) {
            case Answer::Accept:
                writeVersionAnswer(peer.out(), 0, nullptr);
                break;
            case Answer::Newer: {
                const VersionIdentity newer{"9.9", "Dec-31-2099"};
                // Newer still answers result 0, but with a server identity attached; with that
                // answer the sequence offers the update.
                writeVersionAnswer(peer.out(), 0, &newer);
                break;
            }
            case Answer::Outdated: {
                const VersionIdentity newer{"9.9", "Dec-31-2099"};
                writeVersionAnswer(peer.out(), kResultOutdatedClient, &newer);
                // After a version rejection the server writes nothing more and only records what
                // arrives until the client closes.
                return collectUntilEnd();
            }
            case Answer::Other:
                writeVersionAnswer(peer.out(), kOtherRefusal, nullptr);
                return collectUntilEnd();
            case Answer::Refused:
                return finish(false);
        }
        if (!readChannelSelector(peer.in()) || !readSimpleLogIn(peer.in())) return finishByStream();
        TClientRecord record;
        record.UID = kOwnUid;
        record.FullName = "Ann Lee";
        // A refused log-on carries no client record.
        writeLogOnAnswer(peer.out(), logOnResult_, logOnResult_ == 0 ? &record : nullptr);
        collectUntilEnd();
    }

    void collectUntilEnd() {
        // readFrame gives nothing at end of stream or on a bad frame; KeepAlive frames are
        // skipped, so their timing never changes the lists of command ids the tests compare.
        while (auto frame = readFrame(peer_->in())) {
            if (frame->command.CommandID == cmd::KeepAlive) continue;
            {
                std::lock_guard lock(mutex_);
                frames_.push_back(std::move(*frame));
            }
            changed_.notify_all();
        }
        finishByStream();
    }
    void finishByStream() { finish(peer_->in().status() == StreamStatus::AtEnd); }
    void finish(bool closedByClient) {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
            closedByClient_ = closedByClient;
        }
        changed_.notify_all();
    }

    const Answer answer_;
    const std::uint16_t logOnResult_;
    std::optional<LoopbackPeer> peer_;
    int port_ = 0;
    int reserved_ = -1;  // the socket holding a refusing port
    std::thread server_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Frame> frames_;
    bool ended_ = false;
    bool closedByClient_ = false;
};

// ---- one client against three scripted ports

struct Script {
    // By default every port accepts, the log-on succeeds and no token is sent.
    std::array<Answer, 3> answers{Answer::Accept, Answer::Accept, Answer::Accept};
    std::uint16_t logOnResult = 0;
    bool sendToken = false;
    std::string token;
};

Script answering(std::array<Answer, 3> answers, std::uint16_t logOnResult = 0) {
    Script script;
    script.answers = answers;
    script.logOnResult = logOnResult;
    return script;
}

// Members are destroyed in reverse: the sequence (joined) before the connector it drives, both
// before the ports whose server threads end once the client's socket is gone.
struct Rig {
    // Every port exists, listening or reserved, before its number is copied into the request; the
    // sequence is built here but only runs after start().
    explicit Rig(const Script& script) {
        for (const Answer answer : script.answers)
            ports.push_back(std::make_unique<ScriptedPort>(answer, script.logOnResult));
        connector = std::make_unique<TSocketConnector>(observer, ConnectorSettings{});
        ConnectRequest request;
        request.host = "127.0.0.1";
        request.port1 = ports[0]->port();
        request.port2 = ports[1]->port();
        request.port3 = ports[2]->port();
        request.userName = "ann";
        request.password = "secret";
        request.roomId = kRoomId;
        request.sendToken = script.sendToken;
        request.token = script.token;
        sequence = std::make_unique<ConnectSequence>(*connector, observer, request);
    }

    // Serves the ports the client is expected to reach (by index) and starts the sequence.
    void start(const std::vector<int>& reached) {
        // A port left out of reached gets no server thread, so a client that reaches it hangs at
        // the version check.
        for (const int i : reached) ports[static_cast<std::size_t>(i)]->serve();
        sequence->start();
    }
    std::vector<int> portNumbers(const std::vector<int>& indexes) const {
        std::vector<int> numbers;
        for (const int i : indexes) numbers.push_back(ports[static_cast<std::size_t>(i)]->port());
        return numbers;
    }

    // Declared first, so it is destroyed last and still sees log lines written while the rest is
    // torn down.
    veltrin::testing::LogCapture log;
    std::vector<std::unique_ptr<ScriptedPort>> ports;
    // Declared before connector and sequence, so it outlives every thread that reports to it.
    SequenceObserver observer;
    std::unique_ptr<TSocketConnector> connector;
    std::unique_ptr<ConnectSequence> sequence;
};

// Waits, polling, for a state that has no notification of its own; false after the limit.
template <class Pred>
bool eventually(Pred pred) {
    // Polls every millisecond until pred holds or kWaitLimit has passed.
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// ---- tests

TEST(ConnectSequenceTest, TriesTheNextPortUntilOneLetsTheClientInOrRefusesItsVersion) {
    using A = Answer;
    struct Case {
        const char* name;
        std::array<Answer, 3> answers;
        // Also the expected order of Port reports: every attempt is reported, including attempts
        // at ports that refuse.
        std::vector<int> tried;  // port indexes
        int result;
        bool offersUpdate;
    };
    const Case cases[] = {
        {"first accepts", {A::Accept, A::Accept, A::Accept}, {0}, 0, false},
        {"first is newer", {A::Newer, A::Accept, A::Accept}, {0}, 0, true},
        {"first outdates", {A::Outdated, A::Accept, A::Accept}, {0}, kResultOutdatedClient, false},
        {"first refuses, second accepts", {A::Refused, A::Accept, A::Accept}, {0, 1}, 0, false},
        {"first refuses, second is newer", {A::Refused, A::Newer, A::Accept}, {0, 1}, 0, true},
        {"first refuses, second outdates", {A::Refused, A::Outdated, A::Accept}, {0, 1}, kResultOutdatedClient, false},
        {"other refusal, second accepts", {A::Other, A::Accept, A::Accept}, {0, 1}, 0, false},
        {"third accepts", {A::Refused, A::Refused, A::Accept}, {0, 1, 2}, 0, false},
        {"third is newer", {A::Refused, A::Other, A::Newer}, {0, 1, 2}, 0, true},
        {"third outdates", {A::Refused, A::Refused, A::Outdated}, {0, 1, 2}, kResultOutdatedClient, false},
        {"all refuse", {A::Refused, A::Refused, A::Refused}, {0, 1, 2}, kResultConnectFailed, false},
        {"all refuse otherwise", {A::Other, A::Other, A::Other}, {0, 1, 2}, kOtherRefusal, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh Rig per case, so ports, connector and sequence never carry state from one case
        // to the next.
        Rig rig(answering(c.answers));
        rig.start(c.tried);
        ASSERT_TRUE(rig.observer.waitForResult());
        EXPECT_EQ(rig.observer.resultNow(), c.result);
        // For example, "third accepts" expects the numbers of ports 0, 1 and 2, in that order.
        EXPECT_EQ(rig.observer.ports(), rig.portNumbers(c.tried));
        EXPECT_EQ(rig.observer.offeredUpdate(), c.offersUpdate);
        // Only a result of 0 leads the sequence on to JoinVirtualRoom on the last port it tried.
        const bool joined = c.result == 0;
        if (joined) {
            ScriptedPort& reached = *rig.ports[static_cast<std::size_t>(c.tried.back())];
            EXPECT_TRUE(reached.waitForCommand(cmd::JoinVirtualRoom));
            // A newer server is logged as 400 even though the owner's result is 0.
            EXPECT_TRUE(rig.log.hasLine(c.offersUpdate ? "Connection Result: 400" : "Connection Result: 0"));
        } else {
            // A failed sequence never logs a connection result line.
            EXPECT_FALSE(rig.log.contains("Connection Result:"));
        }
        // finished() has no notification of its own, so it is polled.
        EXPECT_TRUE(eventually([&] { return rig.sequence->finished(); }));
    }
}

TEST(ConnectSequenceTest, SendsTheSessionCommandsAfterLogOnInOrder) {
    struct Case {
        const char* name;
        bool sendToken;
        std::vector<std::uint16_t> ids;
    };
    // The token, when sent, goes out ahead of the session commands that are always sent.
    const Case cases[] = {
        {"with token", true,
         {cmd::Token, cmd::ConnectionSpeed, cmd::TimeZone, cmd::NeedRemotePorts, cmd::JoinVirtualRoom}},
        {"without token", false, {cmd::ConnectionSpeed, cmd::TimeZone, cmd::NeedRemotePorts, cmd::JoinVirtualRoom}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script script;
        script.sendToken = c.sendToken;
        script.token = "entry-7";
        Rig rig(script);
        rig.start({0});
        ASSERT_TRUE(rig.observer.waitForResult());
        EXPECT_EQ(rig.observer.resultNow(), 0);
        ScriptedPort& server = *rig.ports[0];
        ASSERT_TRUE(server.waitForCommand(cmd::JoinVirtualRoom));
        EXPECT_EQ(server.commandIds(), c.ids);

        // Expected payloads: the token as built by intString, both speeds as two little-endian
        // 32-bit values, an empty NeedRemotePorts, and the room id. TimeZone has no entry and only
        // its size is checked.
        const std::map<std::uint16_t, Bytes> payloads = {
            {cmd::Token, ByteBuilder().intString("entry-7").bytes()},
            {cmd::ConnectionSpeed, ByteBuilder().le32(1000).le32(2000).bytes()},
            {cmd::NeedRemotePorts, Bytes()},
            {cmd::JoinVirtualRoom, ByteBuilder().le32(kRoomId).bytes()},
        };
        for (const Frame& f : server.frames()) {
            const auto expected = payloads.find(f.command.CommandID);
            if (expected != payloads.end()) {
                EXPECT_EQ(f.payload, expected->second) << "command " << f.command.CommandID;
            } else {
                EXPECT_EQ(f.payload.size(), 4u) << "command " << f.command.CommandID;  // minutes west of UTC
            }
        }
        // The port is reported from the sequence's own named thread, not from the test thread.
        EXPECT_EQ(rig.observer.portCallerName(), "ConnectSequence");
    }
}

// A newer server: the update is offered once the connection runs, and nothing more goes out until
// the owner has answered. A command sent from inside the offer must therefore reach the server
// before the sequence's own.
TEST(ConnectSequenceTest, OffersTheUpdateAndWaitsForTheAnswerBeforeSendingMore) {
    Rig rig(answering({Answer::Newer, Answer::Accept, Answer::Accept}));
    // Runs on the sequence's thread while UpdateAvailable is held, sending a command of its own
    // through the connector.
    rig.observer.holdAt(Event::UpdateAvailable, [&] { rig.connector->send_SimpleCommand(cmd::GetClientIDs); });
    rig.start({0});
    // The cancel-free path: once the hold is reached, releasing it lets the sequence carry on.
    ASSERT_TRUE(rig.observer.waitUntilHeld());
    rig.observer.release();
    ASSERT_TRUE(rig.observer.waitForResult());

    const int port = rig.ports[0]->port();
    EXPECT_EQ(rig.observer.events(), (std::vector<Event>{{Event::Port, port},
                                                         {Event::Status, 0},  // the connector's
                                                         {Event::Status, 0},  // the sequence's
                                                         {Event::Record, kOwnUid},
                                                         {Event::UpdateAvailable},
                                                         {Event::Result, 0}}));
    ASSERT_TRUE(rig.ports[0]->waitForCommand(cmd::JoinVirtualRoom));
    // GetClientIDs arriving first shows that the sequence sent nothing until the owner's update
    // callback had returned.
    EXPECT_EQ(rig.ports[0]->commandIds(),
              (std::vector<std::uint16_t>{cmd::GetClientIDs, cmd::ConnectionSpeed, cmd::TimeZone, cmd::NeedRemotePorts,
                                          cmd::JoinVirtualRoom}));
}

TEST(ConnectSequenceTest, ARefusedLogOnEndsTheSequenceWithItsCode) {
    struct Case {
        Answer version;
        std::uint16_t logOnResult;
    };
    // A newer server with a refused log-on checks that the update is offered only after a
    // successful log-on.
    for (const Case c : {Case{Answer::Accept, 1}, Case{Answer::Accept, 2}, Case{Answer::Newer, 1}}) {
        SCOPED_TRACE(::testing::Message() << "log-on result " << c.logOnResult);
        Script script = answering({c.version, Answer::Accept, Answer::Accept}, c.logOnResult);
        script.sendToken = true;
        script.token = "t";
        Rig rig(script);
        rig.start({0});
        ASSERT_TRUE(rig.observer.waitForResult());
        EXPECT_EQ(rig.observer.resultNow(), c.logOnResult);
        // A refused log-on does not move on to the next port: exactly one port is tried.
        EXPECT_EQ(rig.observer.ports().size(), 1u);
        EXPECT_FALSE(rig.observer.offeredUpdate());
        // Neither the reader nor the writer was started, so nothing was sent after the log-on.
        EXPECT_TRUE(rig.connector->isReaderTerminated());
        EXPECT_TRUE(rig.connector->isWriterTerminated());
        EXPECT_TRUE(eventually([&] { return rig.sequence->finished(); }));
        // Destroying the sequence and then the connector closes the client's socket, which the
        // server must read as a clean end with no frames before it.
        rig.sequence.reset();
        rig.connector.reset();
        EXPECT_TRUE(rig.ports[0]->waitUntilClosedByClient());
        EXPECT_TRUE(rig.ports[0]->frames().empty());
    }
}

// Cancelled from another thread while the sequence waits inside one of its calls to the owner: it
// stops there, shuts down whatever it connected, reports no result and ends.
TEST(ConnectSequenceTest, CancelStopsAtTheNextStepAndReportsNothing) {
    struct Case {
        const char* name;
        Answer version;
        Event::Kind heldAt;
        bool connected;
        std::vector<Event::Kind> kinds;  // everything the owner heard, in order
    };
    using E = Event;
    // Each case parks the sequence at a later step. In "before the first attempt" port 0 is never
    // served, since the hold comes before the connection.
    const Case cases[] = {
        {"before the first attempt", Answer::Accept, E::Port, false, {E::Port}},
        {"during the version check", Answer::Accept, E::Status, true, {E::Port, E::Status}},
        {"during the log-on", Answer::Accept, E::Record, true, {E::Port, E::Status, E::Status, E::Record}},
        {"during the update offer", Answer::Newer, E::UpdateAvailable, true,
         {E::Port, E::Status, E::Status, E::Record, E::UpdateAvailable}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(answering({c.version, Answer::Accept, Answer::Accept}));
        rig.observer.holdAt(c.heldAt);
        rig.start(c.connected ? std::vector<int>{0} : std::vector<int>{});
        ASSERT_TRUE(rig.observer.waitUntilHeld());
        // cancel() comes before release(), so the sequence finds the cancel as soon as the held
        // callback returns.
        rig.sequence->cancel();
        rig.observer.release();

        ASSERT_TRUE(eventually([&] { return rig.sequence->finished(); }));
        if (c.connected) {
            // Closed by the sequence: the connector itself is still alive.
            EXPECT_TRUE(rig.ports[0]->waitUntilClosedByClient());
            EXPECT_TRUE(rig.ports[0]->frames().empty());
        }
        rig.sequence.reset();  // joins
        std::vector<Event::Kind> kinds;
        for (const Event& e : rig.observer.events()) {
            // The reader and writer of a started connection report their end.
            if (e.kind == E::Status && (e.value == 2 || e.value == 3)) continue;
            kinds.push_back(e.kind);
        }
        EXPECT_EQ(kinds, c.kinds);
        // A cancelled sequence never reports a result, whatever step it stopped at.
        EXPECT_FALSE(rig.observer.resultNow().has_value());
    }
}

TEST(ConnectSequenceTest, DestroyingAnUnstartedSequenceCallsNobody) {
    // The sequence is constructed but never started.
    Rig rig{Script()};
    EXPECT_FALSE(rig.sequence->finished());
    rig.sequence.reset();
    EXPECT_TRUE(rig.observer.events().empty());
}

}  // namespace
}  // namespace veltrin::test
