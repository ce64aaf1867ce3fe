#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "wire/RoomHeader.h"
#include "wire/SessionHeader.h"

namespace veltrin {
class FrameHandler;
namespace audio {
class AudioDeviceFactory;
}
}  // namespace veltrin

namespace veltrin::playback {

// What the player shows in the classroom's title label; the numbers are the recording player's
// status codes.
enum class PlaybackStatus : int {
    Playing = 0,          // "Playing..."
    Buffering = 1,        // "Buffering... Please wait."
    Skipping = 2,         // "Skipping... Please wait."
    ReachedEnd = 3,       // "Reached the end."
    Paused = 4,           // "Paused."
    StreamingFailed = 10  // "Streaming failed..."
};

// What the player needs from the classroom. Called on the reader thread; the classroom marshals to
// its main thread where it must (the Safe_ calls post, InitRoomVars and InitAudio wait).
class PlaybackDelegate {
public:
    virtual ~PlaybackDelegate() = default;

    // Reported when it changes; "Paused." once a second while the pause lasts.
    virtual void Safe_SetPlaybackStatus(PlaybackStatus status) = 0;
    // Every block while playing; during a jump at most ten times a second, and once at its end.
    virtual void Safe_SetRecPlayedProgress(int block, int max) = 0;
    // true suppresses screen updates (a jump replays blocks); false allows them again and redraws.
    virtual void Safe_InterfaceUpdates(bool suppress) = 0;
    // The recording's room, before its first command is replayed (and again when a backward jump
    // starts over): a fresh room header and client record, the session state reset. Waits.
    virtual void InitRoomVars(const TRoomHeader& room) = 0;
    // The output device the five players open (the stored one, checked against its name). Waits.
    // Asked once, after the first InitRoomVars, and only when the player was given a device
    // factory; the players are then created on the reader thread.
    virtual int InitAudio() = 0;
    // The loudest of the last voice block, 0..32767 (AcmOut:PeakLevel: → setWavPeak:).
    virtual void setWavPeak(int peak) = 0;

    // The file the reader follows grows as the download writes it: bytes written so far, and
    // whether the download has ended (then what arrived is the whole recording). A local file is
    // complete from the start. Any thread. The bytes counted must already be readable through the
    // file (written and flushed, not held in a stream's buffer).
    virtual std::int64_t getRecBytesDownloaded() const = 0;
    virtual bool downloadEnded() const = 0;

    // The dispatcher recorded commands go through (user id 0, room 0, nothing answered).
    virtual std::unique_ptr<FrameHandler> createCommandHandler() = 0;
};

// Waiting and the time of day, so tests can run a recording without sleeping.
class PlaybackClock {
public:
    virtual ~PlaybackClock() = default;
    virtual double nowMs() = 0;  // any monotonic milliseconds
    // Waits up to `ms`; returns early (false) when `wake` was signalled (pause, jump, terminate).
    virtual bool waitMs(double ms) = 0;
    virtual void wake() = 0;
};

// Replays one recording file: its session header, the room block, then every command frame in
// order through the delegate's dispatcher, voice blocks on five players, waiting as the recording
// waited (each wait at most 5 s). Runs on its own thread "PlaybackConnectorReader". No Qt.
class PlaybackConnector {
public:
    // `clock` null: the real clock. `devices` null: no voice is played.
    PlaybackConnector(PlaybackDelegate& delegate, audio::AudioDeviceFactory* devices,
                      std::unique_ptr<PlaybackClock> clock = {});
    ~PlaybackConnector();  // TerminateReader
    PlaybackConnector(const PlaybackConnector&) = delete;
    PlaybackConnector& operator=(const PlaybackConnector&) = delete;

    // Starts the reader on the file at `path`, expected to grow to `size` bytes (-1: unknown).
    void connectToFile(const std::string& path, std::int64_t size);
    // The download learned the size only now (or it changed): any thread.
    void setExpectedSize(std::int64_t size);
    // Ends the reader thread and waits for it. The reader may itself be waiting for the classroom's
    // main thread (InitRoomVars, InitAudio), so the main thread hands this (and the destructor) to
    // a worker, as it does when it lets go of a connection. From the reader itself (a delegate call)
    // it only asks the reader to stop.
    void TerminateReader();

    void setPaused(bool paused);
    bool isPaused() const;
    // A jump to block `block`, clamped to 1 .. the block count; ignored while the session header
    // gives no block count (there is no scale to jump on). Answered on the reader thread.
    void setMoveToBlock(int block);
    // The jump not yet taken up by the reader; 0: none pending.
    int getMoveToBlock() const;
    // The scale of the position slider: BlocksCount of the session header, or the blocks read so
    // far where the header counts fewer (a recording cut short). 0 before the header is read.
    int getNumberOfBlocks() const;
    int getCurrentBlock() const;  // blocks read so far, block 1 (the room) included

    void setWavVolumeCangeBy(int step);  // to every player
    void setAudioDevice(int deviceId);   // reopens every player on that device

    // Valid once the headers are read (InitRoomVars has been called); not changed afterwards.
    const TSessionHeader& sessionHeader() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace veltrin::playback
