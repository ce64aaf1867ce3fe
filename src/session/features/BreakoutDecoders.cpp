/*
 * Registers the breakout-room decoders, and only when the owner supplies BreakoutEntryPoints. Room
 * lists, room user lists and the own moves go to those entry points. Room creation and room
 * changes are answered by follow-up requests through ReplyEntryPoints, and only when that is
 * present.
 */
#include "session/features/BreakoutEntryPoints.h"
#include "session/features/DecodeSupport.h"
#include "session/features/SessionEntryPoints.h"

namespace veltrin {

void installBreakoutDecoders(DecoderRegistry& r, const DecoderContext& context) {
    auto* rooms = context.entryPoints.find<BreakoutEntryPoints>();
    if (rooms == nullptr) return;
    auto* replies = context.entryPoints.find<ReplyEntryPoints>();
    using IS = MemoryInputStream;
    r.on(cmd::CreateBreakoutRoom, [replies](const TCommand& cmd, IS&) {
        // A successful creation only asks for the room list again; the rooms themselves arrive
        // later as a LoadBreakoutRooms frame.
        if (cmd.Result == 0 && replies) replies->send_LoadBreakoutRooms();
    });
    r.on(cmd::LoadBreakoutRooms, [rooms](const TCommand&, IS& is) {
        rooms->Safe_ListTempRooms(decode::readListToEnd<TRoomHeader>(is));
    });
    r.on(cmd::ListUsersOfRoom, [rooms](const TCommand&, IS& is) {
        const std::int32_t roomId = VCTools::readInt(is);
        rooms->Safe_ListRoomUsers(roomId, decode::readListToEnd<TClientRecord>(is));
    });
    r.on(cmd::RoomChangeNotify, [replies](const TCommand& cmd, IS& is) {
        // The 8 bytes are the two room ids. The user lists of both rooms are then requested again,
        // the second room's first.
        if (cmd.Result != 0 || is.buffered() < 8) return;
        const std::int32_t roomA = VCTools::readInt(is);
        const std::int32_t roomB = VCTools::readInt(is);
        if (replies == nullptr) return;
        replies->send_ListUsersOfRoomId(roomB);
        replies->send_ListUsersOfRoomId(roomA);
    });
    r.on(cmd::PlaceUserInRoom, [rooms, uid = context.uid](const TCommand& cmd, IS& is) {
        // Cut off after the user id, the room would read as 0 and move the own user there.
        if (cmd.Result != 0 || is.buffered() < 8) return;
        const std::int32_t userId = VCTools::readInt(is);
        const std::int32_t roomId = VCTools::readInt(is);
        if (userId == uid) rooms->Safe_MoveMeToRoomId(roomId);
    });
}

}  // namespace veltrin
