/*
 * Relays a room's screen share. One participant at a time may share, the sharer may hand remote
 * control to one participant in the room, and privileged participants may ask someone to start or
 * stop sharing. Each room's state is a ShareRoom kept in the room's extensions. The handlers check
 * the sender against the sharer or holder before relaying and keep each affected client's
 * AppShareStatus in step. The server applies frames to its own picture so that a participant who
 * joins later gets a compressed key frame, and a departure ends the share or releases control.
 */
#include <memory>
#include <set>

#include "screenshare/codec/Deflater.h"
#include "screenshare/codec/SharePicture.h"
#include "server/core/Client.h"
#include "server/core/Payload.h"
#include "server/core/Relay.h"
#include "server/core/Server.h"
#include "server/features/Features.h"
#include "wire/AppShareRecords.h"
#include "wire/CommandIds.h"
#include "wire/Streams.h"
#include "wire/VCTools.h"

namespace veltrin::server {

namespace {

// Share status values of a status pack.
constexpr std::int32_t kNotSharing = 0;
constexpr std::int32_t kSharing = 1;
// Status of the participant holding remote control.
constexpr std::int32_t kHoldsControl = 2;
// The status byte that makes the viewers show frames.
constexpr std::uint8_t kShowFrames = 1;
// The size of the four ints and the stop byte that onForce reads; only this much is relayed, and
// anything after it is dropped.
constexpr std::size_t kForceRequestSize = 17;

// One room's screen share: who shares what, who holds remote control, who was asked to share,
// and the server's own copy of the picture, from which a late joiner gets a key frame.
struct ShareRoom {
    // sharer and holder use 0 for nobody, which is why handlers test for 0 before comparing them
    // with a uid.
    std::int32_t sharer = 0;
    TAppShareStruct share;
    std::int32_t holder = 0;
    // Participants asked to share, who may then start without privilege; an entry goes when they
    // start or leave, and end() keeps the set.
    std::set<std::int32_t> asked;
    // Handlers test it before use, and end() resets it.
    std::unique_ptr<share::SharePicture> picture;
    // Kept across key frames, which are compressed only for participants who join later.
    share::Deflater deflater;

    void end() {
        sharer = 0;
        holder = 0;
        share = {};
        picture.reset();
    }
};

ShareRoom& stateOf(Room& room) { return room.extensions().get<ShareRoom>(); }

void setShareStatus(Server& server, std::int32_t uid, std::int32_t status) {
    // Participants no longer online are skipped.
    if (Client* c = server.findOnline(uid)) c->session().status.AppShareStatus = status;
}

Bytes startPayload(const TAppShareStruct& share) {
    Bytes payload;
    share.writeToMD(payload);
    payload.push_back(kShowFrames);
    return payload;
}

Bytes controlPayload(std::int32_t uid, std::int32_t state) {
    Bytes payload;
    VCTools::writeIntMD(payload, uid);
    VCTools::writeIntMD(payload, state);
    return payload;
}

void broadcastFrom(Server& server, Room& room, const Client& origin, std::uint16_t id, std::span<const std::uint8_t> payload,
                   const Client* except = nullptr) {
    server.counters().relayed += sendToRoom(room, frameFrom(origin, room, id, 0, payload), except);
}

void onShareStart(CommandContext& ctx) {
    Room* room = ctx.client.room();
    if (!room) return;
    ShareRoom& state = stateOf(*room);
    const std::int32_t uid = ctx.client.uid();
    const bool mayShare = ctx.client.privileged() || state.asked.contains(uid);
    // Refused when the payload is short, the room disallows sharing, someone already shares, or
    // the sender is neither privileged nor asked; only the sender hears it, with result 1.
    if (ctx.payload.size() < static_cast<std::size_t>(TAppShareStruct::kSize) || !room->config().allowAppShare ||
        state.sharer != 0 || !mayShare) {
        ctx.client.sendFrame(cmd::AppShareStart, 1);
        return;
    }
    // Only the first kSize bytes are decoded; anything after them is ignored.
    MemoryInputStream in(Bytes(ctx.payload.begin(), ctx.payload.begin() + TAppShareStruct::kSize));
    TAppShareStruct share;
    share.readFromStream(in);
    // Nobody shares in another participant's name.
    share.ShareUserId = uid;
    state.sharer = uid;
    state.share = share;
    // A new share starts with nobody holding control.
    state.holder = 0;
    state.asked.erase(uid);
    state.picture = share::SharePicture::create(share);
    ctx.client.session().status.AppShareStatus = kSharing;
    // No one is excluded, so the sharer also receives its own start.
    broadcastFrom(ctx.server, *room, ctx.client, cmd::AppShareStart, startPayload(share));
}

void endShare(Server& server, Room& room, Client& sharer) {
    ShareRoom& state = stateOf(room);
    // The holder's status is reset as well, before end() forgets who it was.
    if (state.holder != 0) setShareStatus(server, state.holder, kNotSharing);
    sharer.session().status.AppShareStatus = kNotSharing;
    state.end();
    broadcastFrom(server, room, sharer, cmd::AppShareStop, {});
}

void onShareStop(CommandContext& ctx) {
    Room* room = ctx.client.room();
    // A uid of 0 could otherwise match the empty sharer.
    if (!room || stateOf(*room).sharer != ctx.client.uid() || ctx.client.uid() == 0) return;
    endShare(ctx.server, *room, ctx.client);
}

void onFrame(CommandContext& ctx) {
    Room* room = ctx.client.room();
    if (!room) return;
    ShareRoom& state = stateOf(*room);
    if (state.sharer == 0 || state.sharer != ctx.client.uid()) return;
    if (ctx.payload.size() < static_cast<std::size_t>(TAppShareFrame::kSize)) return;
    MemoryInputStream in(Bytes(ctx.payload.begin(), ctx.payload.begin() + TAppShareFrame::kSize));
    TAppShareFrame header;
    header.readFromStream(in);
    const std::size_t bodySize = ctx.payload.size() - TAppShareFrame::kSize;
    // A negative FrameSize, or one past the bytes after the header, drops the frame; bytes beyond
    // FrameSize are still relayed unchanged.
    if (header.FrameSize < 0 || static_cast<std::size_t>(header.FrameSize) > bodySize) return;
    if (state.picture && header.FrameSize > 0)
        state.picture->applyFrame(header.XorFrame,
                                  ctx.payload.subspan(TAppShareFrame::kSize, static_cast<std::size_t>(header.FrameSize)));
    // Everyone but the sharer, who already has the frame, gets the payload as received.
    broadcastFrom(ctx.server, *room, ctx.client, cmd::AppShareFrame, ctx.payload, &ctx.client);
}

void onControl(CommandContext& ctx) {
    Room* room = ctx.client.room();
    if (!room) return;
    ShareRoom& state = stateOf(*room);
    PayloadReader p(ctx.payload);
    const std::int32_t uid = p.readInt();
    const std::int32_t grant = p.readInt();
    if (!p.complete() || state.sharer == 0 || state.sharer != ctx.client.uid()) return;
    // The previous holder's status is reset first, whether control then goes to someone else or is
    // taken back.
    if (state.holder != 0) setShareStatus(ctx.server, state.holder, kNotSharing);
    // Only 1 grants; any other value revokes, and revoking someone who is not the holder leaves
    // the holder field alone yet still broadcasts state 0.
    if (grant == 1) {
        Client* target = ctx.server.findOnline(uid);
        if (!target || target->room() != room) return;
        state.holder = uid;
        target->session().status.AppShareStatus = kHoldsControl;
    } else if (uid == state.holder) {
        state.holder = 0;
    }
    broadcastFrom(ctx.server, *room, ctx.client, cmd::AppShareControl, controlPayload(uid, grant == 1 ? 1 : 0));
}

void onControlPacket(CommandContext& ctx) {
    Room* room = ctx.client.room();
    // The payload must have exactly the packet's size.
    if (!room || ctx.payload.size() != static_cast<std::size_t>(TAppShareControlPacket::kSize)) return;
    ShareRoom& state = stateOf(*room);
    if (state.holder == 0 || state.holder != ctx.client.uid()) return;
    Client* sharer = ctx.server.findOnline(state.sharer);
    if (!sharer || sharer->room() != room) return;
    // Goes to the sharer alone, stamped as from the holder.
    sharer->send(frameFrom(ctx.client, *room, cmd::AppShareControlPacket, 0, ctx.payload));
    ctx.server.counters().relayed++;
}

void onForce(CommandContext& ctx) {
    Room* room = ctx.client.room();
    if (!room || ctx.payload.size() < kForceRequestSize) return;
    ShareRoom& state = stateOf(*room);
    PayloadReader p(ctx.payload);
    const std::int32_t target = p.readInt();
    p.readInt();  // quality
    p.readInt();  // show flag
    p.readInt();  // remote control
    const bool forceStop = p.readByte() != 0;
    // The holder may ask to stop without privilege; that request goes to the sharer, whatever
    // target it names.
    const bool holderAsksToStop = forceStop && state.holder != 0 && state.holder == ctx.client.uid();
    if (!ctx.client.privileged() && !holderAsksToStop) return;
    Client* receiver = ctx.server.findOnline(holderAsksToStop ? state.sharer : target);
    if (!receiver || receiver->room() != room) return;
    // A request to share records the receiver, so onShareStart then accepts them without
    // privilege.
    if (!forceStop) state.asked.insert(receiver->uid());
    receiver->send(frameFrom(ctx.client, *room, cmd::AppShareForce, 0,
                             ctx.payload.first(kForceRequestSize)));
    ctx.server.counters().relayed++;
}

// Someone who comes while a share runs gets it as the others have it: the description, a key
// frame of the picture as it stands and the holder of remote control. It is sent on the last of
// the requests a client makes after joining, so that it follows the answer about the room's view:
// the share's view must not be replaced by the view the room had before it.
void welcomeLateJoiner(CommandContext& ctx) {
    Room* room = ctx.client.room();
    if (!room) return;
    Server& server = ctx.server;
    Client& client = ctx.client;
    ShareRoom& state = stateOf(*room);
    // The sharer itself gets nothing, and neither does anyone when no share runs.
    if (state.sharer == 0 || state.sharer == client.uid()) return;
    Client* sharer = server.findOnline(state.sharer);
    if (!sharer) return;
    client.send(frameFrom(*sharer, *room, cmd::AppShareStart, 0, startPayload(state.share)));
    if (state.picture) {
        const Bytes body = state.picture->keyBody();
        Bytes packed;
        // The key frame is sent only when the picture yields a body and compression produces
        // bytes.
        if (!body.empty() && state.deflater.compress(body, packed) > 0) {
            TAppShareFrame header;
            header.KeyFrame = true;
            header.FrameSize = static_cast<std::int32_t>(packed.size());
            Bytes payload;
            header.writeToMD(payload);
            payload.insert(payload.end(), packed.begin(), packed.end());
            client.send(frameFrom(*sharer, *room, cmd::AppShareFrame, 0, payload));
        }
    }
    // Late joiners learn who holds control with a grant stamped as from the sharer.
    if (state.holder != 0) client.send(frameFrom(*sharer, *room, cmd::AppShareControl, 0, controlPayload(state.holder, 1)));
}

void onLeft(Server& server, Room& room, Client& client) {
    ShareRoom& state = stateOf(room);
    state.asked.erase(client.uid());
    // The sharer leaving ends the share for everyone.
    if (state.sharer == client.uid() && state.sharer != 0) {
        endShare(server, room, client);
    } else if (state.holder != 0 && state.holder == client.uid()) {
        // The sharer lets go of whatever the leaver held down.
        state.holder = 0;
        client.session().status.AppShareStatus = kNotSharing;
        // The release is announced only when the sharer is still online.
        if (Client* sharer = server.findOnline(state.sharer))
            broadcastFrom(server, room, *sharer, cmd::AppShareControl, controlPayload(client.uid(), 0));
    }
}

}  // namespace

void installScreenShareFeature(Server& server) {
    HandlerRegistry& r = server.mainChannel();
    r.on(cmd::AppShareStart, onShareStart);
    r.on(cmd::AppShareStop, onShareStop);
    r.on(cmd::AppShareFrame, onFrame);
    r.on(cmd::AppShareControl, onControl);
    r.on(cmd::AppShareControlPacket, onControlPacket);
    r.on(cmd::AppShareForce, onForce);
    // welcomeLateJoiner answers AfterJoin, the last request a client makes after joining.
    r.on(cmd::AfterJoin, welcomeLateJoiner);
    r.onLeft(onLeft);
}

}  // namespace veltrin::server
