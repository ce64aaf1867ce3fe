#pragma once

// The entry points of the session itself: its lifecycle (the controller), the account facts, the
// notices every feature gives, the classroom's views and the answers sent straight back.
//
// Threads, for every entry-point interface of the features. Decoders run on a reader thread (the
// main connection's, or the recording player's). Only the main thread touches session state, so
// every entry point says how it gets there; the classroom's marshallers implement the forms, the
// headers state the contract:
//
//   [wait]  posted to the main thread; the caller blocks until it has run (it runs inline when
//           already called on the main thread, so it can never deadlock on itself). Arguments are
//           only borrowed for the call.
//   [post]  queued to the main thread; the caller goes on at once. Implementations copy their
//           arguments. Posted work still runs in the order it was queued, before and after the
//           [wait] calls of the same thread.
//   [any]   runs on the calling thread and is safe from any thread.
//
// Calls marked "(state)" stand for reading or changing session or settings state, which the reader
// thread must never touch itself: they are marshalled like the rest so that state has one owner.
//
// Modal boxes may be shown inside [wait] calls; the reader thread then simply stops reading until
// the user has answered. The flip side: the main thread must never block until a reader thread has
// ended (joining it, say) while that thread may be waiting inside one of these calls.

#include <cstdint>
#include <string>

#include "session/DecoderRegistry.h"
#include "wire/Records.h"

namespace veltrin {

// Controls the decoders make blink to draw the user's attention.
enum class BlinkTarget { WhiteboardViewButton, WebViewButton, SharedScreenViewButton };

// Boolean settings that shape the notices the decoders give.
enum class NoticeSetting {
    ShowNotificationsInChat,  // "ShowNotificationsInChat": enter and leave lines in the chat log
    BeepOnEnter,              // "BeepOnEnter"
    BeepOnExit,               // "BeepOnExit"
    BeepOnMessages,           // "BeepOnMessages"
    BeepOnMotions,            // "BeepOnMotions"
};

// ---- the session's lifecycle: the controller
class SessionEntryPoints {
public:
    virtual ~SessionEntryPoints() = default;

    // [post] The join was accepted: the room id replaces RoomID, header and record replace the
    // stored ones, the room's MikesCount becomes defMikesCount, MasterRoomId becomes the room's ID
    // when above 999; then the joined-room sequence runs.
    virtual void Safe_JoinedVirtualRoom(std::int32_t roomId, const TRoomHeader& roomHeader,
                                        const TClientRecord& clientRecord) = 0;
    // [post] The join was refused with this Result; MasterRoomId is reset to 0.
    virtual void Safe_JoinedVirtualRoomDenied(int result) = 0;
    // [wait] The server ends the session with a message shown to the user.
    virtual void Safe_Disconnect(const std::string& message) = 0;
    // [wait] The entry token was refused with this Result.
    virtual void Safe_ProcessTokenError(int result) = 0;
    // [post] (state) Removed from the session with the host's reason.
    virtual void Safe_Kick(const std::string& reason) = 0;
};

// ---- what the server says of the account and the room
class AccountEntryPoints {
public:
    virtual ~AccountEntryPoints() = default;

    // [wait] (state) The host account type and its value.
    virtual void Safe_SetHostAccountType(int type) = 0;
    virtual void Safe_SetHostAccountInt(int value) = 0;
    // [wait] (state) Replaces the session's accountDataEx.
    virtual void Safe_SetAccountDataEx(const TAccountDataEx& accountData) = 0;
    // [wait] (state) Both the settings store's defMikesCount and the room header's MikesCount.
    virtual void Safe_SetMikesCount(int count) = 0;
};

// ---- notices: settings that shape them, toasts and sounds
class NoticeEntryPoints {
public:
    virtual ~NoticeEntryPoints() = default;

    // [wait] (state) The current value of a boolean setting.
    virtual bool Safe_GetNoticeSetting(NoticeSetting setting) = 0;
    // [post] A toast, dropped while toasts are suppressed.
    virtual void Safe_DisplayToast(const std::string& text, double seconds) = 0;
    // [post] One of the named system sounds ("sndEnter.aiff", ...).
    virtual void Safe_PlaySound(const std::string& name) = 0;
    // [post] The sound, if the setting is on: asked where the sound plays, so that a reader thread
    // need not wait for the answer.
    virtual void Safe_PlaySoundIfSet(NoticeSetting setting, const std::string& name) {
        if (Safe_GetNoticeSetting(setting)) Safe_PlaySound(name);
    }
};

// ---- the classroom's views
class ViewEntryPoints {
public:
    virtual ~ViewEntryPoints() = default;

    // [wait] Shows view 0 whiteboard, 1 guided web browser, 2 shared screen.
    virtual void Safe_SetView(int view) = 0;
    // [post]
    virtual void Safe_BlinkView(BlinkTarget target) = 0;
};

// ---- answers sent straight back on the main connection
class ReplyEntryPoints {
public:
    virtual ~ReplyEntryPoints() = default;

    // [any] Sent on the main connection only while it exists; never waits for the main thread.
    virtual void send_ContentDoneToUid(int uid) = 0;
    virtual void send_LoadBreakoutRooms() = 0;
    virtual void send_ListUsersOfRoomId(int roomId) = 0;
};

// Join, dual-user disconnect, token, remote ports, account type and data, microphone count and the
// view the room shows.
void installSessionDecoders(DecoderRegistry& registry, const DecoderContext& context);

}  // namespace veltrin
