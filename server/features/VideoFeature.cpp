/*
 * Runs the video side of a classroom on separate connections that log on as a user whose main
 * connection is already in the room, then either publish frames or watch one publisher. Each
 * publisher's frames go into a bounded ring inside VideoChannels, a server-wide map keyed by uid.
 * Viewers pull one frame per request and each keeps the next sequence number it wants, so a viewer
 * that falls behind jumps to the newest key frame instead of making the server queue frames for
 * it. The room hears a stream start or end through its users' video status. Leaving the room, or
 * closing either connection, ends a stream and tells its viewers.
 */
#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "server/core/Client.h"
#include "server/core/HandlerRegistry.h"
#include "server/core/Relay.h"
#include "server/core/Room.h"
#include "server/core/Server.h"
#include "server/features/Features.h"
#include "wire/CommandIds.h"
#include "wire/LogOnRecords.h"
#include "wire/Log.h"
#include "wire/VCTools.h"
#include "wire/VideoRecords.h"

namespace veltrin::server {

namespace {

// Video_Status values of a status pack.
constexpr std::int32_t kVideoOff = 2;
constexpr std::int32_t kVideoOn = 4;
// Result code of a VideoFrame answer telling a viewer its stream has ended; the viewer's watching
// flag is cleared, so it must subscribe again.
constexpr std::uint16_t kNoMoreVideo = 47;
// Result sent when a log-on, publish or subscribe is refused; 0 means accepted.
constexpr std::uint16_t kRefused = 1;
// A video connection picks one of these two modes at log-on and keeps it.
constexpr std::int32_t kModePublish = 0;
constexpr std::int32_t kModeWatch = 1;
constexpr int kMaxSide = 4096;
constexpr int kMaxFrameRate = 60;
// What a publisher's ring keeps: the frames since its last key frame, within these bounds. A
// publisher whose key frames stop coming cannot make the server hold more.
constexpr std::size_t kRingFrames = 128;
constexpr std::size_t kRingBytes = 4u << 20;
// onFrame drops frames above this size. Because it is half of kRingBytes, the byte bound in add
// never evicts the frame that was just added.
constexpr std::uint32_t kMaxFrame = 2u << 20;

// seq numbers a frame within its publisher's stream, starting at 1.
struct StoredFrame {
    std::uint64_t seq = 0;
    bool key = false;
    std::shared_ptr<const Bytes> payload;  // TFramePacket and data, as the publisher sent them
};

struct Publisher {
    std::weak_ptr<Client> connection;
    std::int32_t roomId = 0;
    VideoFormat format;
    // Sequence numbers in the ring are always consecutive. Frames are only appended with the next
    // seq, and are removed only from the front or all at once. onRequestFrame relies on this to
    // index the ring by seq minus the front seq.
    std::deque<StoredFrame> ring;
    std::size_t ringBytes = 0;
    // Starts at 1, so a viewer's nextSeq of 0 can mean "no frame yet".
    std::uint64_t nextSeq = 1;

    // A key frame first clears the ring, so the ring starts with it. Example: the ring holds seqs
    // 1..128 and none is a key; adding seq 129 makes 129 frames, and the loop pops seq 1.
    void add(StoredFrame frame) {
        if (frame.key) {
            ring.clear();
            ringBytes = 0;
        }
        ringBytes += frame.payload->size();
        ring.push_back(std::move(frame));
        while (!ring.empty() && (ring.size() > kRingFrames || ringBytes > kRingBytes)) {
            ringBytes -= ring.front().payload->size();
            ring.pop_front();
        }
    }
    // Searches from the newest frame. Returns null when the bounds have evicted the ring's key
    // frame and no new one has come.
    const StoredFrame* newestKey() const {
        for (auto it = ring.rbegin(); it != ring.rend(); ++it)
            if (it->key) return &*it;
        return nullptr;
    }
};

// What one video connection is: set by its log-on.
struct VideoConnection {
    bool loggedOn = false;
    std::int32_t mode = -1;
    std::int32_t uid = 0;
    std::int32_t roomId = 0;
    // Set only after an accepted publish; onClosed uses it to decide whether a stream may end.
    bool publishing = false;
    std::int32_t target = 0;  // watching
    bool watching = false;
    std::uint64_t nextSeq = 0;  // 0: has had no frame yet
};

struct VideoChannels {
    // Replaced as a whole when a user publishes again: endPublisher erases the entry, and
    // operator[] then makes a fresh one.
    std::map<std::int32_t, Publisher> publishers;  // by uid
    // Weak pointers let a closed viewer go away without this map keeping it alive; onClosed prunes
    // the dead entries.
    std::map<std::int32_t, std::vector<std::weak_ptr<Client>>> viewers;  // by the uid watched

    Publisher* find(std::int32_t uid) {
        auto it = publishers.find(uid);
        return it == publishers.end() ? nullptr : &it->second;
    }
};

// The registry lives in the server's extensions under a type local to this function, so only this
// file reaches it.
HandlerRegistry& videoRegistry(Server& server) {
    struct Registry {
        HandlerRegistry registry;
    };
    return server.extensions().get<Registry>().registry;
}

VideoChannels& channels(Server& server) { return server.extensions().get<VideoChannels>(); }

// The main connection of a video connection's user, while it is in the room the video belongs to.
Client* mainInRoom(Server& server, std::int32_t uid, std::int32_t roomId) {
    // Null when the user is offline, in no room, or in a different room.
    Client* main = server.findOnline(uid);
    if (!main || !main->room() || main->room()->id() != roomId) return nullptr;
    return main;
}

// Does nothing when the user's main connection is not in that room. "Off" is kVideoOff only in
// rooms that allow video, otherwise 0.
void setVideoStatus(Server& server, std::int32_t uid, std::int32_t roomId, bool on) {
    Client* main = mainInRoom(server, uid, roomId);
    if (!main) return;
    Room& room = *main->room();
    main->session().status.Video_Status = on ? kVideoOn : (room.config().allowVideo ? kVideoOff : 0);
    // Sent as coming from the user's main connection, with no client left out, so that user's own
    // main connection hears it too.
    server.counters().relayed += sendToRoom(room, frameFrom(*main, room, on ? cmd::VideoOn : cmd::VideoOff, 0), nullptr);
}

// A publisher's stream ended: the room hears video off, every viewer hears that no more comes.
void endPublisher(Server& server, std::int32_t uid) {
    VideoChannels& ch = channels(server);
    auto it = ch.publishers.find(uid);
    if (it == ch.publishers.end()) return;
    // Copied before the erase, because the erase destroys the Publisher. A second call for the
    // same uid returns at the find.
    const std::int32_t roomId = it->second.roomId;
    ch.publishers.erase(it);
    logf("video of %d ended", uid);
    setVideoStatus(server, uid, roomId, false);
    if (auto v = ch.viewers.find(uid); v != ch.viewers.end()) {
        for (const auto& weak : v->second)
            if (auto viewer = weak.lock(); viewer && !viewer->finishing()) {
                // Cleared so these viewers' later requests are ignored instead of being told
                // again.
                viewer->extensions().get<VideoConnection>().watching = false;
                viewer->sendFrame(cmd::VideoFrame, kNoMoreVideo);
            }
        ch.viewers.erase(v);
    }
}

// Accepted once per connection; repeats are ignored. The payload must be exactly a login record
// followed by six bytes, read as the room id and then the mode.
void onLogOn(CommandContext& ctx) {
    auto& state = ctx.client.extensions().get<VideoConnection>();
    if (state.loggedOn) return;
    if (ctx.payload.size() != static_cast<std::size_t>(TSimpleLogin::kSize) + 6) {
        ctx.client.sendFrame(cmd::VideoLogOn, kRefused);
        ctx.client.closeAfterFlush("bad video log-on");
        return;
    }
    MemoryInputStream in(ctx.payload);
    TSimpleLogin login;
    login.readFromStream(in);
    const std::int32_t roomId = VCTools::readWord(in);
    const std::int32_t mode = VCTools::readInt(in);
    // 0 means the credentials were accepted. The checks below can only turn a success into
    // kRefused.
    std::uint16_t result = ctx.server.logOnResult(login.Username, login.Password);
    const Account* account = ctx.server.findAccount(login.Username);
    // The user must be in the classroom with its main connection: the video channel is not a way
    // into a room.
    if (result == 0 && (!account || (mode != kModePublish && mode != kModeWatch) ||
                        !mainInRoom(ctx.server, account->uid, roomId)))
        result = kRefused;
    // The result goes out before any close, and closeAfterFlush lets the client read it.
    ctx.client.sendFrame(cmd::VideoLogOn, result);
    if (result != 0) {
        ctx.server.counters().logOnFailures++;
        logf("video log-on refused (%u) from %s", result, ctx.client.peerAddress().c_str());
        ctx.client.closeAfterFlush("video log-on refused");
        return;
    }
    // Counts as logged on (idle timeout, trace lines) without being the user's main connection.
    ctx.client.session().account = account;
    ctx.client.session().userTypeId = account->userTypeId;
    state.loggedOn = true;
    // uid, room and mode stay fixed for the life of the connection, and every later handler checks
    // against them.
    state.uid = account->uid;
    state.roomId = roomId;
    state.mode = mode;
}

// Ignored unless the connection logged on to publish and is not already publishing.
void onPublish(CommandContext& ctx) {
    auto& state = ctx.client.extensions().get<VideoConnection>();
    if (!state.loggedOn || state.mode != kModePublish || state.publishing) return;
    const auto format = VideoFormat::read(ctx.payload);
    Client* main = mainInRoom(ctx.server, state.uid, state.roomId);
    // Width and height must each be 1..4096; for example 640x480 passes, while 0x480 or 5000x480
    // is refused.
    const bool sane = format && format->bmih.biWidth >= 1 && format->bmih.biWidth <= kMaxSide &&
                      format->bmih.biHeight >= 1 && format->bmih.biHeight <= kMaxSide;
    // main->room() cannot be null here, because mainInRoom returned main only when it has a room.
    if (!sane || !main || !main->room()->config().allowVideo) {
        ctx.client.sendFrame(cmd::VideoPublish, kRefused);
        ctx.client.closeAfterFlush("video not allowed");
        return;
    }
    VideoChannels& ch = channels(ctx.server);
    // A second publishing connection of the same user replaces the first.
    if (Publisher* old = ch.find(state.uid)) {
        if (auto c = old->connection.lock()) c->close("replaced by a new video connection");
        // Old viewers hear kNoMoreVideo, and the entry is erased. The next line therefore creates
        // a fresh Publisher with an empty ring, numbering again from 1.
        endPublisher(ctx.server, state.uid);
    }
    Publisher& p = ch.publishers[state.uid];
    p.connection = ctx.client.shared_from_this();
    p.roomId = state.roomId;
    p.format = *format;
    // Viewers pace themselves by this rate: 0 would have them divide by zero.
    p.format.frameRate = static_cast<std::uint16_t>(std::clamp<int>(format->frameRate, 1, kMaxFrameRate));
    state.publishing = true;
    ctx.client.sendFrame(cmd::VideoPublish, 0);
    logf("video of %d started: %ux%u", state.uid, p.format.bmih.biWidth, p.format.bmih.biHeight);
    setVideoStatus(ctx.server, state.uid, state.roomId, true);
}

// Stores a frame in the ring; nothing is sent to viewers here, since they pull frames in
// onRequestFrame.
void onFrame(CommandContext& ctx) {
    auto& state = ctx.client.extensions().get<VideoConnection>();
    if (!state.publishing || ctx.payload.size() > kMaxFrame) return;
    Publisher* p = channels(ctx.server).find(state.uid);
    // A connection replaced by a newer publish keeps its publishing flag. This identity check
    // drops its frames.
    if (!p || p->connection.lock().get() != &ctx.client) return;
    const auto frame = FramePayload::parse(ctx.payload);
    if (!frame || frame->data.empty()) return;
    StoredFrame stored;
    stored.seq = p->nextSeq++;
    stored.key = frame->header.isKeyFrame;
    // The whole payload, header included, is kept, so a viewer receives it as the publisher sent
    // it.
    stored.payload = std::make_shared<const Bytes>(ctx.payload.begin(), ctx.payload.end());
    p->add(std::move(stored));
}

// Ignored unless the connection logged on to watch and is not already watching.
void onSubscribe(CommandContext& ctx) {
    auto& state = ctx.client.extensions().get<VideoConnection>();
    if (!state.loggedOn || state.mode != kModeWatch || state.watching) return;
    // Exactly four bytes: the uid to watch. Refusals here leave the connection open, unlike a
    // refused log-on or publish.
    if (ctx.payload.size() != 4) {
        ctx.client.sendFrame(cmd::VideoSubscribe, kRefused);
        return;
    }
    MemoryInputStream in(ctx.payload);
    const std::int32_t target = VCTools::readInt(in);
    VideoChannels& ch = channels(ctx.server);
    const Publisher* p = ch.find(target);
    // The publisher must be streaming into the same room the viewer logged on to.
    if (!p || p->roomId != state.roomId) {
        ctx.client.sendFrame(cmd::VideoSubscribe, kRefused);
        return;
    }
    state.watching = true;
    state.target = target;
    // 0 makes the first request start at the newest key frame.
    state.nextSeq = 0;
    // Recorded so endPublisher can tell this viewer when the stream ends.
    ch.viewers[target].push_back(ctx.client.shared_from_this());
    Bytes answer;
    // The answer carries the stored format, including its clamped frame rate.
    p->format.writeToMD(answer);
    ctx.client.sendFrame(cmd::VideoSubscribe, 0, answer);
}

// Answers each request with at most one frame.
void onRequestFrame(CommandContext& ctx) {
    auto& state = ctx.client.extensions().get<VideoConnection>();
    if (!state.loggedOn || state.mode != kModeWatch) return;
    if (!state.watching) {
        // Asked before a format was agreed, or after the publisher left (already told).
        return;
    }
    const Publisher* p = channels(ctx.server).find(state.target);
    // A viewer whose user has left the room sees no more of it.
    if (p && !mainInRoom(ctx.server, state.uid, state.roomId)) p = nullptr;
    if (!p) {
        state.watching = false;
        ctx.client.sendFrame(cmd::VideoFrame, kNoMoreVideo);
        return;
    }
    const StoredFrame* next = nullptr;
    if (!p->ring.empty()) {
        const std::uint64_t first = p->ring.front().seq;
        const std::uint64_t last = p->ring.back().seq;
        // Example: the ring holds seqs 10..15. nextSeq 12 sends ring[2], which is seq 12. nextSeq
        // 5 or 0 sends the newest key frame. nextSeq 16 finds nothing.
        if (state.nextSeq != 0 && state.nextSeq >= first && state.nextSeq <= last)
            next = &p->ring[static_cast<std::size_t>(state.nextSeq - first)];
        else if (state.nextSeq == 0 || state.nextSeq < first)
            next = p->newestKey();  // new, or fallen behind the ring: start at a picture of its own
    }
    if (!next) {
        // Result 0 with no data: nothing new yet. This covers a viewer already past the newest
        // frame, an empty ring, or a ring with no key frame to start from.
        ctx.client.sendFrame(cmd::VideoFrame, 0);
        return;
    }
    // After a jump to a key frame, the viewer continues from that frame onwards.
    state.nextSeq = next->seq + 1;
    Bytes frame;
    frame.reserve(TCommand::kSize + next->payload->size());
    // A fresh command header carries VideoFrame, the watched uid, the room id and the payload
    // length; the stored bytes follow unchanged.
    TCommand header(cmd::VideoFrame, static_cast<std::uint32_t>(state.target), state.roomId,
                    static_cast<std::uint32_t>(next->payload->size()));
    VCTools::writeCommandMD(frame, header);
    frame.insert(frame.end(), next->payload->begin(), next->payload->end());
    ctx.client.send(std::move(frame));
    ctx.server.counters().relayed++;
}

void onClosed(Server& server, Client& client) {
    auto* state = client.extensions().find<VideoConnection>();
    if (!state || !state->loggedOn) return;
    VideoChannels& ch = channels(server);
    if (state->publishing) {
        Publisher* p = ch.find(state->uid);
        // A stream ends only if this connection still owns it, or its owner is gone. Closing a
        // replaced connection therefore leaves its successor's stream running.
        if (p && p->connection.lock().get() == &client) endPublisher(server, state->uid);
        else if (p && p->connection.expired()) endPublisher(server, state->uid);
    }
    if (state->watching) {
        if (auto v = ch.viewers.find(state->target); v != ch.viewers.end()) {
            // Removes this client together with any viewers that have already gone, and drops the
            // list once it is empty.
            std::erase_if(v->second, [&client](const std::weak_ptr<Client>& w) {
                auto c = w.lock();
                return !c || c.get() == &client;
            });
            if (v->second.empty()) ch.viewers.erase(v);
        }
    }
}

// A publisher whose user leaves the room stops publishing there.
void onLeftRoom(Server& server, Room&, Client& client) {
    VideoChannels& ch = channels(server);
    // client is the main connection, so its uid finds the user's stream, if any.
    Publisher* p = ch.find(client.uid());
    if (!p) return;
    // Locked before endPublisher, because endPublisher erases the Publisher that p points to.
    auto connection = p->connection.lock();
    endPublisher(server, client.uid());
    if (connection) connection->closeAfterFlush("publisher left the room");
}

// Rooms with video tell their participants so in their status packs.
void markVideoAllowed(Server&, Room& room, Client& client) {
    // Set on every join, so a user who joins a room without video does not carry a status from an
    // earlier room.
    client.session().status.Video_Status = room.config().allowVideo ? kVideoOff : 0;
}

}  // namespace

void installVideoFeature(Server& server) {
    HandlerRegistry& registry = videoRegistry(server);
    registry.on(cmd::VideoLogOn, onLogOn);
    registry.on(cmd::VideoPublish, onPublish);
    registry.on(cmd::VideoFrame, onFrame);
    registry.on(cmd::VideoSubscribe, onSubscribe);
    registry.on(cmd::VideoRequestFrame, onRequestFrame);
    // Commands with other ids on a video connection are ignored, and the connection stays open.
    registry.setFallback([](CommandContext&) {});

    server.mainChannel().onJoined(markVideoAllowed);
    server.mainChannel().onLeft(onLeftRoom);
    server.onClientClosed(onClosed);
    // Connections that choose the video selector read their frames against this registry instead
    // of the main channel's.
    server.onSelector(selector::Video, [](Server& s, Client& c) { c.expectFrames(videoRegistry(s)); });
}

}  // namespace veltrin::server
