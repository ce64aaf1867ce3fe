#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "server/core/Asio.h"
#include "server/core/Config.h"
#include "server/core/Wire.h"
#include "server/features/RecordingFile.h"

namespace veltrin::server {

class LoopbackLink;

// What a robot records and where.
struct RobotSetup {
    std::int32_t roomId = 0;
    std::string roomName;
    std::string recorderName;
    std::string fileName;  // NAME.vc8, kept in the recording's header
    std::string partPath;  // where it is written until published
    std::int32_t recordingId = 0;
    std::size_t maxPayload = 16u << 20;
};

// How a robot's recording ended.
struct RobotOutcome {
    bool recorded = false;    // block 1 was written: the file is a recording worth keeping
    bool writeFailed = false; // the disk refused it; what reached the disk is kept
    std::int32_t blocks = 0;
    std::uint64_t bytes = 0;
    std::string reason;
};

// The session recorder robot: a participant of one room that logs on to this server over
// loopback as a client does (main channel and audio channel), joins the room, and writes every
// frame it receives into a recording file, stamped with the time it arrived. Everything runs on
// the server's io thread.
//
// While paused it shows itself away, drops voice and pointer blocks (a replay needs neither) and
// holds every other frame until it resumes, so that the replayed room stays whole.
class RecorderRobot : public std::enable_shared_from_this<RecorderRobot> {
public:
    struct Events {
        std::function<void(RecorderRobot&)> started;  // in the room and on its audio channel
        std::function<void(RecorderRobot&, const RobotOutcome&)> finished;  // once, whatever the end
    };

    RecorderRobot(asio::io_context& io, const Account& account, RobotSetup setup, Events events);
    RecorderRobot(const RecorderRobot&) = delete;
    RecorderRobot& operator=(const RecorderRobot&) = delete;
    ~RecorderRobot();

    // Creates the file and connects to `server`. False (and nothing started) when the file cannot
    // be created.
    bool start(const asio::ip::tcp::endpoint& server);
    // Toggles the pause; false while the robot is not recording (yet, or any more).
    bool togglePause();
    // Ends the recording once everything the server has sent the robot so far has arrived, so
    // that the last frames before a stop request are in the file (bounded by a short time-out).
    void finish(const std::string& reason);
    // Ends the recording now: the file is completed and the connections closed. Runs `finished`.
    void stop(const std::string& reason);

    bool recording() const { return state_ == State::Recording; }
    bool paused() const { return paused_; }
    std::int32_t uid() const { return account_.uid; }
    const RobotSetup& setup() const { return setup_; }

    // Frames held during a pause beyond this many bytes are written at once (the pause then no
    // longer hides them, but nothing is lost and memory stays bounded).
    static constexpr std::size_t kMaxHeldBytes = 32u << 20;

private:
    enum class State { Starting, Recording, Finished };
    enum class Step { Version, LogOn, Join, InRoom };
    struct Held {
        TCommand header;
        Bytes payload;
    };

    void onMainFrame(const TCommand& header, std::span<const std::uint8_t> payload);
    void onAudioFrame(const TCommand& header, std::span<const std::uint8_t> payload);
    void enterRoom(const TCommand& header, std::span<const std::uint8_t> payload);
    void openAudio();
    void record(const TCommand& header, std::span<const std::uint8_t> payload);
    void write(const TCommand& header, std::span<const std::uint8_t> payload);
    void writeHeld();
    void sendMain(std::uint16_t commandId, const Bytes& payload = {});
    void keepAlive();
    double stamp();

    asio::io_context& io_;
    const Account& account_;
    RobotSetup setup_;
    Events events_;
    asio::ip::tcp::endpoint server_;
    std::shared_ptr<LoopbackLink> main_;
    std::shared_ptr<LoopbackLink> audio_;
    asio::steady_timer keepAliveTimer_;
    State state_ = State::Starting;
    Step mainStep_ = Step::Version;
    Step audioStep_ = Step::Version;
    RecordingWriter writer_;
    double startStamp_ = 0;
    double lastStamp_ = 0;
    bool paused_ = false;
    std::string finishReason_;  // set while finishing: waiting for the answer that ends it
    std::vector<Held> held_;
    std::size_t heldBytes_ = 0;
};

}  // namespace veltrin::server
