/*
 * Encodes the client's commands to the server as frames: a TCommand header carrying the command
 * id, own uid and room id, followed by a payload that a writer lambda appends, with the header's
 * data-size field patched once the payload is known. Each send_ method picks the command id and
 * payload layout and hands a writer to appendCommand; CommandBuffer's appendCommand collects the
 * frames in its own byte buffer. Clock and time-zone values come from an OutgoingEnvironment,
 * which defaults to the system and can be overridden one function at a time. The own full name
 * sits behind a lock because send_URL reads it.
 */
#include "session/OutgoingCommands.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

#include "wire/AppShareRecords.h"
#include "wire/ByteOrder.h"
#include "wire/ClientSystemRecord.h"
#include "wire/CommandIds.h"
#include "wire/FileInfo.h"
#include "wire/PaintObjectHeader.h"
#include "wire/PingPacket.h"
#include "wire/RecorderConfiguration.h"
#include "wire/TCommand.h"
#include "wire/TextMessage.h"
#include "wire/VCTools.h"

namespace veltrin {
namespace {

// Fixed field widths for the kick reason and the breakout room name, passed to writeFixedStringMD.
constexpr int kKickReasonSize = 49;
constexpr int kBreakoutRoomNameSize = 199;
// Image-type code written ahead of the JPEG bytes in send_CreateXBoard.
constexpr std::int32_t kJpegImage = 1;
// Library file types of send_DeleteResource and send_ForceContent.
constexpr std::int32_t kDocumentType = 0;
constexpr std::int32_t kWebLinkType = 2;
constexpr std::int32_t kPresentationType = 4;

// Doubles that come from drawing code may be anything; converting an out-of-range double to an
// integer is undefined, so clamp first.
std::int32_t truncToInt32(double v) {
    // Non-finite input becomes 0, and the clamp keeps the cast in range: 12.9 gives 12, -3.7 gives
    // -3, 1e12 gives 2147483647.
    if (!std::isfinite(v)) return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::trunc(std::clamp(v, lo, hi)));
}

// Scales a 0..1 component to a byte by truncating: 1.0 gives 255 and 0.5 gives 127. Non-finite
// input gives 0, and the wide clamp keeps the int64 cast defined before only the low 8 bits are
// kept.
std::uint8_t colorComponent(double component) {
    if (!std::isfinite(component)) return 0;
    const double scaled = std::trunc(std::clamp(component * 255.0, -1e9, 1e9));
    return static_cast<std::uint8_t>(static_cast<std::int64_t>(scaled) & 0xff);
}

// Four bytes per colour: red, green, blue, then a zero byte.
void writeColorMD(Bytes& md, const BoardColor& color) {
    VCTools::writeByteMD(md, colorComponent(color.red));
    VCTools::writeByteMD(md, colorComponent(color.green));
    VCTools::writeByteMD(md, colorComponent(color.blue));
    VCTools::writeByteMD(md, 0);
}

// Appends raw bytes with no length prefix; callers write any size field themselves.
void writeBytesMD(Bytes& md, std::span<const std::uint8_t> bytes) { md.insert(md.end(), bytes.begin(), bytes.end()); }

// The local zone's offset east of UTC in seconds, taken from localtime_r's tm_gmtoff (for example
// 7200 for UTC+2); 0 when the local time cannot be computed.
long localUtcOffsetSeconds() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr) return 0;
    return local.tm_gmtoff;
}

}  // namespace

// Writes the header, lets the payload writer append its bytes, then patches the header's data size
// with the payload length alone, excluding the TCommand::kSize header bytes: an 8-byte payload
// from appendInts stores 8.
void appendCommandFrame(Bytes& out, std::uint16_t commandId, std::uint32_t uid, std::int32_t rid,
                        const PayloadWriter& payload) {
    const std::size_t start = out.size();
    // If the writer throws, the buffer is cut back to where this frame began, so no half-written
    // frame stays in it, and the exception passes on.
    try {
        VCTools::writeCommandMD(out, TCommand(commandId, uid, rid));
        payload(out);
    } catch (...) {
        out.resize(start);
        throw;
    }
    const std::size_t dataSize = out.size() - start - TCommand::kSize;
    // The size field sits at byte 16 of the frame's header and is stored little-endian.
    byteorder::storeLE32(out.data() + start + 16, static_cast<std::uint32_t>(dataSize));
}

// The defaults are the local zone offset above and the current system time as
// VCTools::convertToDouble turns it into a number.
OutgoingEnvironment OutgoingEnvironment::system() {
    return {&localUtcOffsetSeconds, [] { return VCTools::convertToDouble(std::chrono::system_clock::now()); }};
}

OutgoingCommands::OutgoingCommands() : environment_(OutgoingEnvironment::system()) {}

OutgoingCommands::~OutgoingCommands() = default;

// Any function left empty is filled from the system defaults, so a caller can replace just one of
// the two and neither is ever empty when called.
void OutgoingCommands::setEnvironment(OutgoingEnvironment environment) {
    const OutgoingEnvironment defaults = OutgoingEnvironment::system();
    if (!environment.utcOffsetSeconds) environment.utcOffsetSeconds = defaults.utcOffsetSeconds;
    if (!environment.nowDayCount) environment.nowDayCount = defaults.nowDayCount;
    environment_ = std::move(environment);
}

// Guarded by nameLock_ because send_URL reads the name while composing a frame; ownFullName
// returns a copy under the same lock.
void OutgoingCommands::setOwnFullName(std::string fullName) {
    std::lock_guard lock(nameLock_);
    ownFullName_ = std::move(fullName);
}

std::string OutgoingCommands::ownFullName() const {
    std::lock_guard lock(nameLock_);
    return ownFullName_;
}

// Helpers for the common payloads: none, one int, or two ints in argument order.
void OutgoingCommands::appendEmpty(std::uint16_t commandId) {
    appendCommand(commandId, [](Bytes&) {});
}

void OutgoingCommands::appendInt(std::uint16_t commandId, std::int32_t value) {
    appendCommand(commandId, [&](Bytes& md) { VCTools::writeIntMD(md, value); });
}

void OutgoingCommands::appendInts(std::uint16_t commandId, std::int32_t first, std::int32_t second) {
    appendCommand(commandId, [&](Bytes& md) {
        VCTools::writeIntMD(md, first);
        VCTools::writeIntMD(md, second);
    });
}

// ---- session and participants

void OutgoingCommands::send_SimpleCommand(cmd::Id commandId) { appendEmpty(commandId); }

void OutgoingCommands::send_KeepAlive() { appendEmpty(cmd::KeepAlive); }

void OutgoingCommands::send_JoinVirtualRoom(std::int32_t roomId) { appendInt(cmd::JoinVirtualRoom, roomId); }

void OutgoingCommands::send_Token(const std::string& token) {
    appendCommand(cmd::Token, [&](Bytes& md) { VCTools::writeStringIntSizeMD(md, token); });
}

// Two ints, bytes in then bytes out; ConnectSequence sends 1000 and 2000.
void OutgoingCommands::send_ConnectionSpeedBytesIn(std::int32_t bytesIn, std::int32_t bytesOut) {
    appendInts(cmd::ConnectionSpeed, bytesIn, bytesOut);
}

void OutgoingCommands::send_TimeZone() {
    // Minutes west of UTC: the offset with its sign inverted, the fraction dropped.
    const long minutes = environment_.utcOffsetSeconds() / -60;
    // Integer division truncates toward zero: 7200 (UTC+2) gives -120, -18000 (UTC-5) gives 300,
    // and 19800 (UTC+5:30) gives -330.
    appendInt(cmd::TimeZone, static_cast<std::int32_t>(minutes));
}

void OutgoingCommands::send_NeedRemotePorts() { appendEmpty(cmd::NeedRemotePorts); }

void OutgoingCommands::send_ClientSystemRecord() {
    // A fresh record: the operating system's version number and nothing else.
    const TClientSystemRecord record;
    appendCommand(cmd::ClientSystemRecord, [&](Bytes& md) { record.writeToMD(md); });
}

// The status goes out as a single byte.
void OutgoingCommands::send_OnlineStatus(std::uint8_t status) {
    appendCommand(cmd::OnlineStatus, [&](Bytes& md) { VCTools::writeByteMD(md, status); });
}

void OutgoingCommands::send_Motion(std::int32_t motion) { appendInt(cmd::Motion, motion); }

void OutgoingCommands::send_ForceUserMotion(std::int32_t userId, std::int32_t state) {
    appendInts(cmd::ForceUserMotion, userId, state);
}

void OutgoingCommands::send_SetModeratorStatusOfUser(std::int32_t userId, std::int32_t status) {
    appendInts(cmd::ModeratorStatus, userId, status);
}

void OutgoingCommands::send_SetMicPermissionToUser(std::int32_t userId, bool allow) {
    // One command id grants and another revokes; each carries only the user id.
    appendInt(allow ? cmd::AllowMic : cmd::DenyMic, userId);
}

void OutgoingCommands::send_SetBoardPermissionToUser(std::int32_t userId, bool allow) {
    appendInt(allow ? cmd::AllowBoard : cmd::DenyBoard, userId);
}

void OutgoingCommands::send_KickUser(std::int32_t userId, const std::string& reason) {
    appendCommand(cmd::Kick, [&](Bytes& md) {
        VCTools::writeIntMD(md, userId);
        // The reason goes into a field of kKickReasonSize bytes after the user id.
        VCTools::writeFixedStringMD(md, reason, kKickReasonSize);
    });
}

void OutgoingCommands::send_SetNumberOfMikes(std::int32_t count) { appendInt(cmd::MikesCount, count); }

void OutgoingCommands::send_TypingNotification(std::int32_t state) {
    appendInt(cmd::TypingNotification, state);
}

// This, send_LoadBreakoutRooms and send_ListUsersOfRoomId are also called from the reader thread
// through ConnectionReplies.
void OutgoingCommands::send_ContentDoneToUid(std::int32_t userId) { appendInt(cmd::ContentDone, userId); }

void OutgoingCommands::send_SetCurrentView(std::int32_t view) { appendInt(cmd::SetCurrentView, view); }

// ---- chat, notes and polls

void OutgoingCommands::send_TextMessage(const std::string& text, std::int32_t toUid, std::int32_t msgType) {
    TTextMessage message;
    message.FromUID = uid();
    message.ToUID = toUid;
    // Only the low 16 bits of the room id are kept: 70000 becomes 4464.
    message.RoomID = rid() & 0xffff;
    message.MessageType = msgType;
    // Every message text is sent with a CR LF appended.
    message.Text = text + "\r\n";
    // Message type 1 travels under its own command id; every other type uses the general text
    // command.
    appendCommand(msgType == 1 ? cmd::TextMessageType1 : cmd::TextMessage,
                  [&](Bytes& md) { message.writeToMD(md); });
}

void OutgoingCommands::send_SetChatPermissions(std::int32_t value) { appendInt(cmd::SetChatStatus, value); }

void OutgoingCommands::send_SetNotesPermissions(std::int32_t value) { appendInt(cmd::SetNotesStatus, value); }

void OutgoingCommands::send_PingPacket(const TPingPacket& packet) {
    // Runs clearContentMarks before the poll frame is appended.
    clearContentMarks();
    appendCommand(cmd::PingPacket, [&](Bytes& md) { packet.writeToMD(md); });
}

void OutgoingCommands::send_PollResultToUserId(std::int32_t userId, std::int32_t selection) {
    appendInts(cmd::PollResult, userId, selection);
}

// ---- breakout rooms

void OutgoingCommands::send_LoadBreakoutRooms() { appendEmpty(cmd::LoadBreakoutRooms); }

void OutgoingCommands::send_ListUsersOfRoomId(std::int32_t roomId) {
    appendInt(cmd::ListUsersOfRoom, roomId);
}

void OutgoingCommands::send_CreateBreakoutRoom(const std::string& roomName) {
    // The name is written into a fixed field of kBreakoutRoomNameSize bytes.
    appendCommand(cmd::CreateBreakoutRoom,
                  [&](Bytes& md) { VCTools::writeFixedStringMD(md, roomName, kBreakoutRoomNameSize); });
}

void OutgoingCommands::send_PlaceUserId(std::int32_t userId, std::int32_t roomId) {
    appendInts(cmd::PlaceUserInRoom, userId, roomId);
}

// ---- recorder

void OutgoingCommands::send_StartRecorder(const std::string& recorderName) {
    // Only the recorder name is set; every other configuration field keeps its default.
    TRecorderConfiguration configuration;
    configuration.RecorderName = recorderName;
    appendCommand(cmd::StartRecorder, [&](Bytes& md) { configuration.writeToMD(md); });
}

void OutgoingCommands::send_StopRecorder() { appendEmpty(cmd::StopRecorder); }

void OutgoingCommands::send_PauseRecorder() { appendEmpty(cmd::PauseRecorder); }

// ---- resource library and shared content

void OutgoingCommands::send_LoadPresentationsWithTag(const std::string& tag, std::int32_t reserved) {
    // The reserved int goes first, then the tag as written by writeStringIntSizeMD.
    appendCommand(cmd::LoadPresentations, [&](Bytes& md) {
        VCTools::writeIntMD(md, reserved);
        VCTools::writeStringIntSizeMD(md, tag);
    });
}

void OutgoingCommands::send_LoadSharedDocs() { appendEmpty(cmd::LoadSharedDocs); }

void OutgoingCommands::send_LoadInternetLinks() { appendEmpty(cmd::LoadInternetLinks); }

// Records the link as its own file name, original name and first comment, with file type "WWW" and
// the environment's current time as the upload date.
void OutgoingCommands::send_UploadInternetLink(const std::string& link, const std::string& uploadUser) {
    TFileInfo file;
    file.FileName = link;
    file.OriginalName = link;
    file.FileType = "WWW";
    file.Comment1 = link;
    file.UploadUser = uploadUser;
    file.UploadDateTime = environment_.nowDayCount();
    appendCommand(cmd::UploadInternetLink, [&](Bytes& md) { file.writeToMD(md); });
}

// Only the document, web-link and presentation types (0, 2, 4) have a delete command; any other
// type sends nothing.
void OutgoingCommands::send_DeleteResource(const TFileInfo& file, std::int32_t type) {
    std::uint16_t commandId = 0;
    switch (type) {
        case kDocumentType: commandId = cmd::DeleteResourceType0; break;
        case kWebLinkType: commandId = cmd::DeleteResourceType2; break;
        case kPresentationType: commandId = cmd::DeleteResourceType4; break;
        default: return;
    }
    appendCommand(commandId, [&](Bytes& md) { file.writeToMD(md); });
}

void OutgoingCommands::send_ForceContent(const TFileInfo& file, std::int32_t type) {
    // The marks are cleared before the frame is appended, also when this is reached through
    // send_URL. Type 2 is sent as InetLinkOpen, and any other type as ForceDocDownload.
    clearContentMarks();
    appendCommand(type == kWebLinkType ? cmd::InetLinkOpen : cmd::ForceDocDownload,
                  [&](Bytes& md) { file.writeToMD(md); });
}

// Wraps the URL as a web-link file record that names the own full name as uploader, then forces it
// like library content, which also clears the content marks.
void OutgoingCommands::send_URL(const std::string& url) {
    TFileInfo file;
    file.FileName = url;
    file.OriginalName = url;
    file.FileType = "WWW";
    file.UploadUser = ownFullName();
    send_ForceContent(file, kWebLinkType);
}

// ---- whiteboards

void OutgoingCommands::send_GetBoardView() { appendInt(cmd::GetBoardView, 0); }

void OutgoingCommands::send_LoadServerBoards(bool value) {
    appendCommand(cmd::LoadServerBoards, [&](Bytes& md) { VCTools::writeBooleanMD(md, value); });
}

void OutgoingCommands::send_LoadSingleBoard(std::int32_t boardIndex) {
    appendInt(cmd::LoadSingleBoard, boardIndex);
}

void OutgoingCommands::send_SetActiveBoard(std::int32_t boardIndex) {
    appendInt(cmd::SetActiveBoard, boardIndex);
}

void OutgoingCommands::send_RotateWhiteboard(std::int32_t boardIndex, std::int32_t rotationIndex) {
    appendInts(cmd::RotateWhiteboard, boardIndex, rotationIndex);
}

void OutgoingCommands::send_ClearWhiteboard(std::int32_t boardIndex, std::int32_t clearType) {
    appendInts(cmd::ClearWhiteboard, boardIndex, clearType);
}

void OutgoingCommands::send_CreateXBoard(const std::string& title, std::int32_t width, std::int32_t height,
                                         const BoardColor& color, bool markupVisible,
                                         std::span<const std::uint8_t> jpegImage) {
    // The marks are cleared even when a zero width or height then stops the board from being sent.
    clearContentMarks();
    if (width == 0 || height == 0) return;
    const std::int32_t ownUid = uid();
    appendCommand(cmd::CreateXBoard, [&](Bytes& md) {
        // Index, presentation id and slide number: the server assigns them.
        VCTools::writeIntMD(md, 0);
        VCTools::writeIntMD(md, 0);
        VCTools::writeIntMD(md, 0);
        VCTools::writeIntMD(md, width);
        VCTools::writeIntMD(md, height);
        writeColorMD(md, color);
        VCTools::writeBooleanMD(md, markupVisible);
        VCTools::writeUTF16LEIntStringMD(md, title);
        VCTools::writeIntMD(md, ownUid);
        // A flag tells whether an image follows. When it is set, the image type, the byte count
        // and the JPEG bytes come next; otherwise the payload ends here.
        VCTools::writeBooleanMD(md, !jpegImage.empty());
        if (!jpegImage.empty()) {
            VCTools::writeIntMD(md, kJpegImage);
            VCTools::writeIntMD(md, static_cast<std::int32_t>(jpegImage.size()));
            writeBytesMD(md, jpegImage);
        }
    });
}

void OutgoingCommands::send_UpdateObject(const PaintObjectRef& object, std::int32_t updateType,
                                         std::span<const std::uint8_t> body) {
    // A deleted object is sent with ObjectSize 0 and no body, whatever body the caller passes.
    const bool withBody = updateType != TPaintObjectHeader::kDeletedObject;
    TPaintObjectHeader header;
    header.UserId = object.userId;
    header.UpdateType = updateType;
    header.BoardIndex = object.boardIndex;
    header.LocalIndex = object.localIndex;
    header.isImage = object.isImage;
    header.ObjectSize = withBody ? static_cast<std::int32_t>(body.size()) : 0;
    appendCommand(cmd::PaintXObject, [&](Bytes& md) {
        header.writeToMD(md);
        if (withBody) writeBytesMD(md, body);
    });
}

void OutgoingCommands::send_RemoveWhiteboard(std::int32_t boardIndex, std::int32_t switchTo) {
    appendInts(cmd::RemoveWhiteboard, boardIndex, switchTo);
}

// Coordinates are truncated to whole int32 values by truncToInt32. The wire order is board, x, y,
// visible, then pointer index, unlike the parameter order.
void OutgoingCommands::send_Pointer(std::int32_t pointerIndex, double x, double y, std::int32_t boardIndex,
                                    bool visible) {
    appendCommand(cmd::Pointer, [&](Bytes& md) {
        VCTools::writeIntMD(md, boardIndex);
        VCTools::writeIntMD(md, truncToInt32(x));
        VCTools::writeIntMD(md, truncToInt32(y));
        VCTools::writeBooleanMD(md, visible);
        VCTools::writeIntMD(md, pointerIndex);
    });
}

// The wire order is board, object, position, user, not the parameter order.
void OutgoingCommands::send_ReorderObjectId(std::int32_t objectId, std::int32_t userId, std::int32_t boardId,
                                            std::int32_t position) {
    appendCommand(cmd::ReorderObject, [&](Bytes& md) {
        VCTools::writeIntMD(md, boardId);
        VCTools::writeIntMD(md, objectId);
        VCTools::writeIntMD(md, position);
        VCTools::writeIntMD(md, userId);
    });
}

// The wire order is board, presentation id, slide number, then the server and display names as
// int-size strings.
void OutgoingCommands::send_LaunchSlideX(std::int32_t boardIndex, const std::string& serverName,
                                         const std::string& displayName, std::int32_t presentationId,
                                         std::int32_t slideNo) {
    appendCommand(cmd::LaunchSlideX, [&](Bytes& md) {
        VCTools::writeIntMD(md, boardIndex);
        VCTools::writeIntMD(md, presentationId);
        VCTools::writeIntMD(md, slideNo);
        VCTools::writeStringIntSizeMD(md, serverName);
        VCTools::writeStringIntSizeMD(md, displayName);
    });
}

// ---- screen sharing

void OutgoingCommands::send_AppShareStart(const TAppShareStruct& share) {
    appendCommand(cmd::AppShareStart, [&](Bytes& md) { share.writeToMD(md); });
}

void OutgoingCommands::send_AppShareStop() { appendEmpty(cmd::AppShareStop); }

void OutgoingCommands::send_AppShareFrame(const TAppShareFrame& frame, std::span<const std::uint8_t> body) {
    // A header whose FrameSize disagreed with the body would desynchronise every viewer's decoder.
    TAppShareFrame header = frame;
    header.FrameSize = static_cast<std::int32_t>(body.size());
    appendCommand(cmd::AppShareFrame, [&](Bytes& md) {
        header.writeToMD(md);
        writeBytesMD(md, body);
    });
}

void OutgoingCommands::send_AppShareControlPacket(const TAppShareControlPacket& packet) {
    appendCommand(cmd::AppShareControlPacket, [&](Bytes& md) { packet.writeToMD(md); });
}

void OutgoingCommands::send_SetAppShareControlToUser(std::int32_t userId, std::int32_t state) {
    appendInts(cmd::AppShareControl, userId, state);
}

// The wire order differs from the parameters: user, quality, showVeltrin, remoteControl, then the
// force-stop flag.
void OutgoingCommands::send_RequestRemoteScreenSharing(std::int32_t userId, std::int32_t remoteControl,
                                                       std::int32_t quality, std::int32_t showVeltrin,
                                                       bool forceStop) {
    appendCommand(cmd::AppShareForce, [&](Bytes& md) {
        VCTools::writeIntMD(md, userId);
        VCTools::writeIntMD(md, quality);
        VCTools::writeIntMD(md, showVeltrin);
        VCTools::writeIntMD(md, remoteControl);
        VCTools::writeBooleanMD(md, forceStop);
    });
}

// ---- CommandBuffer

void CommandBuffer::appendCommand(std::uint16_t commandId, const PayloadWriter& payload) {
    // Appends the frame to this buffer's own bytes, stamped with the uid and room id it holds; the
    // uid is reinterpreted as unsigned for the header.
    appendCommandFrame(data_, commandId, static_cast<std::uint32_t>(uid_), rid_, payload);
}

}  // namespace veltrin
