#pragma once

// Brings the breakout room lists and the own move from the reader threads to the breakout rooms.

#include "classroom/MainThreadGate.h"
#include "session/features/BreakoutEntryPoints.h"

namespace veltrin {

class BreakoutMarshaller final : public Marshalled<BreakoutEntryPoints> {
public:
    using Marshalled::Marshalled;
    void Safe_ListTempRooms(const std::vector<TRoomHeader>& rooms) override {
        wait([&](BreakoutEntryPoints& t) { t.Safe_ListTempRooms(rooms); });
    }
    void Safe_ListRoomUsers(int roomId, const std::vector<TClientRecord>& users) override {
        wait([&](BreakoutEntryPoints& t) { t.Safe_ListRoomUsers(roomId, users); });
    }
    void Safe_MoveMeToRoomId(int roomId) override {
        wait([&](BreakoutEntryPoints& t) { t.Safe_MoveMeToRoomId(roomId); });
    }
};

}  // namespace veltrin
