#include "server/core/Client.h"
#include "server/core/Payload.h"
#include "server/core/Relay.h"
#include "server/core/Server.h"
#include "server/features/Features.h"
#include "wire/CommandIds.h"
#include "wire/VCTools.h"

namespace veltrin::server {

namespace {

// A poll answer goes to the asker only, and only within the answering participant's room: the
// frame's user is the one who answered, whatever it claimed.
void onPollResult(CommandContext& ctx) {
    Room* room = ctx.client.room();
    PayloadReader p(ctx.payload);
    const std::int32_t askerUid = p.readInt();
    const std::int32_t answer = p.readInt();
    if (!room || !p.complete()) return;
    Client* asker = ctx.server.findOnline(askerUid);
    if (!asker || asker->room() != room) return;
    Bytes payload;
    VCTools::writeIntMD(payload, askerUid);
    VCTools::writeIntMD(payload, answer);
    asker->send(frameFrom(ctx.client, *room, cmd::PollResult, 0, payload));
    ctx.server.counters().relayed++;
}

}  // namespace

void installPollFeature(Server& server) { server.mainChannel().on(cmd::PollResult, onPollResult); }

}  // namespace veltrin::server
