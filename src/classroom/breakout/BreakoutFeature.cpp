/*
 * Keeps the breakout rooms window and a local list of rooms with their attendees. Opening the
 * window, or reloading, asks the server for the rooms. Its answer, Safe_ListTempRooms, rebuilds
 * the list up to kMaxRooms rooms and asks for the users of each room, and each Safe_ListRoomUsers
 * answer fills one room. Both answers are ignored while no window is open. Moving people goes
 * beginDrag, then dropOnRoom or cancelDrag: a successful drop sends the placement and moves the
 * person in the local list at once. Each request to the server is sent only while a live
 * connection exists.
 */
#include "classroom/breakout/BreakoutFeature.h"

#include <algorithm>

#include "classroom/SessionContext.h"
#include "classroom/breakout/BreakoutRoomsWindowController.h"
#include "session/OutgoingCommands.h"
#include "wire/Log.h"

namespace veltrin {

BreakoutFeature::BreakoutFeature(SessionContext& context, BreakoutHost& host, QWidget* classroomWindow)
    : context_(context), host_(host), classroomWindow_(classroomWindow) {}

BreakoutFeature::~BreakoutFeature() { closeWindow(); }

std::int32_t BreakoutFeature::masterRoomId() const { return context_.masterRoomId(); }

void BreakoutFeature::closeWindow() {
    if (window_) window_->close();
}

void BreakoutFeature::acBreakoutRooms() {
    if (!window_) {
        // The window hangs off the classroom's top-level window, or has no parent without one. It
        // is created once and shown again afterwards.
        window_ = new BreakoutRoomsWindowController(*this, classroomWindow_ ? classroomWindow_->window() : nullptr);
        window_->centreOverClassroom();
    }
    window_->show();
    window_->raise();
    // Each opening reloads the room list, also when the window was already open.
    if (OutgoingCommands* c = context_.liveConnection()) c->send_LoadBreakoutRooms();
}

void BreakoutFeature::acNewBreakout() {
    if (OutgoingCommands* c = context_.liveConnection()) c->send_CreateBreakoutRoom(std::string());
}

void BreakoutFeature::acReload() {
    if (OutgoingCommands* c = context_.liveConnection()) c->send_LoadBreakoutRooms();
}

BreakoutRoom* BreakoutFeature::findRoom(std::int32_t roomId) {
    const auto it = std::find_if(rooms_.begin(), rooms_.end(), [roomId](const BreakoutRoom& r) { return r.roomid == roomId; });
    return it == rooms_.end() ? nullptr : &*it;
}

void BreakoutFeature::reloadTree() {
    if (window_) window_->reloadTree();
}

void BreakoutFeature::Safe_ListTempRooms(const std::vector<TRoomHeader>& rooms) {
    if (!window_) return;
    // The list is replaced as a whole. Attendees come back room by room through
    // Safe_ListRoomUsers.
    rooms_.clear();
    if (rooms.size() > kMaxRooms) logf("breakout room list of %zu rooms cut to %zu", rooms.size(), kMaxRooms);
    OutgoingCommands* c = context_.liveConnection();
    for (std::size_t i = 0; i < rooms.size() && i < kMaxRooms; ++i) {
        rooms_.push_back(BreakoutRoom{rooms[i].ID, rooms[i].Name, {}});
        // Users are requested only for the rooms that are kept.
        if (c) c->send_ListUsersOfRoomId(rooms[i].ID);
    }
    reloadTree();
}

void BreakoutFeature::Safe_ListRoomUsers(int roomId, const std::vector<TClientRecord>& users) {
    if (!window_) return;
    // A room not in the list is ignored. A known room's attendees are replaced, not merged.
    if (BreakoutRoom* room = findRoom(roomId)) room->attendees = users;
    reloadTree();
}

void BreakoutFeature::beginDrag(const TClientRecord& participant) {
    movedUserId_ = participant.UID;
    // The participant's RoomIndex is taken as the room the drag starts from.
    movedFromRoomId_ = participant.RoomIndex;
    movedToRoomId_ = -1;
    itmMoved_ = participant;
}

void BreakoutFeature::cancelDrag() {
    // -1 in all three ids means that no drag is under way.
    movedUserId_ = movedFromRoomId_ = movedToRoomId_ = -1;
    itmMoved_ = TClientRecord{};
}

bool BreakoutFeature::dropOnRoom(std::int32_t roomId) {
    // Dropping on the source room fails and leaves the drag as it was.
    if (roomId == movedFromRoomId_) return false;
    movedToRoomId_ = roomId;
    OutgoingCommands* c = context_.liveConnection();
    // Fails when no drag was begun, when there is no live connection, or, on the next line, when
    // the target room is not listed.
    if (movedUserId_ < 0 || movedFromRoomId_ < 0 || movedToRoomId_ < 0 || c == nullptr) return false;
    BreakoutRoom* target = findRoom(movedToRoomId_);
    if (target == nullptr) return false;
    // The local lists change right after the request is sent, before any answer from the server.
    c->send_PlaceUserId(movedUserId_, movedToRoomId_);
    if (BreakoutRoom* source = findRoom(movedFromRoomId_)) {
        const std::int32_t uid = movedUserId_;
        std::erase_if(source->attendees, [uid](const TClientRecord& r) { return r.UID == uid; });
    }
    itmMoved_.RoomIndex = movedToRoomId_;
    target->attendees.push_back(itmMoved_);
    reloadTree();
    // A successful drop ends the drag.
    cancelDrag();
    return true;
}

void BreakoutFeature::acMoveToMainRoom(std::int32_t roomId) {
    OutgoingCommands* c = context_.liveConnection();
    const std::int32_t mainId = masterRoomId();
    BreakoutRoom* room = findRoom(roomId);
    // Nothing happens for the main room itself, an unknown room, or without a live connection.
    if (c == nullptr || room == nullptr || roomId == mainId) return;
    BreakoutRoom* main = findRoom(mainId);
    for (TClientRecord& r : room->attendees) {
        c->send_PlaceUserId(r.UID, mainId);
        r.RoomIndex = mainId;
        // When the main room is not in the list, its people are still sent there but are only
        // removed locally, not added anywhere.
        if (main) main->attendees.push_back(r);
    }
    // Appending to the main room's list leaves the rooms themselves in place: `room` stays valid.
    room->attendees.clear();
    reloadTree();
}

void BreakoutFeature::Safe_MoveMeToRoomId(int roomId) {
    logf("moved to room %d", roomId);
    // The room's media is left before the request to join the new room. Without a live connection,
    // only the media is left.
    host_.leaveRoomMedia();
    if (OutgoingCommands* c = context_.liveConnection()) c->send_JoinVirtualRoom(roomId);
}

}  // namespace veltrin
