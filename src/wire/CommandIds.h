#pragma once

// Every command id and channel selector of the classroom protocol, in one table shared by the
// client's encoders and decoders, the reference server and the tests. Ids are fixed by the
// protocol: never renumber one. Where a command travels both ways under one id (a request and its
// answer), it has one name.

#include <cstdint>

namespace veltrin::cmd {

using Id = std::uint16_t;

// ---- session and account
inline constexpr Id KeepAlive = 57;
inline constexpr Id JoinVirtualRoom = 75;
inline constexpr Id DualUserDisconnect = 33;
inline constexpr Id Token = 164;
inline constexpr Id ConnectionSpeed = 154;
inline constexpr Id TimeZone = 114;
inline constexpr Id NeedRemotePorts = 113;
inline constexpr Id ClientSystemRecord = 95;
inline constexpr Id HostAccountType = 150;
inline constexpr Id AccountAdditionalData = 152;
// Sent after joining; no answer to it is handled.
inline constexpr Id AfterJoin = 148;

// ---- participants and permissions
inline constexpr Id GetClientIDs = 2;
inline constexpr Id ObtainSpeakingChannel = 6;
inline constexpr Id ReleaseSpeakingChannel = 7;
inline constexpr Id LoginNotify = 12;
inline constexpr Id PartNotify = 13;
inline constexpr Id ClearMotions = 36;
inline constexpr Id AllowMic = 41;
inline constexpr Id AllowBoard = 42;
inline constexpr Id DenyMic = 43;
inline constexpr Id DenyBoard = 44;
// The same four as the server may also announce them.
inline constexpr Id AllowMicNotify = 45;
inline constexpr Id AllowBoardNotify = 46;
inline constexpr Id DenyMicNotify = 47;
inline constexpr Id DenyBoardNotify = 48;
inline constexpr Id ContentDone = 55;
inline constexpr Id Kick = 60;
inline constexpr Id OnlineStatus = 64;
inline constexpr Id ModeratorStatus = 99;
inline constexpr Id VideoOn = 107;
inline constexpr Id VideoOff = 108;
inline constexpr Id ClientStatusPack = 115;
inline constexpr Id Motion = 117;
inline constexpr Id MikesCount = 125;
inline constexpr Id LoginNotifyEx = 153;
inline constexpr Id ForceUserMotion = 167;

// ---- chat, notes and polls
inline constexpr Id PingPacket = 63;
inline constexpr Id PollResult = 66;
inline constexpr Id GetChatStatus = 128;
inline constexpr Id SetChatStatus = 129;
inline constexpr Id TextMessage = 130;
inline constexpr Id TextMessageType1 = 131;
inline constexpr Id SetNotesStatus = 138;
inline constexpr Id GetNotesStatus = 139;
inline constexpr Id TypingNotification = 151;
inline constexpr Id TextChatLog = 162;
inline constexpr Id ClearChatLog = 163;

// ---- views and the guided browser
inline constexpr Id SetCurrentView = 118;
inline constexpr Id GetBoardView = 119;
inline constexpr Id GetUrl = 121;

// ---- breakout rooms
inline constexpr Id CreateBreakoutRoom = 133;
inline constexpr Id LoadBreakoutRooms = 134;
inline constexpr Id ListUsersOfRoom = 135;
inline constexpr Id RoomChangeNotify = 136;
inline constexpr Id PlaceUserInRoom = 137;
inline constexpr Id BreakoutRoomStatus = 140;

// ---- recorder
inline constexpr Id StartRecorder = 96;
inline constexpr Id StopRecorder = 97;
inline constexpr Id PauseRecorder = 98;

// ---- resource library, links and shared content
inline constexpr Id LoadSharedDocs = 18;
inline constexpr Id LoadInternetLinks = 24;
inline constexpr Id UploadInternetLink = 25;
inline constexpr Id ForceDocDownload = 30;
// Forced content of type 2, a web address: `send_URL` and the link a moderator opens for all.
inline constexpr Id InetLinkOpen = 32;
inline constexpr Id DeleteResourceType0 = 38;
inline constexpr Id DeleteResourceType2 = 40;
inline constexpr Id LoadPresentations = 49;
inline constexpr Id DeleteResourceType4 = 58;

// ---- whiteboards and slides
inline constexpr Id Pointer = 56;
inline constexpr Id LoadServerBoards = 79;
inline constexpr Id ClearWhiteboard = 80;
inline constexpr Id GetActiveBoard = 81;
inline constexpr Id SetActiveBoard = 82;
inline constexpr Id CreateXBoard = 156;
inline constexpr Id RemoveWhiteboard = 157;
inline constexpr Id PaintXObject = 158;
inline constexpr Id LoadSingleBoard = 159;
inline constexpr Id LaunchSlideX = 160;
inline constexpr Id ReorderObject = 161;
inline constexpr Id RotateWhiteboard = 165;

// ---- screen sharing and remote control
inline constexpr Id AppShareStart = 141;
inline constexpr Id AppShareStop = 142;
inline constexpr Id AppShareFrame = 144;
inline constexpr Id AppShareControl = 145;
inline constexpr Id AppShareControlPacket = 147;
inline constexpr Id AppShareForce = 166;

// ---- audio channel
inline constexpr Id AudioBlockOut = 9;
inline constexpr Id AudioBlockIn = 27;
inline constexpr Id AudioKeepAlive = 100;

// ---- file channel: an upload's command says what the file is; downloads ask with 19
inline constexpr Id UploadDocument = 16;
inline constexpr Id DownloadFile = 19;
inline constexpr Id UploadPresentation = 50;  // the summary entry of a slide presentation
inline constexpr Id UploadSlide = 51;

// ---- video channel
inline constexpr Id VideoLogOn = 106;
inline constexpr Id VideoPublish = 109;       // send mode: the own format
inline constexpr Id VideoSubscribe = 110;     // receive mode: the publisher to watch
inline constexpr Id VideoFrame = 111;         // send mode: one frame
inline constexpr Id VideoRequestFrame = 112;  // receive mode: asks for the next frame

}  // namespace veltrin::cmd

namespace veltrin::selector {

// Channel selectors, written as a big-endian int right after the version check.
inline constexpr std::int32_t Main = 250;
inline constexpr std::int32_t Audio = 251;
inline constexpr std::int32_t Video = 252;
inline constexpr std::int32_t FileTransfer = 253;

}  // namespace veltrin::selector
