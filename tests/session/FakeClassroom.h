/*
 * Lets dispatcher tests run decoded commands into one object that implements every feature's
 * entry-point interface. entryPoints() registers this object for each interface, and
 * FakeDispatcher builds a CommandHandler from that set and kAllDecoders. A test feeds commands to
 * HandleInput and then compares calls and the copied arguments with what it expects. users,
 * enabledSettings, followAddresses and otherConnections are set up by the test beforehand to steer
 * lookups and return values.
 */
#pragma once

// A classroom controller for dispatcher tests: every effect is recorded as one line of text
// ("Safe_SetMikeStatus(12, 4)"), so a test states the expected calls as a list; the participant
// list and the settings are kept as plain state so lookups and modifications behave as the real
// controller's would. Queries (Safe_GetUserByID, Safe_GetNoticeSetting) are not recorded: they
// are not effects.

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "session/CommandHandler.h"
#include "session/features/AudioEntryPoints.h"
#include "session/features/BreakoutEntryPoints.h"
#include "session/features/BrowserEntryPoints.h"
#include "session/features/ChatEntryPoints.h"
#include "session/features/LibraryEntryPoints.h"
#include "session/features/ParticipantEntryPoints.h"
#include "session/features/PollEntryPoints.h"
#include "session/features/RecorderEntryPoints.h"
#include "screenshare/codec/SharePicture.h"
#include "session/features/ScreenShareEntryPoints.h"
#include "session/features/SessionEntryPoints.h"
#include "session/features/WhiteboardEntryPoints.h"

namespace veltrin::test {

// One object stands in for every interface, so any decoder's call lands in the same calls list in
// the order it was made.
class FakeClassroom final : public SessionEntryPoints,
                            public AccountEntryPoints,
                            public NoticeEntryPoints,
                            public ViewEntryPoints,
                            public ReplyEntryPoints,
                            public ParticipantEntryPoints,
                            public AudioEntryPoints,
                            public ChatEntryPoints,
                            public PollEntryPoints,
                            public BreakoutEntryPoints,
                            public LibraryEntryPoints,
                            public BrowserEntryPoints,
                            public RecorderEntryPoints,
                            public WhiteboardEntryPoints,
                            public ScreenShareEntryPoints {
public:
    // Every feature's entry points, as a classroom with all features would provide them.
    EntryPointSet entryPoints() {
        // Each interface is provided by this same object, so a test sees a single ordered record
        // across all features.
        EntryPointSet set;
        set.provide<SessionEntryPoints>(this);
        set.provide<AccountEntryPoints>(this);
        set.provide<NoticeEntryPoints>(this);
        set.provide<ViewEntryPoints>(this);
        set.provide<ReplyEntryPoints>(this);
        set.provide<ParticipantEntryPoints>(this);
        set.provide<AudioEntryPoints>(this);
        set.provide<ChatEntryPoints>(this);
        set.provide<PollEntryPoints>(this);
        set.provide<BreakoutEntryPoints>(this);
        set.provide<LibraryEntryPoints>(this);
        set.provide<BrowserEntryPoints>(this);
        set.provide<RecorderEntryPoints>(this);
        set.provide<WhiteboardEntryPoints>(this);
        set.provide<ScreenShareEntryPoints>(this);
        return set;
    }

    // One line per effect, appended by rec in call order; a test compares the whole list or looks
    // up single entries.
    std::vector<std::string> calls;
    // Keyed by UID; filled by addUser or Safe_AddUserItem and read by Safe_GetUserByID and
    // Safe_ModifyUser.
    std::map<int, TUserItem> users;
    // Safe_GetNoticeSetting answers true only for settings in this set; it starts empty, so every
    // setting reads as off.
    std::set<NoticeSetting> enabledSettings;
    // Whether the guided browser follows the addresses it is given (it refuses other schemes).
    bool followAddresses = true;
    // Connections a user has besides the one a leave ends (a rejoin announced before the old leave).
    std::map<int, int> otherConnections;

    // Copies of the bulkier arguments, for tests that look inside them.
    std::vector<TTextMessage> textMessages;
    // Each of these vectors grows by one copy per matching call, in the same order as the related
    // entries in calls.
    std::vector<TBoardSnapshot> boards;
    std::vector<TNewBoard> newBoards;
    std::vector<Bytes> bodies;  // paint-object and screen-frame bodies
    std::vector<TAppShareStruct> shares;
    std::vector<Bytes> pictures;  // the shared screen's RGBA picture at each hand-over
    std::vector<TPingPacket> polls;
    TAccountDataEx accountData;
    std::vector<TClientRecord> roomUsers;

    // Replaces any earlier entry for uid with one that has only UID and FullName set; every other
    // field takes its default value.
    void addUser(int uid, const std::string& fullName) {
        TUserItem item;
        item.UID = uid;
        item.FullName = fullName;
        users[uid] = item;
    }
    void enableAllSettings() {
        // Replaces the set instead of adding to it.
        enabledSettings = {NoticeSetting::ShowNotificationsInChat, NoticeSetting::BeepOnEnter,
                           NoticeSetting::BeepOnExit, NoticeSetting::BeepOnMessages,
                           NoticeSetting::BeepOnMotions};
    }

    // ---- session
    void Safe_JoinedVirtualRoom(std::int32_t roomId, const TRoomHeader& header,
                                const TClientRecord& record) override {
        rec("Safe_JoinedVirtualRoom", roomId, header.ID, quoted(header.Name), record.UID);
    }
    void Safe_JoinedVirtualRoomDenied(int result) override { rec("Safe_JoinedVirtualRoomDenied", result); }
    void Safe_Disconnect(const std::string& message) override { rec("Safe_Disconnect", quoted(message)); }
    void Safe_ProcessTokenError(int result) override { rec("Safe_ProcessTokenError", result); }
    void Safe_SetHostAccountType(int type) override { rec("Safe_SetHostAccountType", type); }
    void Safe_SetHostAccountInt(int value) override { rec("Safe_SetHostAccountInt", value); }
    void Safe_SetAccountDataEx(const TAccountDataEx& data) override {
        // The whole record is kept for inspection, while the line records only the CID and company
        // name.
        accountData = data;
        rec("Safe_SetAccountDataEx", data.CID, quoted(data.CompanyName));
    }
    void Safe_SetMikesCount(int count) override { rec("Safe_SetMikesCount", count); }
    bool Safe_GetNoticeSetting(NoticeSetting setting) override { return enabledSettings.count(setting) != 0; }
    void Safe_SetView(int view) override { rec("Safe_SetView", view); }
    void Safe_BlinkView(BlinkTarget target) override { rec("Safe_BlinkView", blinkName(target)); }
    void Safe_DisplayToast(const std::string& text, double seconds) override {
        rec("Safe_DisplayToast", quoted(text), seconds);
    }
    void Safe_PlaySound(const std::string& name) override { rec("Safe_PlaySound", quoted(name)); }
    bool Safe_NavigateToUrl(const std::string& url, int userId) override {
        rec("Safe_NavigateToUrl", quoted(url), userId);
        // The test's choice of answer is what the caller sees, after the call has been logged.
        return followAddresses;
    }
    void Safe_NotifyRecorder(int commandId, int result) override {
        rec("Safe_NotifyRecorder", commandId, result);
    }
    void send_ContentDoneToUid(int uid) override { rec("send_ContentDoneToUid", uid); }
    void send_LoadBreakoutRooms() override { rec("send_LoadBreakoutRooms"); }
    void send_ListUsersOfRoomId(int roomId) override { rec("send_ListUsersOfRoomId", roomId); }

    // ---- participants
    std::optional<TUserItem> Safe_GetUserByID(int uid) override {
        const auto it = users.find(uid);
        if (it == users.end()) return std::nullopt;
        return it->second;
    }
    bool Safe_ModifyUser(int uid, const std::function<void(TUserItem&)>& change) override {
        // Recorded even when the uid is unknown; in that case change is never called and false is
        // returned.
        rec("Safe_ModifyUser", uid);
        const auto it = users.find(uid);
        if (it == users.end()) return false;
        change(it->second);
        return true;
    }
    void Safe_AddUserItem(const TUserItem& item) override {
        // A duplicate UID overwrites the earlier item.
        users[item.UID] = item;
        rec("Safe_AddUserItem", item.UID);
    }
    void Safe_RemoveUserItem(int uid) override {
        // A user with another connection still open stays, as the real list keeps them.
        if (otherConnections[uid] > 0)
            --otherConnections[uid];
        else
            users.erase(uid);
        // Recorded after the list changes, whichever branch was taken.
        rec("Safe_RemoveUserItem", uid);
    }
    void Safe_UpdateUserListView(bool resort) override { rec("Safe_UpdateUserListView", resort); }
    void Safe_UpdateMyControls() override { rec("Safe_UpdateMyControls"); }
    void Safe_SetVoiceAllowed(bool allowed) override { rec("Safe_SetVoiceAllowed", allowed); }
    void Safe_SetBoardAllowed(bool allowed) override { rec("Safe_SetBoardAllowed", allowed); }
    void Safe_SetVideoAllowed(bool allowed) override { rec("Safe_SetVideoAllowed", allowed); }
    void Safe_SetMikeStatus(int uid, int status) override { rec("Safe_SetMikeStatus", uid, status); }
    void Safe_UpdateAudioStatusOfUser(int uid, int status) override {
        rec("Safe_UpdateAudioStatusOfUser", uid, status);
    }
    void Safe_UpdateBoardStatusOfUser(int uid, bool allowed) override {
        rec("Safe_UpdateBoardStatusOfUser", uid, allowed);
    }
    void Safe_UpdateMotionStatus(int uid, int motion) override {
        rec("Safe_UpdateMotionStatus", uid, motion);
    }
    void Safe_UpdateMotionStatusDecFirst(int uid, int motion, bool decFirst) override {
        rec("Safe_UpdateMotionStatusDecFirst", uid, motion, decFirst);
    }
    void Safe_ClearMotions() override { rec("Safe_ClearMotions"); }
    void Safe_SetGreenTickToUser(int uid) override { rec("Safe_SetGreenTickToUser", uid); }
    void Safe_SetOnlineStatusToUser(int uid, int status) override {
        rec("Safe_SetOnlineStatusToUser", uid, status);
    }
    void Safe_ToggleModeratorStatusOfUser(int uid, int userType) override {
        rec("Safe_ToggleModeratorStatusOfUser", uid, userType);
    }
    void Safe_UpdateVideoStatus(int uid, bool isOn) override { rec("Safe_UpdateVideoStatus", uid, isOn); }
    void Safe_Kick(const std::string& reason) override { rec("Safe_Kick", quoted(reason)); }
    void Safe_StartMic() override { rec("Safe_StartMic"); }
    void Safe_StopMic() override { rec("Safe_StopMic"); }

    // ---- chat and polls
    void Safe_UpdateTextView(const TTextMessage& message) override {
        textMessages.push_back(message);
        rec("Safe_UpdateTextView", message.FromUID, quoted(message.NameToUse), quoted(message.Text));
    }
    void Safe_AddNotificationMessage(const std::string& text) override {
        rec("Safe_AddNotificationMessage", quoted(text));
    }
    void Safe_AddErrorMessage(const std::string& text) override { rec("Safe_AddErrorMessage", quoted(text)); }
    void Safe_SetChatStatus(int status) override { rec("Safe_SetChatStatus", status); }
    void Safe_SetNotesStatus(int status) override { rec("Safe_SetNotesStatus", status); }
    void Safe_ClearTextChatLog() override { rec("Safe_ClearTextChatLog"); }
    void Safe_RunPoll(const TPingPacket& packet) override {
        polls.push_back(packet);
        rec("Safe_RunPoll", packet.FromID, quoted(packet.Text));
    }
    void Safe_ShowPollResultFromUser(int uid, int answer) override {
        rec("Safe_ShowPollResultFromUser", uid, answer);
    }

    // ---- breakout rooms
    void Safe_ListTempRooms(const std::vector<TRoomHeader>& rooms) override {
        std::vector<int> ids;
        // Only the room IDs are recorded, as a bracketed list built by list.
        for (const auto& r : rooms) ids.push_back(r.ID);
        rec("Safe_ListTempRooms", list(ids));
    }
    void Safe_ListRoomUsers(int roomId, const std::vector<TClientRecord>& records) override {
        // The full records are kept in roomUsers; the line carries only their UIDs.
        roomUsers = records;
        std::vector<int> ids;
        for (const auto& r : records) ids.push_back(r.UID);
        rec("Safe_ListRoomUsers", roomId, list(ids));
    }
    void Safe_MoveMeToRoomId(int roomId) override { rec("Safe_MoveMeToRoomId", roomId); }
    void Safe_BreakoutRoomsStatus(bool allowed) override { rec("Safe_BreakoutRoomsStatus", allowed); }

    // ---- library
    void Safe_LoadSharedDocs(const std::vector<TFileInfo>& files) override {
        rec("Safe_LoadSharedDocs", list(names(files)));
    }
    void Safe_LoadInternetLinks(const std::vector<TFileInfo>& links) override {
        rec("Safe_LoadInternetLinks", list(names(links)));
    }
    void Safe_LoadPresentations(const std::vector<TFileInfo1>& presentations) override {
        rec("Safe_LoadPresentations", list(names(presentations)));
    }
    void Safe_DisplayDocOpenRequest(const std::string& fileName, int userId,
                                    const std::string& details) override {
        rec("Safe_DisplayDocOpenRequest", quoted(fileName), userId, quoted(details));
    }

    // ---- whiteboards
    void Safe_SwitchToBoard(int boardIndex) override { rec("Safe_SwitchToBoard", boardIndex); }
    void Safe_DeleteBoardFromList(int boardIndex) override { rec("Safe_DeleteBoardFromList", boardIndex); }
    void Safe_LoadServerBoard(const TBoardSnapshot& board) override {
        boards.push_back(board);
        // The line records the object count, not the objects; the board itself is copied into
        // boards.
        rec("Safe_LoadServerBoard", board.Index, quoted(board.Title), board.Objects.size());
    }
    void Safe_LoadSingleBoard(const TBoardSnapshot& board) override {
        boards.push_back(board);
        rec("Safe_LoadSingleBoard", board.Index, quoted(board.Title), board.Objects.size());
    }
    void Safe_CreateXBoard(const TNewBoard& board, int fromUid) override {
        newBoards.push_back(board);
        rec("Safe_CreateXBoard", board.Index, quoted(board.Title), fromUid);
    }
    void Safe_PaintXObject(const TPaintObjectHeader& h, const Bytes& body) override {
        // The body is copied whole, while the line gives only its size.
        bodies.push_back(body);
        rec("Safe_PaintXObject", h.UserId, h.UpdateType, h.BoardIndex, h.LocalIndex, body.size());
    }
    void Safe_ItemReordered(int boardIndex, int localIndex, int position, int ownerUid) override {
        rec("Safe_ItemReordered", boardIndex, localIndex, position, ownerUid);
    }
    void Safe_SetBoardRotation(int boardIndex, int imageType) override {
        rec("Safe_SetBoardRotation", boardIndex, imageType);
    }
    void Safe_ClearWhiteboard(int boardIndex, int clearType) override {
        rec("Safe_ClearWhiteboard", boardIndex, clearType);
    }
    void Safe_Pointer(int boardIndex, int x, int y, bool show, int pointerIndex) override {
        rec("Safe_Pointer", boardIndex, x, y, show, pointerIndex);
    }

    // ---- screen sharing
    void Safe_AppShareRefused() override { rec("Safe_AppShareRefused"); }
    void Safe_AppShareStarted(const TAppShareStruct& share, int status) override {
        shares.push_back(share);
        rec("Safe_AppShareStarted", share.ShareUserId, status);
    }
    void Safe_StartAppSharing() override { rec("Safe_StartAppSharing"); }
    void Safe_StopAppShare(int sharerUid) override { rec("Safe_StopAppShare", sharerUid); }
    void Safe_SetAppShareFrame(const share::SharePicture& picture) override {
        // A copy of the RGBA bytes is kept per call, and the line gives the picture's width and
        // height.
        pictures.push_back(picture.rgba());
        rec("Safe_SetAppShareFrame", picture.width(), picture.height());
    }
    void Safe_AppShareControl(int uid, int state) override { rec("Safe_AppShareControl", uid, state); }
    void Safe_SetAppShareControl(int state) override { rec("Safe_SetAppShareControl", state); }
    void Safe_AppShareRemoteControlPack(int fromUid, const TAppShareControlPacket& p) override {
        // int{} makes the stream print EventType as a number even if its field type is
        // character-sized.
        rec("Safe_AppShareRemoteControlPack", fromUid, int{p.EventType}, p.Param1);
    }
    void Safe_AppShareForce(int fromUid, int targetUid, int quality, int showFlag, int remoteControl,
                            bool forceStop) override {
        rec("Safe_AppShareForce", fromUid, targetUid, quality, showFlag, remoteControl, forceStop);
    }

private:
    // Inner quote marks are not escaped, so text containing quotes appears in the line as is.
    static std::string quoted(const std::string& s) { return '"' + s + '"'; }
    static std::string blinkName(BlinkTarget t) {
        switch (t) {
            case BlinkTarget::WhiteboardViewButton:
                return "whiteboard";
            case BlinkTarget::WebViewButton:
                return "web";
            case BlinkTarget::SharedScreenViewButton:
                return "screen";
        }
        // Reached only for a value outside the three named enumerators.
        return "?";
    }
    template <class T>
    static std::string list(const std::vector<T>& items) {
        // Produces "[1, 2, 3]" for three items and "[]" for none.
        std::ostringstream out;
        out << '[';
        for (std::size_t i = 0; i < items.size(); ++i) out << (i ? ", " : "") << items[i];
        out << ']';
        return out.str();
    }
    template <class Record>
    static std::vector<std::string> names(const std::vector<Record>& files) {
        std::vector<std::string> out;
        // Works for any record type with a FileName member, which is why both file record types
        // share it.
        for (const auto& f : files) out.push_back(f.FileName);
        return out;
    }
    template <class... Args>
    void rec(const char* name, const Args&... args) {
        std::ostringstream out;
        // boolalpha makes bools print as true or false. For example, rec("Safe_SetVoiceAllowed",
        // true) yields "Safe_SetVoiceAllowed(true)", and a call with no arguments yields
        // "Safe_ClearMotions()".
        out << std::boolalpha << name << '(';
        // The separator is empty before the first argument and becomes ", " after it; maybe_unused
        // covers calls with no arguments, where the fold expands to nothing.
        [[maybe_unused]] const char* sep = "";
        ((out << sep << args, sep = ", "), ...);
        out << ')';
        calls.push_back(out.str());
    }
};

// Passed whole to CommandHandler::create, so the dispatcher is built with the decoders of each
// listed feature.
inline constexpr DecoderInstaller kAllDecoders[] = {
    installSessionDecoders, installParticipantDecoders, installChatDecoders,    installPollDecoders,
    installBreakoutDecoders, installLibraryDecoders,   installBrowserDecoders, installRecorderDecoders,
    installWhiteboardDecoders, installScreenShareDecoders,
};

// The dispatcher with every feature's decoders, calling into a fake classroom.
class FakeDispatcher {
public:
    // entryPoints_ is declared before handler_, so it is built first and the handler is created
    // from a set that already holds every interface.
    FakeDispatcher(FakeClassroom& classroom, int uid, int rid)
        : entryPoints_(classroom.entryPoints()), handler_(CommandHandler::create(uid, rid, entryPoints_, kAllDecoders)) {}
    void HandleInput(const TCommand& command, std::span<const std::uint8_t> payload) {
        // Forwards unchanged, so whatever the handler decodes turns up as lines in the classroom's
        // calls.
        handler_->HandleInput(command, payload);
    }

private:
    EntryPointSet entryPoints_;
    std::unique_ptr<CommandHandler> handler_;
};

}  // namespace veltrin::test
