/*
 * Drives one recorder robot through its life. start opens the part file and the main loopback
 * channel, and onMainFrame steps through the version, log-on and join answers. enterRoom then
 * writes the join answer as block 1, asks for the room's state and opens the audio channel, whose
 * accepted log-on fires `started`. From then on, record writes each frame (or holds it while
 * paused), and keepAlive pings both channels. finish sends a sync request and waits up to
 * kFinishWait for its answer; stop then closes both links, completes or deletes the file and runs
 * `finished` once.
 */
#include "server/features/RecorderRobot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "server/features/LoopbackLink.h"
#include "wire/CommandIds.h"
#include "wire/Handshake.h"
#include "wire/LogOnRecords.h"
#include "wire/Log.h"
#include "wire/VCTools.h"

namespace veltrin::server {

namespace {

// The first block of a recording is the join answer: 54 bytes of addresses, then the room header;
// a player cannot start from anything shorter.
constexpr std::size_t kMinJoinAnswer = 54 + static_cast<std::size_t>(TRoomHeader::kSize);
constexpr auto kKeepAliveEvery = std::chrono::seconds(30);
constexpr auto kFinishWait = std::chrono::seconds(2);
// Asked when finishing: its answer comes after everything the server sent the robot before.
constexpr std::uint16_t kSyncRequest = cmd::HostAccountType;
// Online status byte sent when pausing and resuming: away while paused, present again on resume.
constexpr std::uint8_t kPresent = 0;
constexpr std::uint8_t kAway = 1;
// Stamps count days, so a difference times this gives seconds; for example, stamps 0.5 apart give
// a SessionDuration of 43200.
constexpr double kSecondsPerDay = 86400.0;

// What every channel of a client sends first: the version exchange, the channel selector and
// the credentials; the audio channel adds the room.
Bytes opening(std::int32_t channel, const Account& account, const std::int32_t* roomId) {
    // The main channel logs on with UID 0 and no room. The audio channel sends the account's uid,
    // and after the credentials it sends the room id as a 16-bit word.
    Bytes out;
    VCTools::writeFixedStringMD(out, kClientVersion, kVersionFieldSize);
    VCTools::writeFixedStringMD(out, kClientVersionDate, kVersionDateFieldSize);
    VCTools::writeBEIntMD(out, channel);
    TSimpleLogin login;
    login.UID = roomId ? account.uid : 0;
    login.Username = account.userName;
    login.Password = account.password;
    login.writeToMD(out);
    if (roomId) VCTools::writeWordMD(out, static_cast<std::uint16_t>(*roomId));
    return out;
}

}  // namespace

// account_ is a reference, so the Account passed in has to outlive the robot.
RecorderRobot::RecorderRobot(asio::io_context& io, const Account& account, RobotSetup setup, Events events)
    : io_(io), account_(account), setup_(std::move(setup)), events_(std::move(events)), keepAliveTimer_(io) {}

// Closes any link still open when the robot is released without stop having run.
RecorderRobot::~RecorderRobot() {
    if (main_) main_->close();
    if (audio_) audio_->close();
}

bool RecorderRobot::start(const asio::ip::tcp::endpoint& server) {
    // The file is opened before anything connects, so a false result leaves no connection and no
    // event.
    if (!writer_.open(setup_.partPath)) {
        logf("recorder for room %d: %s", setup_.roomId, writer_.error().c_str());
        return false;
    }
    server_ = server;
    main_ = std::make_shared<LoopbackLink>(io_, setup_.maxPayload);
    // weak_from_this needs the robot to be owned by a shared_ptr. The callbacks hold it weakly, so
    // a link never keeps the robot alive, and a released robot ignores late frames.
    std::weak_ptr<RecorderRobot> weak = weak_from_this();
    main_->connect(
        server_, opening(selector::Main, account_, nullptr),
        [weak](const TCommand& h, std::span<const std::uint8_t> p) {
            if (auto self = weak.lock()) self->onMainFrame(h, p);
        },
        [weak](const std::string& reason) {
            if (auto self = weak.lock()) self->stop("main channel: " + reason);
        });
    return true;
}

void RecorderRobot::onMainFrame(const TCommand& header, std::span<const std::uint8_t> payload) {
    // Each accepted answer moves mainStep_ one step on: first the version exchange, then the
    // log-on.
    switch (mainStep_) {
        case Step::Version:
            if (header.Result != 0) return stop("version refused");
            mainStep_ = Step::LogOn;
            return;
        case Step::LogOn: {
            if (header.Result != 0) return stop("log-on refused (" + std::to_string(header.Result) + ")");
            // The join request is sent only once the log-on is accepted.
            mainStep_ = Step::Join;
            Bytes room;
            VCTools::writeIntMD(room, setup_.roomId);
            sendMain(cmd::JoinVirtualRoom, room);
            return;
        }
        case Step::Join:
            if (header.CommandID != cmd::JoinVirtualRoom) return;  // nothing before the room counts
            if (header.Result != 0) return stop("join refused (" + std::to_string(header.Result) + ")");
            if (payload.size() < kMinJoinAnswer) return stop("join answer too short");
            enterRoom(header, payload);
            return;
        case Step::InRoom:
            // While finishing, the sync answer shows that every earlier frame has arrived, so it
            // ends the recording and is not itself recorded; other frames are still recorded until
            // it comes.
            if (!finishReason_.empty() && header.CommandID == kSyncRequest) return stop(finishReason_);
            record(header, payload);
            return;
    }
}

void RecorderRobot::finish(const std::string& reason) {
    // Anything other than a running recording with an open main channel and no finish in progress
    // stops at once; a second finish during the wait therefore stops immediately with its own
    // reason.
    if (state_ != State::Recording || !finishReason_.empty() || !main_ || !main_->open()) return stop(reason);
    finishReason_ = reason;
    sendMain(kSyncRequest);
    // The keep-alive timer is reused. Setting a new expiry cancels its pending wait, whose handler
    // returns on the error, so keep-alives end while finishing.
    keepAliveTimer_.expires_after(kFinishWait);
    std::weak_ptr<RecorderRobot> weak = weak_from_this();
    keepAliveTimer_.async_wait([weak](const asio::error_code& ec) {
        if (auto self = weak.lock(); self && !ec) self->stop(self->finishReason_);
    });
}

void RecorderRobot::enterRoom(const TCommand& header, std::span<const std::uint8_t> payload) {
    startStamp_ = stamp();
    write(header, payload);
    // A failed write of block 1 has already run stop, so the robot is Finished and never enters
    // Recording.
    if (state_ == State::Finished) return;
    mainStep_ = Step::InRoom;
    state_ = State::Recording;

    // What a client asks for after joining, so that the recording opens with the room's state.
    Bytes yes;
    VCTools::writeBooleanMD(yes, true);
    Bytes zero;
    VCTools::writeIntMD(zero, 0);
    // These requests go out right after the join, so their answers are recorded close behind block
    // 1.
    sendMain(cmd::GetClientIDs);
    sendMain(cmd::LoadServerBoards, yes);
    sendMain(cmd::GetActiveBoard);
    sendMain(cmd::GetUrl);
    sendMain(cmd::GetBoardView, zero);
    for (const cmd::Id request : {cmd::ClientStatusPack, cmd::GetChatStatus, cmd::GetNotesStatus, cmd::TextChatLog})
        sendMain(request);
    // The audio channel is opened only once the room is joined, and `started` waits for its
    // log-on.
    openAudio();
    keepAlive();
    logf("recorder for room %d is recording into %s", setup_.roomId, setup_.partPath.c_str());
}

void RecorderRobot::openAudio() {
    audio_ = std::make_shared<LoopbackLink>(io_, setup_.maxPayload);
    std::weak_ptr<RecorderRobot> weak = weak_from_this();
    audio_->connect(
        server_, opening(selector::Audio, account_, &setup_.roomId),
        [weak](const TCommand& h, std::span<const std::uint8_t> p) {
            if (auto self = weak.lock()) self->onAudioFrame(h, p);
        },
        [weak](const std::string& reason) {
            if (auto self = weak.lock()) self->stop("audio channel: " + reason);
        });
}

void RecorderRobot::onAudioFrame(const TCommand& header, std::span<const std::uint8_t> payload) {
    switch (audioStep_) {
        case Step::Version:
            if (header.Result != 0) return stop("audio version refused");
            audioStep_ = Step::LogOn;
            return;
        case Step::LogOn:
            if (header.Result != 0) return stop("audio log-on refused (" + std::to_string(header.Result) + ")");
            // The audio channel has no join step and goes straight from log-on to InRoom.
            audioStep_ = Step::InRoom;
            // Started means every channel is recorded: a speaker heard from now on is in the file.
            if (events_.started) events_.started(*this);
            return;
        default:
            // Only incoming voice blocks are recorded from the audio channel.
            if (header.CommandID == cmd::AudioBlockIn) record(header, payload);
            return;
    }
}

void RecorderRobot::record(const TCommand& header, std::span<const std::uint8_t> payload) {
    // Frames arriving before the join answer is written, or after stop, are dropped.
    if (state_ != State::Recording) return;
    if (!paused_) {
        write(header, payload);
        return;
    }
    if (header.CommandID == cmd::AudioBlockIn || header.CommandID == cmd::Pointer) return;
    held_.push_back({header, Bytes(payload.begin(), payload.end())});
    // The held size counts each frame's header too. For example, 1100 held frames with 32 KiB
    // payloads pass kMaxHeldBytes (32 MiB) and are written out at once.
    heldBytes_ += TCommand::kSize + payload.size();
    if (heldBytes_ > kMaxHeldBytes) writeHeld();
}

void RecorderRobot::write(const TCommand& header, std::span<const std::uint8_t> payload) {
    // A failed append stops the robot; the writer keeps its error for the log.
    if (writer_.append(header, stamp(), payload)) return;
    logf("recorder for room %d: %s", setup_.roomId, writer_.error().c_str());
    stop("write error");
}

void RecorderRobot::writeHeld() {
    // Held frames go in at the time they are let through: a replay then shows the paused stretch
    // as one moment, and the time stamps stay in order.
    auto held = std::move(held_);
    // Clearing after the move leaves held_ reliably empty before the frames are written.
    held_.clear();
    heldBytes_ = 0;
    for (const Held& h : held) {
        // After a failed write the remaining held frames are dropped, because write has already
        // stopped the robot.
        if (writer_.failed()) return;
        write(h.header, h.payload);
    }
}

bool RecorderRobot::togglePause() {
    // Refused before recording starts, after it ends, and while finishing.
    if (state_ != State::Recording || !finishReason_.empty()) return false;
    paused_ = !paused_;
    Bytes status;
    VCTools::writeByteMD(status, paused_ ? kAway : kPresent);
    sendMain(cmd::OnlineStatus, status);
    // Resuming writes everything held, each frame stamped with the current time.
    if (!paused_) writeHeld();
    return true;
}

void RecorderRobot::sendMain(std::uint16_t commandId, const Bytes& payload) {
    if (!main_) return;
    // Each frame sent names the robot's uid and the room.
    main_->send(encodeFrame(TCommand(commandId, static_cast<std::uint32_t>(account_.uid), setup_.roomId), payload));
}

void RecorderRobot::keepAlive() {
    keepAliveTimer_.expires_after(kKeepAliveEvery);
    std::weak_ptr<RecorderRobot> weak = weak_from_this();
    keepAliveTimer_.async_wait([weak](const asio::error_code& ec) {
        auto self = weak.lock();
        // The chain ends on cancellation, on release, on leaving Recording or on finishing;
        // otherwise it re-arms itself every kKeepAliveEvery.
        if (ec || !self || self->state_ != State::Recording || !self->finishReason_.empty()) return;
        self->sendMain(cmd::KeepAlive);
        if (self->audio_)
            self->audio_->send(encodeFrame(
                TCommand(cmd::AudioKeepAlive, static_cast<std::uint32_t>(self->account_.uid), self->setup_.roomId), {}));
        self->keepAlive();
    });
}

double RecorderRobot::stamp() {
    const double now = VCTools::convertToDouble(std::chrono::system_clock::now());
    // Stamps never go back: if the system clock steps back, the last stamp is repeated, which
    // keeps blocks in time order.
    lastStamp_ = std::max(lastStamp_, now);
    return lastStamp_;
}

void RecorderRobot::stop(const std::string& reason) {
    // Reaching Finished means later calls return here, so the file is completed and `finished`
    // runs only once.
    if (state_ == State::Finished) return;
    const bool wasRecording = state_ == State::Recording;
    state_ = State::Finished;
    auto keep = shared_from_this();  // `finished` may drop the owner's reference
    keepAliveTimer_.cancel();
    if (main_) main_->close();
    if (audio_) audio_->close();

    RobotOutcome outcome;
    outcome.reason = reason;
    if (wasRecording) {
        // Held frames are written before the header, so its block count and size include them.
        if (!writer_.failed()) writeHeld();
        RecordingHeader header;
        header.ID = setup_.recordingId;
        header.Name = setup_.roomName;
        header.Description = setup_.recorderName;
        header.OriginalFileName = setup_.fileName;
        header.RecStartTime = startStamp_;
        header.RecEndTime = stamp();
        header.SessionDuration =
            static_cast<std::int32_t>(std::lround((header.RecEndTime - header.RecStartTime) * kSecondsPerDay));
        outcome.writeFailed = !writer_.finish(header);
        if (outcome.writeFailed) logf("recorder for room %d: %s", setup_.roomId, writer_.error().c_str());
        // recorded stays true after a write failure, because the header is still written and what
        // reached the disk stays playable.
        outcome.recorded = true;
    } else {
        // Nothing of the room was written: the file is no recording.
        writer_.abandon();
        std::remove(setup_.partPath.c_str());
    }
    // The counts are reported in both cases; for a deleted file they describe only what was
    // written before the deletion.
    outcome.blocks = writer_.blocks();
    outcome.bytes = writer_.bytes();
    logf("recorder for room %d stopped (%s): %d blocks, %llu bytes", setup_.roomId, reason.c_str(), outcome.blocks,
         static_cast<unsigned long long>(outcome.bytes));
    if (events_.finished) events_.finished(*this, outcome);
}

}  // namespace veltrin::server
