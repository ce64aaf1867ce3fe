#pragma once

#include "session/OutgoingCommands.h"
#include "session/features/SessionEntryPoints.h"

namespace veltrin {

// The answers a dispatcher sends straight back on the connection it reads from. Appending a command
// is safe from any thread, so the reader replies on its own thread and never waits for the main
// thread (which may itself be waiting for the reader). Bound to one connection for the lifetime of
// that connection's dispatcher.
class ConnectionReplies final : public ReplyEntryPoints {
public:
    explicit ConnectionReplies(OutgoingCommands& connection) : connection_(connection) {}

    void send_ContentDoneToUid(int uid) override { connection_.send_ContentDoneToUid(uid); }
    void send_LoadBreakoutRooms() override { connection_.send_LoadBreakoutRooms(); }
    void send_ListUsersOfRoomId(int roomId) override { connection_.send_ListUsersOfRoomId(roomId); }

private:
    OutgoingCommands& connection_;
};

}  // namespace veltrin
