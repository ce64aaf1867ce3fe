#include "server/features/Features.h"

#include "server/core/Opening.h"
#include "server/core/Relay.h"
#include "server/core/Server.h"
#include "wire/CommandIds.h"

namespace veltrin::server {

void installFeatures(Server& server) {
    server.onSelector(selector::Main, [](Server& s, Client& c) { startMainLogOn(s, c); });
    server.mainChannel().setFallback(relayToRoom);

    // Requests the client sends after joining that expect no answer at all. They must not be
    // relayed, so they are accepted and dropped.
    server.mainChannel().ignore(
        {cmd::ClientSystemRecord, cmd::AfterJoin});

    // Commands only the server originates (log-in and part notices, the second-log-on notice,
    // permission broadcasts, video on/off, room-change notices). Relayed from a client they would
    // let one participant forge another's arrival or departure, or disconnect the whole room.
    server.mainChannel().ignore({cmd::LoginNotify, cmd::PartNotify, cmd::DualUserDisconnect,
                                 cmd::AllowMicNotify, cmd::AllowBoardNotify, cmd::DenyMicNotify,
                                 cmd::DenyBoardNotify, cmd::VideoOn, cmd::VideoOff, cmd::RoomChangeNotify,
                                 cmd::LoginNotifyEx});

    installSessionFeature(server);
    // Motions before participants: a leaver's motion is taken back before its part notice, while
    // the others still know who it belongs to.
    installMotionsFeature(server);
    installParticipantsFeature(server);
    installPermissionsFeature(server);
    installChatFeature(server);
    installPingFeature(server);
    installPollFeature(server);
    installBreakoutFeature(server);
    installBrowserFeature(server);
    installViewFeature(server);
    installAccountFeature(server);
    installMediaChannelStubs(server);
    installAudioFeature(server);  // after the stubs: replaces their audio channel handler
    installVideoFeature(server);
    installWhiteboardFeature(server);
    installScreenShareFeature(server);
    installFileTransferFeature(server);
    installLibraryFeature(server);  // after the board set: serves the slide launches it refuses
    installRecorderFeature(server);
}

}  // namespace veltrin::server
