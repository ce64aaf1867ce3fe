#pragma once

namespace veltrin::server {

class Server;

// Installs every feature into a new server. A feature is a function that registers its command
// handlers, room events and channel selectors; adding one is a new file and a line in
// installFeatures.
void installFeatures(Server& server);

// Log-on follow-ups and the room join: keep-alive, token, speed, time zone, remote ports, join.
void installSessionFeature(Server& server);
// The participant list and status packs, arrival and departure notices, online status, the
// moderator toggle and removal from the session.
void installParticipantsFeature(Server& server);
// Raised hands (a queue per room) and the other motions; clearing and forcing them.
void installMotionsFeature(Server& server);
// Microphone and whiteboard permissions, speaking channels and the room's microphone count.
void installPermissionsFeature(Server& server);
// Text messages and notes, the chat log and its replay, chat and notes status, typing.
void installChatFeature(Server& server);
// Pings and polls, and their content-received acknowledgements.
void installPingFeature(Server& server);
// Poll answers, delivered to the asker only.
void installPollFeature(Server& server);
// Breakout rooms: creating them, listing them and their participants, and moving participants.
void installBreakoutFeature(Server& server);
// The guided browser: the room's current address and the links pushed to the room.
void installBrowserFeature(Server& server);
// The room's current view.
void installViewFeature(Server& server);
// Account data and host account type.
void installAccountFeature(Server& server);
// Audio and file channels: not served yet, the connection is closed after its selector.
void installMediaChannelStubs(Server& server);
// The audio channel: log-on, keep-alive, and voice blocks relayed from the speaker
// who holds the floor to the rest of the room.
void installAudioFeature(Server& server);
// The video channel: publishers announce a format and send frames, kept back to the last key
// frame; viewers ask for that format and then for one frame at a time.
void installVideoFeature(Server& server);
// The file channel: uploads into a room's library and downloads from it, streamed to and from disk.
void installFileTransferFeature(Server& server);
// The rooms' libraries on the main channel: lists, web links, deletions, document launches, and
// slides launched onto boards.
void installLibraryFeature(Server& server);
// Paint objects, reorders and the pointer relayed to the room, with every board's objects kept.
void installWhiteboardFeature(Server& server);
// Screen sharing: one share per room, its frames, remote control and moderators' share requests;
// a late joiner gets the share with a key frame of the server's copy of the picture.
void installScreenShareFeature(Server& server);
// The session recorder: starting, pausing and stopping a room's recorder robot, which records the
// room into a file that is published when it ends.
void installRecorderFeature(Server& server);

}  // namespace veltrin::server
