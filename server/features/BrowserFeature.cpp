#include <string>

#include "server/core/Client.h"
#include "server/core/Relay.h"
#include "server/core/Server.h"
#include "server/features/Features.h"
#include "wire/CommandIds.h"
#include "wire/FileInfo.h"
#include "wire/VCTools.h"

namespace veltrin::server {

namespace {

constexpr int kAddressSize = 250;
constexpr std::uint16_t kNoAddress = 1;

// The address the room's guided browser shows: the last one pushed to it.
struct RoomAddress {
    std::string url;
};

// A pushed link travels on unchanged: each client decides for itself which addresses it follows.
void onLink(CommandContext& ctx) {
    Room* room = ctx.client.room();
    if (!room) return;
    if (!ctx.client.privileged() && !ctx.client.session().status.Board_BoardAllowed) return;
    if (ctx.payload.size() < static_cast<std::size_t>(TFileInfo::kSize)) return;
    MemoryInputStream in(ctx.payload);
    TFileInfo link;
    link.readFromStream(in);
    room->extensions().get<RoomAddress>().url = link.FileName;
    ctx.server.counters().relayed += sendToRoom(*room, relayedFrame(ctx.client, ctx.command, ctx.payload), &ctx.client);
}

void onGetAddress(CommandContext& ctx) {
    Room* room = ctx.client.room();
    if (!room) return;
    const std::string& url = room->extensions().get<RoomAddress>().url;
    if (url.empty()) {
        ctx.client.sendFrame(cmd::GetUrl, kNoAddress);
        return;
    }
    Bytes payload;
    VCTools::writeFixedStringMD(payload, url, kAddressSize);
    ctx.client.sendFrame(cmd::GetUrl, 0, payload);
}

}  // namespace

void installBrowserFeature(Server& server) {
    HandlerRegistry& r = server.mainChannel();
    r.on(cmd::InetLinkOpen, onLink);
    r.on(cmd::GetUrl, onGetAddress);
}

}  // namespace veltrin::server
