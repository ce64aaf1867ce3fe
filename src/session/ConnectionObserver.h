#pragma once

#include <memory>
#include <string>

namespace veltrin {

class FrameHandler;
class OutgoingCommands;
struct TClientRecord;

// What the main connection and its connect sequence tell their owner (the classroom controller).
// Called from the connect sequence's, the reader's and the writer's threads: implementations marshal
// to the main thread themselves.
class ConnectionObserver {
public:
    virtual ~ConnectionObserver() = default;

    // Status codes: 0 connected, 1 connecting failed, 2 reader ended, 3 writer ended.
    // Posted to the main thread and waited for.
    virtual void Safe_NotifyConnectionStatusChange(int status) = 0;

    // The own client record read right after a successful log-on.
    virtual void Safe_SetClientRecord(const TClientRecord& record) = 0;

    // The server says this client is outdated and sent its version and date: show "Update Needed",
    // open the download page and quit.
    virtual void Safe_UpdateNeeded(const std::string& serverVersion, const std::string& serverDate) = 0;

    // Before each connection attempt of the connect sequence: the port about to be tried, which the
    // owner keeps as the one it is connected to once the attempt succeeds. Posted to the main thread
    // and waited for.
    virtual void Safe_SetConnectedPort(int /*port*/) {}

    // The server is newer than this client but still lets it in: the owner offers the update (a modal
    // box, after which it may quit). Posted to the main thread and waited for, so that nothing more
    // goes to the server before the user has answered.
    virtual void Safe_UpdateAvailable() {}

    // The connect sequence's outcome: 0 once the room was asked for, otherwise the failing connect or
    // log-on result (21: this client is outdated). Posted to the main thread and not waited for: it is
    // the sequence's last call, and the owner may let the sequence go from within it.
    virtual void Safe_ReceiveConnectionResult(int /*result*/) {}

    // Clears the participants' content-done marks before a poll, forced content or a new board is
    // sent. Called on the sending thread, never under the connection's output lock; posted to the
    // main thread and waited for.
    virtual void Safe_ClearGreenTics() {}

    // Whether the calling thread is the main thread, to which the Safe_ entry points hand their work.
    // The connector asks when it is released there: a worker thread inside a call that waits for the
    // main thread cannot be joined from it.
    virtual bool isMainThread() const { return false; }

    // Creates the dispatcher of incoming frames when the reader thread starts, on that thread.
    // `connection` is the connection it reads from, safe to send on from any thread and alive for as
    // long as the dispatcher: its answers go straight back on it, without the main thread.
    virtual std::unique_ptr<FrameHandler> createFrameHandler(int uid, int rid, OutgoingCommands& connection) = 0;
};

}  // namespace veltrin
