#pragma once

#include <QPointer>

#include <string>
#include <vector>

#include "classroom/breakout/BreakoutRoomsWindowController.h"
#include "session/features/BreakoutEntryPoints.h"
#include "wire/Records.h"

class QWidget;

namespace veltrin {

class BreakoutRoomsWindowController;
class SessionContext;

// What the breakout rooms need of the rest of the classroom when the own user is moved.
class BreakoutHost {
public:
    virtual ~BreakoutHost() = default;
    // Stops the own screen capture, if any, and leaves the audio channel (releasing the speaking
    // channel first while the microphone is active).
    virtual void leaveRoomMedia() = 0;
};

// One room of the breakout rooms window, as the server listed it.
struct BreakoutRoom {
    std::int32_t roomid = 0;
    std::string roomname;
    std::vector<TClientRecord> attendees;
};

// Breakout rooms of one classroom: the room list of the window, moving participants between the
// rooms and moving the own user when told. Main thread only; the reader threads come in through
// BreakoutMarshaller.
class BreakoutFeature final : public BreakoutEntryPoints {
public:
    // More rooms than a main room can have are a broken or hostile list.
    static constexpr std::size_t kMaxRooms = 256;

    BreakoutFeature(SessionContext& context, BreakoutHost& host, QWidget* classroomWindow);
    ~BreakoutFeature() override;

    // The breakout rooms button: opens the window (created once) and asks for the rooms.
    void acBreakoutRooms();
    void acNewBreakout();
    void acReload();
    void acMoveToMainRoom(std::int32_t roomId);

    // Drag and drop of one participant: the drag records the participant, the drop on a room
    // carries the move out (only onto another room).
    void beginDrag(const TClientRecord& participant);
    void cancelDrag();
    bool dropOnRoom(std::int32_t roomId);

    // BreakoutEntryPoints (on the main thread)
    void Safe_ListTempRooms(const std::vector<TRoomHeader>& rooms) override;
    void Safe_ListRoomUsers(int roomId, const std::vector<TClientRecord>& users) override;
    void Safe_MoveMeToRoomId(int roomId) override;

    // ---- for the window and tests
    const std::vector<BreakoutRoom>& breakoutRoomsList() const { return rooms_; }
    BreakoutRoomsWindowController* window() const { return window_; }
    std::int32_t masterRoomId() const;
    std::int32_t movedUserId() const { return movedUserId_; }
    std::int32_t movedFromRoomId() const { return movedFromRoomId_; }
    std::int32_t movedToRoomId() const { return movedToRoomId_; }
    void closeWindow();

private:
    BreakoutRoom* findRoom(std::int32_t roomId);
    void reloadTree();

    SessionContext& context_;
    BreakoutHost& host_;
    QPointer<QWidget> classroomWindow_;
    QPointer<BreakoutRoomsWindowController> window_;
    std::vector<BreakoutRoom> rooms_;
    std::int32_t movedUserId_ = -1;
    std::int32_t movedFromRoomId_ = -1;
    std::int32_t movedToRoomId_ = -1;
    TClientRecord itmMoved_;
};

}  // namespace veltrin
