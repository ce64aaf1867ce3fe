/*
 * Runs the demo's scripted attendee. The connection's reader thread (through Frames) and the
 * recorded voice report what they learn with post(), which queues an Event under the mutex and
 * wakes run(). run() alone handles the queued events, keeps the participant map, tells
 * AttendeeScript whether a teacher is present and performs the due steps as typing, chat, hand and
 * floor commands. A join asks for the client list and opens the audio channel. A granted floor
 * starts the microphone, and Spoken stops it and releases the floor.
 */
#include "AttendeeSession.h"

#include <utility>

#include "RecordedVoice.h"
#include "session/FrameHandler.h"
#include "wire/ClientStatusPack.h"
#include "wire/CommandIds.h"
#include "wire/Log.h"
#include "wire/PingPacket.h"
#include "wire/TCommand.h"
#include "wire/UserItem.h"
#include "wire/VCTools.h"

namespace veltrin::attendee {

namespace {

constexpr int kPublicMessage = 0;
constexpr int kRaisedHand = 1;
constexpr int kNoMotion = 0;
// The classroom's own number of speaker slots; the attendee plays none of them.
constexpr int kPlayers = 5;
constexpr int kSpeexWideband = 0;
// Status reports of the main connection: the reader or the writer ended.
constexpr int kReaderEnded = 2;
constexpr int kWriterEnded = 3;

}  // namespace

// Reads what the script needs from the main connection, on its reader thread. Pings are answered
// here at once, as every client acknowledges them.
class AttendeeSession::Frames final : public FrameHandler {
public:
    // Holds only references, so the session and the connection must outlive the handler.
    Frames(AttendeeSession& session, std::int32_t uid, OutgoingCommands& connection)
        : session_(session), uid_(uid), connection_(connection) {}

    void HandleInput(const TCommand& command, std::span<const std::uint8_t> payload) override {
        MemoryInputStream is(payload);
        const auto sender = static_cast<std::int32_t>(command.UserID);
        switch (command.CommandID) {
            case cmd::JoinVirtualRoom:
                session_.post(
                    {command.Result == 0 ? EventKind::Joined : EventKind::JoinDenied, command.Result});
                break;
            case cmd::GetClientIDs: {
                // The first item is a head whose UID field holds the count; the loop stops at that
                // count or when no whole item remains, so a head claiming 3 items before 2 items
                // yields 2 Arrived events.
                if (command.Result != 0 || payload.size() < static_cast<std::size_t>(TUserItem::kSize)) break;
                TUserItem head;
                head.readFromStream(is);
                for (std::int32_t i = 0;
                     i < head.UID && is.buffered() >= static_cast<std::size_t>(TUserItem::kSize); ++i) {
                    TUserItem item;
                    item.readFromStream(is);
                    // A positive user type marks a moderator, which teacherHere() counts as a
                    // teacher.
                    session_.post({EventKind::Arrived, item.UID, item.UserTypeID > 0});
                }
                break;
            }
            case cmd::LoginNotifyEx: {
                if (command.Result != 0 || payload.size() < static_cast<std::size_t>(TUserItem::kSize)) break;
                TUserItem item;
                item.readFromStream(is);
                session_.post({EventKind::Arrived, item.UID, item.UserTypeID > 0});
                break;
            }
            case cmd::PartNotify:
                // The leaver is identified by the command's sender.
                if (command.Result == 0) session_.post({EventKind::Left, sender});
                break;
            case cmd::ObtainSpeakingChannel:
                // Granted: the server's echo to everybody names the speaker; refused: to the asker alone.
                if (command.Result != 0) {
                    session_.post({EventKind::FloorRefused, command.Result});
                } else if (sender == uid_ || sender == 0) {
                    session_.post({EventKind::FloorGranted});
                }
                break;
            case cmd::PingPacket:
                // Answered here on the reader thread, not queued, so run()'s waits never delay the
                // acknowledgement; a payload shorter than a ping packet gets no answer.
                if (command.Result == 0 && payload.size() >= static_cast<std::size_t>(TPingPacket::kSize))
                    connection_.send_ContentDoneToUid(sender);
                break;
            case cmd::DualUserDisconnect:
                logLine("attendee: logged on elsewhere");
                session_.post({EventKind::Ended});
                break;
            default:
                break;
        }
    }

private:
    AttendeeSession& session_;
    const std::int32_t uid_;
    OutgoingCommands& connection_;
};

// The voice device's callback posts Spoken once the recorded question has played.
AttendeeSession::AttendeeSession(AttendeeOptions options)
    : options_(std::move(options)),
      devices_(
          std::make_unique<RecordedVoiceDevices>(options_.question, [this] { post({EventKind::Spoken}); })),
      connector_(*this, ConnectorSettings{}),
      script_(options_.timing) {}

AttendeeSession::~AttendeeSession() {
    // The audio channel first: its microphone reports to this object.
    if (audio_) audio_->DisconnectAudio();
    audio_.reset();
    // The connect sequence is cancelled before the socket is closed and released only afterwards.
    if (sequence_) sequence_->cancel();
    connector_.DisconnectSocket();
    sequence_.reset();
}

void AttendeeSession::post(Event event) {
    {
        std::lock_guard lock(mutex_);
        events_.push_back(event);
    }
    // Notified after the lock is released, so the woken run() can take the mutex at once.
    wake_.notify_one();
}

void AttendeeSession::stop() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so the wait predicate in run() sees it; the notify wakes a wait that
        // has no events.
        stopped_ = true;
    }
    wake_.notify_one();
}

void AttendeeSession::Safe_NotifyConnectionStatusChange(int status) {
    // Only the end of the reader or the writer ends the session; other status codes are ignored.
    if (status == kReaderEnded || status == kWriterEnded) post({EventKind::Ended});
}

void AttendeeSession::Safe_SetClientRecord(const TClientRecord&) {}

void AttendeeSession::Safe_UpdateNeeded(const std::string& serverVersion, const std::string&) {
    logf("attendee: the server (%s) wants a newer client", serverVersion.c_str());
}

void AttendeeSession::Safe_ReceiveConnectionResult(int result) {
    post({EventKind::ConnectResult, result});
}

std::unique_ptr<FrameHandler> AttendeeSession::createFrameHandler(int uid, int,
                                                                  OutgoingCommands& connection) {
    return std::make_unique<Frames>(*this, uid, connection);
}

void AttendeeSession::Safe_NotifyAudioStatusChange(int code, bool, bool microphoneOk) {
    if (code == audio::kAudioConnected)
        logf("attendee: audio channel up (microphone %s)", microphoneOk ? "ready" : "missing");
}

bool AttendeeSession::teacherHere() const {
    // Any moderator other than the attendee itself; an empty map means no teacher.
    for (const auto& [uid, moderator] : participants_)
        if (moderator && uid != uid_) return true;
    return false;
}

void AttendeeSession::startAudio() {
    // Uses uid_, so this must run after Joined has taken the uid from the connector.
    audio_ = std::make_unique<audio::AudioConnector>(*this, *devices_, kSpeexWideband, kPlayers,
                                                     options_.host, options_.port, options_.userName,
                                                     options_.password, options_.roomId, uid_);
    const int result = audio_->InitAudio(audio::AudioChannelSettings{});
    // A failed init is only logged; the session goes on.
    if (result != 0) logf("attendee: no audio channel (%d); the question stays unspoken", result);
}

void AttendeeSession::handle(const Event& event) {
    switch (event.kind) {
        case EventKind::ConnectResult:
            connectResult_ = event.value;
            // A zero result ends nothing: the session waits for the join result next.
            if (event.value != 0) {
                logf("attendee: cannot connect (%d)", event.value);
                ended_ = true;
            }
            break;
        case EventKind::Joined:
            joined_ = true;
            uid_ = connector_.uid();
            logf("attendee: joined room %d as %d", options_.roomId, uid_);
            connector_.send_SimpleCommand(cmd::GetClientIDs);
            startAudio();
            break;
        case EventKind::JoinDenied:
            logf("attendee: joining room %d refused (%d)", options_.roomId, event.value);
            connectResult_ = event.value;
            ended_ = true;
            break;
        case EventKind::Arrived:
            participants_[event.value] = event.moderator;
            break;
        case EventKind::Left:
            participants_.erase(event.value);
            break;
        case EventKind::FloorGranted:
            // A repeated grant while the question is under way is ignored; without an audio
            // channel Spoken is posted at once, so the floor is released on the next loop.
            if (speaking_) break;
            speaking_ = true;
            logLine("attendee: asking the question");
            if (audio_)
                audio_->startMic();
            else
                post({EventKind::Spoken});
            break;
        case EventKind::FloorRefused:
            logf("attendee: no floor (%d)", event.value);
            break;
        case EventKind::Spoken:
            // A Spoken outside a grant is ignored.
            if (!speaking_) break;
            speaking_ = false;
            if (audio_) audio_->stopMic();
            connector_.send_SimpleCommand(cmd::ReleaseSpeakingChannel);
            break;
        case EventKind::Ended:
            ended_ = true;
            break;
    }
}

void AttendeeSession::perform(Step step) {
    switch (step) {
        case Step::StartTyping:
            logLine("attendee: teacher here, starting a pass");
            // Greet sends the matching 0 that ends the typing notice.
            connector_.send_TypingNotification(1);
            break;
        case Step::Greet:
            connector_.send_TypingNotification(0);
            connector_.send_TextMessage(options_.greeting, 0, kPublicMessage);
            break;
        case Step::RaiseHand:
            connector_.send_Motion(kRaisedHand);
            break;
        case Step::RequestFloor:
            connector_.send_SimpleCommand(cmd::ObtainSpeakingChannel);
            break;
        case Step::LowerHand:
            connector_.send_Motion(kNoMotion);
            connector_.send_TextMessage(options_.thanks, 0, kPublicMessage);
            break;
    }
}

int AttendeeSession::run() {
    ConnectRequest request;
    request.host = options_.host;
    request.port1 = options_.port;
    request.userName = options_.userName;
    request.password = options_.password;
    request.roomId = options_.roomId;
    sequence_ = std::make_unique<ConnectSequence>(connector_, *this, request);
    sequence_->start();

    std::unique_lock lock(mutex_);
    while (!stopped_ && !ended_) {
        // With no wake time (no teacher and nothing pending) the loop waits only for an event or
        // stop().
        const auto wakeAt = script_.nextWake();
        auto ready = [this] { return stopped_ || !events_.empty(); };
        if (wakeAt) {
            wake_.wait_until(lock, *wakeAt, ready);
        } else {
            wake_.wait(lock, ready);
        }
        // The queue is swapped out so handling and sending run without the lock while the reader
        // keeps posting.
        std::deque<Event> events;
        events.swap(events_);
        lock.unlock();
        for (const Event& e : events) handle(e);
        const auto now = Clock::now();
        // teacherPresent() ignores an unchanged presence, so calling it on every loop starts a
        // pass only when a teacher arrives, e.g. at firstPass (2 s) after the arrival.
        if (joined_) script_.teacherPresent(teacherHere(), now);
        if (!ended_)
            for (Step step : script_.due(now)) perform(step);
        lock.lock();
    }
    lock.unlock();
    logLine(stopped_ ? "attendee: stopped" : "attendee: session ended");
    // 0 when the server ended the session or stop() did, else the failing connect or join result.
    return connectResult_;
}

}  // namespace veltrin::attendee
