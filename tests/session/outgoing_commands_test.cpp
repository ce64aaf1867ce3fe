/*
 * Checks the exact bytes that CommandBuffer writes for each send_ call of OutgoingCommands. A
 * table of cases gives, for each call, the expected command id, the full payload and, where it
 * matters, the data size as a literal. Each case runs on a fresh buffer built with kUid and kRid,
 * a fixed clock and an own full name. splitFrames must then find exactly one frame whose header
 * and payload match the case. Separate tests cover the time-zone sign, the system record, calls
 * that write nothing, the clearing of content marks before new content, several frames in one
 * buffer, and a payload writer that throws and must leave the buffer unchanged.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "connector_test_support.h"
#include "session/OutgoingCommands.h"
#include "wire/AppShareRecords.h"
#include "wire/ClientSystemRecord.h"
#include "wire/CommandIds.h"
#include "wire/FileInfo.h"
#include "wire/PingPacket.h"

namespace veltrin::test {
namespace {

constexpr std::int32_t kUid = 5;
// Only the low 16 bits (300) travel as RoomIndex.
constexpr std::int32_t kRid = 0x1012C;
constexpr std::uint16_t kRoomIndex = 300;
// Returned by the fixture's clock; an uploaded link is expected to carry it as its date.
constexpr double kNow = 45000.75;

struct Case {
    const char* name;
    // Called on the fixture's buffer through the OutgoingCommands interface.
    std::function<void(OutgoingCommands&)> send;
    cmd::Id id;
    Bytes payload;
    int dataSize = -1;  // stated where the expected size is itself a point of the case
};

// Field values mirror sampleFileBytes one for one, so any resource call given this file must
// produce exactly those bytes.
TFileInfo sampleFile() {
    TFileInfo file;
    file.ID = 9;
    file.FileName = "notes.pdf";
    file.OriginalName = "Notes.pdf";
    file.FileSize = 2048;
    file.FileType = ".pdf";
    file.Comment1 = "c";
    file.UploadUser = "Ann";
    file.UploadDateTime = 45000.5;
    file.CustomData = 3;
    return file;
}

// The stated sizes show that each fixed field takes one byte more than its width: 4 + 201 + 201 +
// 4 + 21 + 201 + 129 + 8 + 4 = 773, the size given for DeleteDocument.
Bytes sampleFileBytes() {
    return ByteBuilder()
        .le32(9)
        .fixed("notes.pdf", 200)
        .fixed("Notes.pdf", 200)
        .le32(2048)
        .fixed(".pdf", 20)
        .fixed("c", 200)
        .fixed("Ann", 128)
        .f64(45000.5)
        .le32(3);
}

// A link travels as a file record with id, size and custom data zero and type "WWW"; the address
// fills both name fields.
Bytes webFileBytes(std::string_view address, std::string_view comment, std::string_view user, double date) {
    return ByteBuilder()
        .le32(0)
        .fixed(address, 200)
        .fixed(address, 200)
        .le32(0)
        .fixed("WWW", 20)
        .fixed(comment, 200)
        .fixed(user, 128)
        .f64(date)
        .le32(0);
}

TPingPacket samplePoll() {
    TPingPacket p;
    p.ID = 4;
    p.FromID = 5;
    p.ToID = 0;
    p.PingType = 2;
    p.MustReply = true;
    p.MultipleAnswers = false;
    p.AnswerMask = 0b101;
    p.Text = "Ready?";
    return p;
}

TAppShareStruct sampleShare() {
    TAppShareStruct s;
    s.ShareUserId = 5;
    s.PixFrmt = 6;
    s.SourceWidth = 2880;
    s.SourceHeight = 1800;
    s.TargetWidth = 1600;
    s.TargetHeight = 1000;
    s.ScaleFactorX = 1.8;
    s.ScaleFactorY = 1.8;
    s.CompressionLevel = 9;
    s.PiecesPerLine = 5;
    s.FrameInterval = 250;
    s.ShareUserName = "Ann Lee";
    s.ShareTitle = "My Screen";
    return s;
}

const std::string k60Chars = std::string(30, 'a') + std::string(30, 'b');
const std::string kToken = "5a1c9e37-b2d4-4f86-a3e1-7c9d2b6f8e42";

// frameHeader and click are built here and copied into their lambdas by [=], so each case keeps
// its own copy after this function returns.
std::vector<Case> catalogue() {
    TAppShareFrame frameHeader;
    frameHeader.FrameNo = 3;
    frameHeader.XorFrame = true;
    frameHeader.FrameSize = 999;  // replaced by the body's length
    TAppShareControlPacket click;
    click.EventType = 1;
    click.Param1 = 32770;
    click.Param2 = 65535;
    click.Param3 = 65535;

    // Where a size is given, it follows from the widths. For Token36, 4 + 36 = 40 shows a 4-byte
    // length before the text. For KickLongReason, 4 + (49 + 1) = 54 shows the 60-character reason
    // cut to its first 49 characters. For PresentationsTagBytes, 4 + 4 + 5 = 13 shows the tag's
    // length counts its five UTF-8 bytes, not its three letters.
    return {
        // session and participants
        {"SimpleCommand", [](auto& c) { c.send_SimpleCommand(cmd::GetClientIDs); }, cmd::GetClientIDs, {}},
        {"KeepAlive", [](auto& c) { c.send_KeepAlive(); }, cmd::KeepAlive, {}, 0},
        {"JoinVirtualRoom", [](auto& c) { c.send_JoinVirtualRoom(1234); }, cmd::JoinVirtualRoom,
         ByteBuilder().le32(1234), 4},
        {"Token", [](auto& c) { c.send_Token("abc"); }, cmd::Token, ByteBuilder().intString("abc")},
        {"Token36", [](auto& c) { c.send_Token(kToken); }, cmd::Token, ByteBuilder().intString(kToken), 40},
        {"ConnectionSpeed", [](auto& c) { c.send_ConnectionSpeedBytesIn(1000, 2000); }, cmd::ConnectionSpeed,
         ByteBuilder().le32(1000).le32(2000), 8},
        {"NeedRemotePorts", [](auto& c) { c.send_NeedRemotePorts(); }, cmd::NeedRemotePorts, {}},
        {"OnlineStatus", [](auto& c) { c.send_OnlineStatus(1); }, cmd::OnlineStatus, ByteBuilder().u8(1), 1},
        {"Motion", [](auto& c) { c.send_Motion(8); }, cmd::Motion, ByteBuilder().le32(8)},
        {"ForceUserMotion", [](auto& c) { c.send_ForceUserMotion(12, 16); }, cmd::ForceUserMotion,
         ByteBuilder().le32(12).le32(16)},
        {"SetModeratorStatus", [](auto& c) { c.send_SetModeratorStatusOfUser(12, 1); }, cmd::ModeratorStatus,
         ByteBuilder().le32(12).le32(1)},
        {"MicYes", [](auto& c) { c.send_SetMicPermissionToUser(12, true); }, cmd::AllowMic,
         ByteBuilder().le32(12)},
        {"MicNo", [](auto& c) { c.send_SetMicPermissionToUser(12, false); }, cmd::DenyMic,
         ByteBuilder().le32(12)},
        {"BoardYes", [](auto& c) { c.send_SetBoardPermissionToUser(12, true); }, cmd::AllowBoard,
         ByteBuilder().le32(12)},
        {"BoardNo", [](auto& c) { c.send_SetBoardPermissionToUser(12, false); }, cmd::DenyBoard,
         ByteBuilder().le32(12)},
        {"KickLongReason", [](auto& c) { c.send_KickUser(12, k60Chars); }, cmd::Kick,
         ByteBuilder().le32(12).fixed(k60Chars.substr(0, 49), 49), 54},
        {"NumberOfMikes", [](auto& c) { c.send_SetNumberOfMikes(3); }, cmd::MikesCount,
         ByteBuilder().le32(3)},
        {"Typing", [](auto& c) { c.send_TypingNotification(1); }, cmd::TypingNotification,
         ByteBuilder().le32(1)},
        {"ContentDone", [](auto& c) { c.send_ContentDoneToUid(12); }, cmd::ContentDone,
         ByteBuilder().le32(12)},
        {"CurrentView", [](auto& c) { c.send_SetCurrentView(2); }, cmd::SetCurrentView,
         ByteBuilder().le32(2)},
        // chat, notes and polls
        {"TextHi", [](auto& c) { c.send_TextMessage("Hi", 0, 0); }, cmd::TextMessage,
         ByteBuilder().le32(kUid).le32(0).le16(kRoomIndex).le16(0).le16(10).le32(0).raw(
             std::string_view("H\0i\0\r\0\n\0\0\0\0", 11)),
         29},
        {"NotesHi", [](auto& c) { c.send_TextMessage("Hi", 7, 1); }, cmd::TextMessageType1,
         ByteBuilder().le32(kUid).le32(7).le16(kRoomIndex).le16(1).le16(10).le32(0).raw(
             std::string_view("H\0i\0\r\0\n\0\0\0\0", 11)),
         29},
        {"ChatPermissions", [](auto& c) { c.send_SetChatPermissions(1); }, cmd::SetChatStatus,
         ByteBuilder().le32(1)},
        {"NotesPermissions", [](auto& c) { c.send_SetNotesPermissions(0); }, cmd::SetNotesStatus,
         ByteBuilder().le32(0)},
        {"PingPacket", [](auto& c) { c.send_PingPacket(samplePoll()); }, cmd::PingPacket,
         ByteBuilder().le32(4).le32(5).le32(0).le16(2).u8(1).u8(0).le32(5).fixed("Ready?", 200), 221},
        {"PollResult", [](auto& c) { c.send_PollResultToUserId(12, 3); }, cmd::PollResult,
         ByteBuilder().le32(12).le32(3)},
        // breakout rooms
        {"LoadBreakoutRooms", [](auto& c) { c.send_LoadBreakoutRooms(); }, cmd::LoadBreakoutRooms, {}},
        {"ListUsersOfRoom", [](auto& c) { c.send_ListUsersOfRoomId(77); }, cmd::ListUsersOfRoom,
         ByteBuilder().le32(77)},
        {"CreateBreakoutRoom", [](auto& c) { c.send_CreateBreakoutRoom("Room A"); }, cmd::CreateBreakoutRoom,
         ByteBuilder().fixed("Room A", 199), 200},
        {"PlaceUser", [](auto& c) { c.send_PlaceUserId(12, 77); }, cmd::PlaceUserInRoom,
         ByteBuilder().le32(12).le32(77)},
        // recorder
        {"StartRecorder", [](auto& c) { c.send_StartRecorder("Session Recorder (Robot)"); },
         cmd::StartRecorder, ByteBuilder().fixed("Session Recorder (Robot)", 250).u8(0).zeros(44), 296},
        {"StopRecorder", [](auto& c) { c.send_StopRecorder(); }, cmd::StopRecorder, {}},
        {"PauseRecorder", [](auto& c) { c.send_PauseRecorder(); }, cmd::PauseRecorder, {}},
        // library and shared content
        {"PresentationsTagBytes", [](auto& c) { c.send_LoadPresentationsWithTag("\xC3\xA9t\xC3\xA9", 0); },
         cmd::LoadPresentations, ByteBuilder().le32(0).intString("\xC3\xA9t\xC3\xA9"), 13},
        {"SharedDocs", [](auto& c) { c.send_LoadSharedDocs(); }, cmd::LoadSharedDocs, {}},
        {"InternetLinks", [](auto& c) { c.send_LoadInternetLinks(); }, cmd::LoadInternetLinks, {}},
        {"UploadLink", [](auto& c) { c.send_UploadInternetLink("example.com/x", "Ann"); },
         cmd::UploadInternetLink, webFileBytes("example.com/x", "example.com/x", "Ann", kNow), 773},
        {"DeleteDocument", [](auto& c) { c.send_DeleteResource(sampleFile(), 0); }, cmd::DeleteResourceType0,
         sampleFileBytes(), 773},
        {"DeleteWebLink", [](auto& c) { c.send_DeleteResource(sampleFile(), 2); }, cmd::DeleteResourceType2,
         sampleFileBytes()},
        {"DeletePresentation", [](auto& c) { c.send_DeleteResource(sampleFile(), 4); },
         cmd::DeleteResourceType4, sampleFileBytes()},
        {"ForceDocument", [](auto& c) { c.send_ForceContent(sampleFile(), 0); }, cmd::ForceDocDownload,
         sampleFileBytes()},
        {"ForceWebAddress", [](auto& c) { c.send_ForceContent(sampleFile(), 2); }, cmd::InetLinkOpen,
         sampleFileBytes()},
        {"URL", [](auto& c) { c.send_URL("https://x.org"); }, cmd::InetLinkOpen,
         webFileBytes("https://x.org", "", "Ann Lee", 0)},
        // whiteboards
        {"GetBoardView", [](auto& c) { c.send_GetBoardView(); }, cmd::GetBoardView, ByteBuilder().le32(0)},
        {"LoadServerBoards", [](auto& c) { c.send_LoadServerBoards(true); }, cmd::LoadServerBoards,
         ByteBuilder().u8(1)},
        {"LoadSingleBoard", [](auto& c) { c.send_LoadSingleBoard(3); }, cmd::LoadSingleBoard,
         ByteBuilder().le32(3)},
        {"SetActiveBoard", [](auto& c) { c.send_SetActiveBoard(3); }, cmd::SetActiveBoard,
         ByteBuilder().le32(3)},
        {"Rotate", [](auto& c) { c.send_RotateWhiteboard(3, 0x0302); }, cmd::RotateWhiteboard,
         ByteBuilder().le32(3).le32(0x0302)},
        {"Clear", [](auto& c) { c.send_ClearWhiteboard(3, 2); }, cmd::ClearWhiteboard,
         ByteBuilder().le32(3).le32(2)},
        {"CreateBoardPlain",
         [](auto& c) { c.send_CreateXBoard("T\xC3\xB6", 800, 600, {1.0, 0.5, 0.0}, true, {}); },
         cmd::CreateXBoard,
         ByteBuilder()
             .le32(0).le32(0).le32(0).le32(800).le32(600)
             .u8(0xFF).u8(0x7F).u8(0).u8(0)
             .u8(1)
             .le32(6).u8('T').u8(0).u8(0xF6).u8(0).u8(0).u8(0)
             .le32(kUid)
             .u8(0),
         40},
        {"CreateBoardImage",
         [](auto& c) {
             // The three image bytes follow a 32-bit 3, their count; with them the board grows
             // from 40 to 51 bytes.
             const Bytes jpeg{0xFF, 0xD8, 0xD9};
             c.send_CreateXBoard("T\xC3\xB6", 800, 600, {0.0, 0.0, 1.0}, false, jpeg);
         },
         cmd::CreateXBoard,
         ByteBuilder()
             .le32(0).le32(0).le32(0).le32(800).le32(600)
             .u8(0).u8(0).u8(0xFF).u8(0)
             .u8(0)
             .le32(6).u8('T').u8(0).u8(0xF6).u8(0).u8(0).u8(0)
             .le32(kUid)
             .u8(1).le32(1).le32(3).u8(0xFF).u8(0xD8).u8(0xD9),
         51},
        {"NewObject", [](auto& c) { c.send_UpdateObject({5, 3, 40, false}, 0, Bytes{0xAA, 0xBB}); },
         cmd::PaintXObject,
         ByteBuilder().le32(5).le32(0).le32(3).le32(40).u8(0).le32(2).u8(0xAA).u8(0xBB), 23},
        {"DeletedObject", [](auto& c) { c.send_UpdateObject({5, 3, 40, true}, 2, Bytes{0xAA}); },
         cmd::PaintXObject, ByteBuilder().le32(5).le32(2).le32(3).le32(40).u8(1).le32(0), 21},
        {"RemoveWhiteboard", [](auto& c) { c.send_RemoveWhiteboard(-1, 1); }, cmd::RemoveWhiteboard,
         ByteBuilder().le32(-1).le32(1)},
        {"Pointer", [](auto& c) { c.send_Pointer(2, 10.9, -3.7, 3, true); }, cmd::Pointer,
         ByteBuilder().le32(3).le32(10).le32(-3).u8(1).le32(2), 17},
        {"Reorder", [](auto& c) { c.send_ReorderObjectId(40, 5, 3, -1); }, cmd::ReorderObject,
         ByteBuilder().le32(3).le32(40).le32(-1).le32(5), 16},
        {"LaunchSlide",
         [](auto& c) { c.send_LaunchSlideX(0, "pres_17\\Slide_3.jpg", "   Page 3 of Intro", 17, 3); },
         cmd::LaunchSlideX,
         ByteBuilder().le32(0).le32(17).le32(3).intString("pres_17\\Slide_3.jpg").intString("   Page 3 of Intro"),
         57},
        // screen sharing
        {"AppShareStart", [](auto& c) { c.send_AppShareStart(sampleShare()); }, cmd::AppShareStart,
         ByteBuilder()
             .le32(0).le32(5).u8(6).le32(0).le32(0).le32(2880).le32(1800).le32(1600).le32(1000)
             .f64(1.8).f64(1.8).le32(9).le32(5).u8(0).le32(250)
             .fixed("Ann Lee", 200).fixed("My Screen", 255),
         519},
        {"AppShareStop", [](auto& c) { c.send_AppShareStop(); }, cmd::AppShareStop, {}},
        {"AppShareFrame", [=](auto& c) { c.send_AppShareFrame(frameHeader, Bytes{1, 2, 3, 4}); },
         cmd::AppShareFrame, ByteBuilder().le32(3).u8(0).u8(1).le32(4).le32(0).u8(1).u8(2).u8(3).u8(4), 18},
        {"AppShareControlPacket", [=](auto& c) { c.send_AppShareControlPacket(click); },
         cmd::AppShareControlPacket,
         ByteBuilder().u8(1).le32(32770).le32(65535).le32(65535).le32(0).le32(0).u8(0).u8(0), 23},
        {"AppShareControlToUser", [](auto& c) { c.send_SetAppShareControlToUser(12, 1); },
         cmd::AppShareControl, ByteBuilder().le32(12).le32(1)},
        // Payload order differs from argument order: target, quality, show flag, remote control.
        {"RequestRemoteSharing", [](auto& c) { c.send_RequestRemoteScreenSharing(12, 7, 2, 3, true); },
         cmd::AppShareForce, ByteBuilder().le32(12).le32(2).le32(3).le32(7).u8(1), 17},
    };
}

// Every parameterised case starts from a fresh fixture, so frames from earlier cases never mix in.
class OutgoingCommandsTest : public ::testing::TestWithParam<Case> {
protected:
    OutgoingCommandsTest() {
        // The first function gives the zone offset in seconds, as the time-zone test shows, and
        // the second gives the current time. Both are set before any send.
        commands.setEnvironment({[] { return 0L; }, [] { return kNow; }});
        commands.setOwnFullName("Ann Lee");
    }
    CommandBuffer commands{kUid, kRid};
};

// Besides the command id and payload, each frame must carry kUid, the 300 taken from kRid, a zero
// timestamp and a zero result. DataSize is checked against the payload length and, when given,
// also against the literal, so a width change in ByteBuilder that both sides would share still
// fails.
TEST_P(OutgoingCommandsTest, ComposesOneExactFrame) {
    const Case& c = GetParam();
    c.send(commands);
    const auto frames = splitFrames(commands.data());
    ASSERT_TRUE(frames.has_value());
    ASSERT_EQ(frames->size(), 1u);
    const Frame& f = frames->front();
    EXPECT_EQ(f.command.CommandID, c.id);
    EXPECT_EQ(f.command.UserID, static_cast<std::uint32_t>(kUid));
    EXPECT_EQ(f.command.RoomIndex, kRoomIndex);
    EXPECT_EQ(f.command.TimeStamp, 0.0);
    EXPECT_EQ(f.command.Result, 0);
    EXPECT_EQ(f.command.DataSize, c.payload.size());
    if (c.dataSize >= 0) {
        EXPECT_EQ(f.command.DataSize, static_cast<std::uint32_t>(c.dataSize));
    }
    EXPECT_EQ(f.payload, c.payload);
}

// The case name becomes the test name, so names must stay unique and consist only of letters,
// digits and underscores, as googletest requires.
INSTANTIATE_TEST_SUITE_P(Catalogue, OutgoingCommandsTest, ::testing::ValuesIn(catalogue()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(OutgoingCommands, TimeZoneIsTheOffsetInMinutesWithTheSignInverted) {
    const struct {
        long offsetSeconds;
        std::int32_t sent;
    } cases[] = {{19800, -330}, {-10800, 180}, {7200, -120}, {0, 0}, {-9030, 150}};
    for (const auto& c : cases) {
        CommandBuffer commands(kUid, kRid);
        // The clock is left empty; send_TimeZone is expected to need only the offset.
        commands.setEnvironment({[&] { return c.offsetSeconds; }, {}});
        commands.send_TimeZone();
        const auto frames = splitFrames(commands.data());
        ASSERT_TRUE(frames && frames->size() == 1u);
        EXPECT_EQ(frames->front().command.CommandID, cmd::TimeZone);
        EXPECT_EQ(frames->front().payload, Bytes(ByteBuilder().le32(c.sent))) << "offset " << c.offsetSeconds;
    }
}

TEST(OutgoingCommands, ClientSystemRecordCarriesOnlyTheSystemVersionNumber) {
    CommandBuffer commands(kUid, kRid);
    commands.send_ClientSystemRecord();
    const auto frames = splitFrames(commands.data());
    ASSERT_TRUE(frames && frames->size() == 1u);
    // Checked to be non-empty, so the payload comparison below cannot pass on two empty names.
    const std::string osName = TClientSystemRecord::secondWord(TClientSystemRecord::operatingSystemVersionText());
    EXPECT_FALSE(osName.empty());
    EXPECT_EQ(frames->front().command.CommandID, cmd::ClientSystemRecord);
    EXPECT_EQ(frames->front().payload,
              Bytes(ByteBuilder().intString("").intString(osName).intString("").le32(0).le32(0).le32(0).le32(0)));
}

TEST(OutgoingCommands, NothingIsSentForAnUnknownResourceTypeOrAnEmptyBoard) {
    CommandBuffer commands(kUid, kRid);
    commands.send_DeleteResource(sampleFile(), 1);
    commands.send_DeleteResource(sampleFile(), 3);
    commands.send_CreateXBoard("t", 0, 600, {}, true, {});
    commands.send_CreateXBoard("t", 800, 0, {}, true, {});
    // Resource types 1 and 3 and a board with zero width or height write nothing.
    EXPECT_TRUE(commands.data().empty());
    // The marks are cleared even when the board is not sent.
    EXPECT_EQ(commands.contentMarkClears(), 2);
}

TEST(OutgoingCommands, NewContentClearsTheContentMarksFirst) {
    const std::function<void(OutgoingCommands&)> operations[] = {
        [](auto& c) { c.send_PingPacket(samplePoll()); },
        [](auto& c) { c.send_ForceContent(sampleFile(), 0); },
        [](auto& c) { c.send_URL("https://x.org"); },
        [](auto& c) { c.send_CreateXBoard("t", 8, 6, {}, true, {}); },
    };
    // A fresh buffer per operation keeps each count to that one call.
    for (const auto& send : operations) {
        CommandBuffer commands(kUid, kRid);
        send(commands);
        EXPECT_EQ(commands.contentMarkClears(), 1);
        EXPECT_FALSE(commands.data().empty());
    }
}

// splitFrames can find exactly three frames only if each header's DataSize matches its payload, so
// every frame boundary lines up.
TEST(OutgoingCommands, CommandsFollowEachOtherInTheBufferWhole) {
    CommandBuffer commands(kUid, kRid);
    commands.send_KeepAlive();
    commands.send_TextMessage("x", 0, 0);
    commands.send_JoinVirtualRoom(7);
    const auto frames = splitFrames(commands.data());
    ASSERT_TRUE(frames.has_value());
    ASSERT_EQ(frames->size(), 3u);
    EXPECT_EQ((*frames)[0].command.CommandID, cmd::KeepAlive);
    EXPECT_EQ((*frames)[1].command.CommandID, cmd::TextMessage);
    EXPECT_EQ((*frames)[2].command.CommandID, cmd::JoinVirtualRoom);
}

// The writer appends a byte and then throws. The buffer must end with its three earlier bytes
// only, with neither the new header nor the appended byte left behind.
TEST(OutgoingCommands, AFailingPayloadWriterLeavesTheBufferAsItWas) {
    Bytes out{1, 2, 3};
    const auto throwing = [](Bytes& md) {
        md.push_back(9);
        throw std::runtime_error("no");
    };
    EXPECT_THROW(appendCommandFrame(out, cmd::TextMessage, 1, 2, throwing), std::runtime_error);
    EXPECT_EQ(out, (Bytes{1, 2, 3}));
}

}  // namespace
}  // namespace veltrin::test
