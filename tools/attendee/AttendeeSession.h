#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "AttendeeScript.h"
#include "audio/AudioConnector.h"
#include "session/ConnectSequence.h"
#include "session/ConnectionObserver.h"
#include "session/TSocketConnector.h"

namespace veltrin::attendee {

struct AttendeeOptions {
    std::string host;
    int port = 0;
    std::string userName;
    std::string password;
    int roomId = 0;
    std::vector<std::uint8_t> question;  // voice blocks
    std::string greeting = "Hello! Pat here, ready for the lesson.";
    std::string thanks = "Thank you!";
    ScriptTiming timing;
};

// The demo's scripted attendee: one participant's main connection and audio channel, run from
// the client's session and audio layers without any window. The connection's reader thread only
// queues what it learns (and answers pings at once); one thread, run(), performs the script.
class AttendeeSession final : public ConnectionObserver, public audio::AudioConnectorObserver {
public:
    explicit AttendeeSession(AttendeeOptions options);
    ~AttendeeSession() override;

    // Connects, joins and follows the script until the connection ends or stop() is called.
    // Answers 0 when the server ended the session (or stop() did), else the connect sequence's
    // failing result.
    int run();
    // Any thread, also a signal handler's helper thread: run() returns soon after.
    void stop();

    // ConnectionObserver
    void Safe_NotifyConnectionStatusChange(int status) override;
    void Safe_SetClientRecord(const TClientRecord& record) override;
    void Safe_UpdateNeeded(const std::string& serverVersion, const std::string& serverDate) override;
    void Safe_ReceiveConnectionResult(int result) override;
    std::unique_ptr<FrameHandler> createFrameHandler(int uid, int rid, OutgoingCommands& connection) override;

    // AudioConnectorObserver
    void Safe_NotifyAudioStatusChange(int code, bool playbackOk, bool microphoneOk) override;
    void setWavPeak(int) override {}
    void storedAudioDeviceReset(bool) override {}

private:
    class Frames;
    friend class Frames;

    // What the reader and the microphone report; performed by run().
    enum class EventKind {
        ConnectResult,
        Joined,
        JoinDenied,
        Arrived,
        Left,
        FloorGranted,
        FloorRefused,
        Spoken,
        Ended
    };
    struct Event {
        EventKind kind;
        std::int32_t value = 0;  // the result, or the participant's uid
        bool moderator = false;
    };
    void post(Event event);
    void handle(const Event& event);
    void perform(Step step);
    void startAudio();
    bool teacherHere() const;

    AttendeeOptions options_;
    // Before the connection and the devices: their threads post here until they are joined.
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Event> events_;
    bool stopped_ = false;

    std::unique_ptr<audio::AudioDeviceFactory> devices_;
    TSocketConnector connector_;
    std::unique_ptr<ConnectSequence> sequence_;
    std::unique_ptr<audio::AudioConnector> audio_;
    AttendeeScript script_;

    // Main-loop state (run()'s thread only).
    std::int32_t uid_ = 0;
    bool joined_ = false;
    bool ended_ = false;
    int connectResult_ = 0;
    bool speaking_ = false;
    std::map<std::int32_t, bool> participants_;  // uid → moderator
};

}  // namespace veltrin::attendee
