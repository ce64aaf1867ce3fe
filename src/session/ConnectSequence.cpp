/*
 * Runs the connect-and-join steps on a worker thread and reports through the observer. start()
 * launches run(), which calls connectAndJoin() and then either hands the result over or
 * disconnects if cancel() was called meanwhile. Every step rechecks the atomic cancelled_ flag,
 * and finished_ goes true only after that last call.
 */
#include "session/ConnectSequence.h"

#include <utility>

#include "platform/ThreadName.h"
#include "session/ConnectionObserver.h"
#include "session/TSocketConnector.h"
#include "wire/Handshake.h"
#include "wire/Log.h"

namespace veltrin {
namespace {

// A newer server still counts as connected; the update offer follows the log-on.
bool isSuccess(int result) { return result == kResultSuccess || result == kResultServerNewer; }

// Another port may answer differently, except when the server refused this client's version.
bool worthAnotherPort(int result) { return !isSuccess(result) && result != kResultOutdatedClient; }

}  // namespace

ConnectSequence::ConnectSequence(TSocketConnector& connector, ConnectionObserver& observer, ConnectRequest request)
    : connector_(connector), observer_(observer), request_(std::move(request)) {}

ConnectSequence::~ConnectSequence() {
    cancel();
    if (thread_.joinable()) thread_.join();
}

void ConnectSequence::start() {
    if (thread_.joinable()) return;
    thread_ = std::thread([this] { run(); });
}

void ConnectSequence::cancel() { cancelled_ = true; }

bool ConnectSequence::cancelled() const { return cancelled_; }

bool ConnectSequence::finished() const { return finished_; }

void ConnectSequence::run() {
    nameThisThread("ConnectSequence");
    const int result = connectAndJoin();
    // Checked after the whole sequence, so a cancel during any step disconnects rather than
    // reports.
    if (cancelled_) {
        // The owner has let go: whatever got connected is not wanted.
        connector_.DisconnectSocket();
    } else {
        observer_.Safe_ReceiveConnectionResult(result);
    }
    finished_ = true;
}

// The result is meaningless once cancelled; run() then reports nothing.
int ConnectSequence::connectAndJoin() {
    int result = connectOn(request_.port1);
    // For example, port1 timing out moves on to port2, while port1 answering outdated skips port2
    // and port3 and returns that code.
    if (worthAnotherPort(result) && !cancelled_) result = connectOn(request_.port2);
    if (worthAnotherPort(result) && !cancelled_) result = connectOn(request_.port3);
    if (!isSuccess(result) || cancelled_) return result;

    // Saved because result is overwritten by the log-on result below.
    const int versionResult = result;
    logf("Connection Result: %d", result);
    observer_.Safe_NotifyConnectionStatusChange(0);
    if (cancelled_) return result;
    result = connector_.LogIn(request_.userName, request_.password, request_.roomId);
    if (result != kResultSuccess || cancelled_) return result;

    // The reader and writer start only after a successful log-on, and before any of the sends
    // below.
    connector_.StartProcessors();
    if (versionResult == kResultServerNewer) {
        observer_.Safe_UpdateAvailable();
        if (cancelled_) return result;
    }
    if (request_.sendToken) connector_.send_Token(request_.token);
    connector_.send_ConnectionSpeedBytesIn(kSpeedBytesIn, kSpeedBytesOut);
    connector_.send_TimeZone();
    connector_.send_NeedRemotePorts();
    connector_.send_JoinVirtualRoom(request_.roomId);
    return kResultSuccess;
}

int ConnectSequence::connectOn(int port) {
    // A cancelled attempt reports the exchange-failed code; connectAndJoin stops on cancelled_
    // before trying another port or logging on.
    if (cancelled_) return kResultExchangeFailed;
    observer_.Safe_SetConnectedPort(port);
    // The port call waits for the owner, who may have let go meanwhile.
    if (cancelled_) return kResultExchangeFailed;
    return connector_.connectToHost(request_.host, port, kConnectTimeoutMs);
}

}  // namespace veltrin
