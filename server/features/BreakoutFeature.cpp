#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "server/core/Client.h"
#include "server/core/Payload.h"
#include "server/core/Records.h"
#include "server/core/Relay.h"
#include "server/core/Server.h"
#include "server/features/Features.h"
#include "wire/CommandIds.h"
#include "wire/VCTools.h"

namespace veltrin::server {

namespace {

// Breakout rooms take the free ids below the main rooms' range.
constexpr std::int32_t kFirstMainRoomId = 1000;
constexpr std::size_t kMaxBreakoutsPerRoom = 50;
constexpr int kRoomNameSize = 199;
constexpr std::uint16_t kRefused = 1;

// Which main room every breakout room belongs to, and each main room's breakout rooms.
struct BreakoutBook {
    std::map<std::int32_t, std::int32_t> mainOf;
    std::map<std::int32_t, std::vector<std::int32_t>> breakoutsOf;
};

// The room a participant left last, so that the join that follows can be announced as a move.
struct LastRoom {
    std::int32_t id = 0;
};

BreakoutBook& book(Server& server) { return server.extensions().get<BreakoutBook>(); }

std::int32_t mainRoomOf(Server& server, std::int32_t roomId) {
    const auto& b = book(server);
    const auto it = b.mainOf.find(roomId);
    return it == b.mainOf.end() ? roomId : it->second;
}

// The main room and its breakout rooms, main room first.
std::vector<Room*> family(Server& server, std::int32_t mainId) {
    std::vector<Room*> out;
    if (Room* main = server.findRoom(mainId)) out.push_back(main);
    const auto& b = book(server);
    if (const auto it = b.breakoutsOf.find(mainId); it != b.breakoutsOf.end())
        for (const std::int32_t id : it->second)
            if (Room* r = server.findRoom(id)) out.push_back(r);
    return out;
}

bool inFamily(Server& server, std::int32_t mainId, std::int32_t roomId) {
    return mainRoomOf(server, roomId) == mainId && server.findRoom(roomId) != nullptr;
}

std::int32_t nextFreeId(Server& server) {
    for (std::int32_t id = 1; id < kFirstMainRoomId; ++id)
        if (!server.findRoom(id)) return id;
    return 0;
}

void onStatus(CommandContext& ctx) {
    Room* room = ctx.client.room();
    if (!room) return;
    const Room* main = ctx.server.findRoom(mainRoomOf(ctx.server, room->id()));
    Bytes payload;
    VCTools::writeBooleanMD(payload, main && main->config().allowBreakouts);
    ctx.client.sendFrame(cmd::BreakoutRoomStatus, 0, payload);
}

void onCreate(CommandContext& ctx) {
    Room* room = ctx.client.room();
    if (!room || !ctx.client.privileged()) return;
    MemoryInputStream in(ctx.payload);
    std::string name;
    if (ctx.payload.size() >= static_cast<std::size_t>(kRoomNameSize) + 1) name = VCTools::readFixedString(in, kRoomNameSize);
    const std::int32_t mainId = mainRoomOf(ctx.server, room->id());
    Room* main = ctx.server.findRoom(mainId);
    auto& b = book(ctx.server);
    const std::int32_t id = nextFreeId(ctx.server);
    if (!main || !main->config().allowBreakouts || b.breakoutsOf[mainId].size() >= kMaxBreakoutsPerRoom || id == 0) {
        ctx.client.sendFrame(cmd::CreateBreakoutRoom, kRefused);
        return;
    }
    RoomConfig config = main->config();
    config.id = id;
    config.name = name.empty() ? "Breakout " + std::to_string(id) : name;
    config.welcomeUrl.clear();
    if (!ctx.server.addRoom(std::move(config))) {
        ctx.client.sendFrame(cmd::CreateBreakoutRoom, kRefused);
        return;
    }
    b.mainOf[id] = mainId;
    b.breakoutsOf[mainId].push_back(id);
    Bytes payload;
    VCTools::writeIntMD(payload, id);
    ctx.client.sendFrame(cmd::CreateBreakoutRoom, 0, payload);
}

void onList(CommandContext& ctx) {
    Room* room = ctx.client.room();
    if (!room) return;
    Bytes payload;
    for (Room* r : family(ctx.server, mainRoomOf(ctx.server, room->id()))) makeRoomHeader(*r).writeToMD(payload);
    ctx.client.sendFrame(cmd::LoadBreakoutRooms, 0, payload);
}

// Only the rooms of the asker's own family are listed with their participants.
void onListUsers(CommandContext& ctx) {
    Room* room = ctx.client.room();
    PayloadReader p(ctx.payload);
    const std::int32_t roomId = p.readInt();
    if (!room || !p.complete()) return;
    Bytes payload;
    VCTools::writeIntMD(payload, roomId);
    if (inFamily(ctx.server, mainRoomOf(ctx.server, room->id()), roomId))
        for (const Client* c : ctx.server.findRoom(roomId)->participants()) makeClientRecord(*c).writeToMD(payload);
    ctx.client.sendFrame(cmd::ListUsersOfRoom, 0, payload);
}

// A moderator moves a participant of its family of rooms to another room of it: the participant is
// told, and may then join that room even where the room asks for an entry token.
void onPlace(CommandContext& ctx) {
    Room* room = ctx.client.room();
    PayloadReader p(ctx.payload);
    const std::int32_t userId = p.readInt();
    const std::int32_t roomId = p.readInt();
    if (!room || !p.complete() || !ctx.client.privileged()) return;
    const std::int32_t mainId = mainRoomOf(ctx.server, room->id());
    Client* target = ctx.server.findOnline(userId);
    if (!target || !target->room() || mainRoomOf(ctx.server, target->room()->id()) != mainId) return;
    if (!inFamily(ctx.server, mainId, roomId)) return;
    target->session().tokenRooms.insert(roomId);
    Bytes payload;
    VCTools::writeIntMD(payload, userId);
    VCTools::writeIntMD(payload, roomId);
    target->send(frameFrom(ctx.client, *room, cmd::PlaceUserInRoom, 0, payload));
    ctx.server.counters().relayed++;
}

void onLeft(Server& server, Room& room, Client& client) {
    client.extensions().get<LastRoom>().id = room.id();
    const std::int32_t mainId = mainRoomOf(server, room.id());
    if (!book(server).breakoutsOf.contains(mainId)) return;
    // The breakout rooms go once the main room and all of them are empty; later, because the other
    // features still see this room while the leave is announced.
    asio::post(server.io(), [&server, mainId] {
        auto& b = book(server);
        const auto it = b.breakoutsOf.find(mainId);
        if (it == b.breakoutsOf.end()) return;
        for (Room* r : family(server, mainId))
            if (r->count() != 0) return;
        for (const std::int32_t id : it->second) {
            server.removeRoom(id);
            b.mainOf.erase(id);
        }
        b.breakoutsOf.erase(it);
    });
}

// A join straight after leaving another room of the same family is a move: the moderators of the
// family hear of it (old room, new room) and refresh both.
void onJoined(Server& server, Room& room, Client& client) {
    auto& last = client.extensions().get<LastRoom>();
    const std::int32_t from = std::exchange(last.id, 0);
    if (from == 0 || from == room.id()) return;
    const std::int32_t mainId = mainRoomOf(server, room.id());
    if (mainRoomOf(server, from) != mainId) return;
    Bytes payload;
    VCTools::writeIntMD(payload, from);
    VCTools::writeIntMD(payload, room.id());
    const auto frame = frameFrom(client, room, cmd::RoomChangeNotify, 0, payload);
    for (Room* r : family(server, mainId))
        for (Client* c : r->participants())
            if (c->privileged()) {
                c->send(frame);
                server.counters().relayed++;
            }
}

}  // namespace

void installBreakoutFeature(Server& server) {
    HandlerRegistry& r = server.mainChannel();
    r.on(cmd::BreakoutRoomStatus, onStatus);
    r.on(cmd::CreateBreakoutRoom, onCreate);
    r.on(cmd::LoadBreakoutRooms, onList);
    r.on(cmd::ListUsersOfRoom, onListUsers);
    r.on(cmd::PlaceUserInRoom, onPlace);
    r.onLeft(onLeft);
    r.onJoined(onJoined);
}

}  // namespace veltrin::server
