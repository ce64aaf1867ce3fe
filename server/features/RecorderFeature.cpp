/*
 * Runs at most one recorder robot per room for moderators. A start request checks the room's
 * permission and opens the recording store, then creates a robot account with a fresh uid and a
 * random password and starts a RecorderRobot that connects back to this server. Robots are kept in
 * per-server Recorders state keyed by room id, and stop requests, pause requests and a
 * participant's leaving act on that robot. When a robot ends, its `finished` event runs
 * `published`, which forgets the robot, warns moderators of a write failure, publishes the
 * recorded file and answers whoever asked it to stop.
 */
#include <map>
#include <memory>
#include <random>

#include "server/core/Client.h"
#include "server/core/HandlerRegistry.h"
#include "server/core/Room.h"
#include "server/core/Server.h"
#include "server/features/Features.h"
#include "server/features/RecorderRobot.h"
#include "server/features/RecordingStore.h"
#include "wire/CommandIds.h"
#include "wire/Log.h"
#include "wire/RecorderConfiguration.h"
#include "wire/RecorderIdentity.h"
#include "wire/Streams.h"

namespace veltrin::server {

namespace {

// Results of the recorder requests. The client counts 42 on a start as success.
constexpr std::uint16_t kRecorderNotAllowed = 1;  // start: the room does not allow recordings
constexpr std::uint16_t kNoRecorder = 1;          // pause, stop: nothing is recording
constexpr std::uint16_t kCannotWrite = 2;
constexpr std::uint16_t kAlreadyRunning = 42;

constexpr char kDefaultRobotName[] = "Session Recorder (Robot)";
// Robot accounts take uids from here up, clear of the configured ones.
constexpr std::int32_t kFirstRobotUid = 900000;

// The robot of every room that has one, from the start request until its recording ends.
struct Recorders {
    // Entries are added only after a successful start and removed in `published`, so robotOf finds
    // a robot from its start until it ends, including while it is still logging on.
    std::map<std::int32_t, std::shared_ptr<RecorderRobot>> byRoom;
    // Who asked a room's robot to stop: answered once its recording is complete.
    std::map<std::int32_t, std::vector<std::int32_t>> stopRequests;
    // Pre-incremented for each robot's recordingId, so the first recording gets 1.
    std::int32_t recordings = 0;
    // Next robot uid to try. It only grows, and onStart skips any uid already taken.
    std::int32_t nextUid = kFirstRobotUid;
};

Recorders& recorders(Server& server) { return server.extensions().get<Recorders>(); }

// Answers go only to a requester who is still online; one who has left gets nothing.
void answer(Server& server, std::int32_t uid, std::uint16_t commandId, std::uint16_t result) {
    if (Client* c = server.findOnline(uid)) c->sendFrame(commandId, result);
}

// Four 32-bit values from the random device, each printed as eight zero-padded hex digits, make a
// 32-character password. `part` has room for the eight digits and the terminating null.
std::string randomPassword() {
    std::random_device device;
    std::string out;
    for (int i = 0; i < 4; ++i) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", device());
        out += part;
    }
    return out;
}

// Where the robot reaches this server: a listener bound to every address is reached on loopback.
std::optional<asio::ip::tcp::endpoint> ownEndpoint(Server& server) {
    // Without a listening endpoint there is nowhere to connect, and onStart answers kCannotWrite.
    if (server.endpoints().empty()) return std::nullopt;
    asio::ip::tcp::endpoint e = server.endpoints().front();
    if (e.address().is_unspecified())
        e.address(e.address().is_v6() ? asio::ip::address(asio::ip::address_v6::loopback())
                                      : asio::ip::address(asio::ip::address_v4::loopback()));
    return e;
}

void published(Server& server, RecorderRobot& robot, const RobotOutcome& outcome) {
    const RobotSetup& setup = robot.setup();
    Recorders& all = recorders(server);
    all.byRoom.erase(setup.roomId);
    // operator[] yields an empty list when nobody asked to stop, and the moved-out entry is erased
    // either way.
    const auto requesters = std::move(all.stopRequests[setup.roomId]);
    all.stopRequests.erase(setup.roomId);
    Room* room = server.findRoom(setup.roomId);
    if (outcome.writeFailed && room) {
        // The moderators' clients learn that the recorder has exited.
        for (Client* c : std::vector<Client*>(room->participants()))
            if (c->privileged()) c->sendFrame(cmd::StopRecorder, kCannotWrite);
    }
    if (outcome.recorded) {
        auto& store = server.extensions().get<RecordingStore>();
        // fileName is set in onStart as name plus ".vc8", so dropping the last four characters
        // gives back the reserved name; for example, "abc.vc8" becomes "abc".
        const std::string name = setup.fileName.substr(0, setup.fileName.size() - 4);
        // A write failure still publishes whatever reached the disk, because `recorded` is set
        // regardless; a failed publish leaves no notice.
        if (auto r = store.publish(name, setup.roomId, outcome.blocks, outcome.bytes))
            server.notice("recorded " + std::to_string(setup.roomId) + " " + store.urlOf(*r) +
                          " blocks=" + std::to_string(r->blocks) + " bytes=" + std::to_string(r->bytes));
    }
    // Stop requesters are answered with success once the file is handled, whatever the outcome.
    for (const std::int32_t uid : requesters) answer(server, uid, cmd::StopRecorder, 0);
}

void onStart(CommandContext& ctx) {
    Server& server = ctx.server;
    Room* room = ctx.client.room();
    // Non-privileged senders, senders outside a room and short payloads get no answer at all.
    if (!room || !ctx.client.privileged()) return;
    if (ctx.payload.size() < static_cast<std::size_t>(TRecorderConfiguration::kSize)) return;
    const std::int32_t requester = ctx.client.uid();
    Recorders& all = recorders(server);
    if (all.byRoom.contains(room->id())) return ctx.client.sendFrame(cmd::StartRecorder, kAlreadyRunning);
    if (!room->config().allowRecordings) return ctx.client.sendFrame(cmd::StartRecorder, kRecorderNotAllowed);

    MemoryInputStream in(ctx.payload);
    TRecorderConfiguration configuration;
    configuration.readFromStream(in);
    // An empty configured name falls back to kDefaultRobotName, which is used for the account's
    // names and the recording's description.
    const std::string robotName = configuration.RecorderName.empty() ? kDefaultRobotName : configuration.RecorderName;

    auto& store = server.extensions().get<RecordingStore>();
    const auto endpoint = ownEndpoint(server);
    if (!endpoint || !store.open(server.options().recordingsDir))
        return ctx.client.sendFrame(cmd::StartRecorder, kCannotWrite);

    // The reserved name is used for the account ("recorder-NAME"), the file NAME.vc8 and its part
    // path.
    const std::string name = store.reserveName(room->id());
    while (server.uidTaken(all.nextUid)) ++all.nextUid;
    Account account;
    // Post-increment hands out the free uid and moves past it, so the next start searches from the
    // following one.
    account.uid = all.nextUid++;
    account.userName = "recorder-" + name;
    account.password = randomPassword();
    account.fullName = robotName;
    account.displayName = robotName;
    account.email = kRecorderEmail;
    account.recordsRoom = room->id();
    // The robot keeps a reference to this stored account, so the account must stay in the server
    // for the robot's whole life.
    const Account& robotAccount = server.addAccount(std::move(account));

    RobotSetup setup;
    setup.roomId = room->id();
    setup.roomName = room->config().name;
    setup.recorderName = robotName;
    setup.fileName = name + ".vc8";
    setup.partPath = store.partPath(name).string();
    setup.recordingId = ++all.recordings;
    setup.maxPayload = server.options().maxPayload;

    // The requester hears once: when the robot records, or that it could not start.
    auto answered = std::make_shared<bool>(false);
    RecorderRobot::Events events;
    // Runs once the robot is in the room and on its audio channel. It marks the requester as
    // answered, so that `finished` does not answer again.
    events.started = [&server, requester, answered](RecorderRobot&) {
        *answered = true;
        answer(server, requester, cmd::StartRecorder, 0);
    };
    // If the robot ends before it started recording, the requester learns of the failure here; in
    // every case `published` then cleans up.
    events.finished = [&server, requester, answered](RecorderRobot& robot, const RobotOutcome& outcome) {
        if (!*answered) answer(server, requester, cmd::StartRecorder, kCannotWrite);
        published(server, robot, outcome);
    };
    auto robot = std::make_shared<RecorderRobot>(server.io(), robotAccount, std::move(setup), std::move(events));
    // A robot whose start fails is not kept, and no event of it runs.
    if (!robot->start(*endpoint)) return ctx.client.sendFrame(cmd::StartRecorder, kCannotWrite);
    all.byRoom[room->id()] = std::move(robot);
}

RecorderRobot* robotOf(Server& server, const Room* room) {
    if (!room) return nullptr;
    auto& byRoom = recorders(server).byRoom;
    auto it = byRoom.find(room->id());
    return it == byRoom.end() ? nullptr : it->second.get();
}

void onStop(CommandContext& ctx) {
    Room* room = ctx.client.room();
    if (!room || !ctx.client.privileged()) return;
    RecorderRobot* robot = robotOf(ctx.server, room);
    if (!robot) return ctx.client.sendFrame(cmd::StopRecorder, kNoRecorder);
    // The requester is listed before finish is called, because finish may stop at once and run
    // `published` synchronously, and `published` answers only the uids already listed.
    recorders(ctx.server).stopRequests[room->id()].push_back(ctx.client.uid());
    robot->finish("stopped by user " + std::to_string(ctx.client.uid()));
}

void onPause(CommandContext& ctx) {
    Room* room = ctx.client.room();
    if (!room || !ctx.client.privileged()) return;
    RecorderRobot* robot = robotOf(ctx.server, room);
    // togglePause returns false when the robot is not recording or is finishing, and the client
    // then sees kNoRecorder.
    ctx.client.sendFrame(cmd::PauseRecorder, robot && robot->togglePause() ? 0 : kNoRecorder);
}

// A recording ends with its robot's connection, and when nobody but the robot is left to record.
void onLeft(Server& server, Room& room, Client& leaver) {
    RecorderRobot* robot = robotOf(server, &room);
    if (!robot) return;
    // The robot's own leaving ends the recording at once, because with its connection gone no sync
    // answer can arrive.
    if (leaver.uid() == robot->uid()) return robot->stop("the robot left the room");
    // Any participant other than the robot keeps the recording going. A room left to the robot
    // alone, or empty, ends it.
    for (const Client* c : room.participants())
        if (c->uid() != robot->uid()) return;
    robot->finish("the last participant left");
}

}  // namespace

void installRecorderFeature(Server& server) {
    HandlerRegistry& r = server.mainChannel();
    r.on(cmd::StartRecorder, onStart);
    r.on(cmd::StopRecorder, onStop);
    r.on(cmd::PauseRecorder, onPause);
    r.onLeft(onLeft);
    server.onStop([&server] {
        // Every recording is completed and kept: a stopped server leaves no half-written file.
        auto robots = recorders(server).byRoom;
        for (auto& [room, robot] : robots) robot->stop("server stopping");
    });
    // The "recordings" control command answers with the names of all published recordings,
    // separated by spaces.
    server.onControl("recordings", [&server](const std::string&) {
        std::string out = "recordings";
        for (const auto& rec : server.extensions().get<RecordingStore>().published()) out += " " + rec.name;
        return out;
    });
}

}  // namespace veltrin::server
