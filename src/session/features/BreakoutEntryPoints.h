#pragma once

#include <vector>

#include "session/DecoderRegistry.h"
#include "wire/Records.h"

namespace veltrin {

// ---- breakout rooms (threads: see SessionEntryPoints.h)
class BreakoutEntryPoints {
public:
    virtual ~BreakoutEntryPoints() = default;

    // [wait] List block: the rooms in the order received.
    virtual void Safe_ListTempRooms(const std::vector<TRoomHeader>& rooms) = 0;
    // [wait] List block: the participants of one room.
    virtual void Safe_ListRoomUsers(int roomId, const std::vector<TClientRecord>& users) = 0;
    // [wait]
    virtual void Safe_MoveMeToRoomId(int roomId) = 0;
};

// Room set-up, the room and attendee lists, room changes and moves.
void installBreakoutDecoders(DecoderRegistry& registry, const DecoderContext& context);

}  // namespace veltrin
