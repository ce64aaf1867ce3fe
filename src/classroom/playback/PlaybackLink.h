#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "playback/PlaybackConnector.h"

namespace veltrin {

class FeatureLinks;
class PlaybackFeature;
class Workers;

// One recording being played: the player and what its reader thread asks of the classroom. The
// reader reaches the playback feature only through the classroom's main-thread gate, and only while
// this link is the feature's current one. The feature holds it while it plays; at the end a worker
// lets go of it, so the player's thread is joined away from the main thread it may be waiting for.
class PlaybackLink final : public playback::PlaybackDelegate {
public:
    PlaybackLink(std::shared_ptr<const FeatureLinks> links, PlaybackFeature& feature, int serial,
                 std::shared_ptr<audio::AudioDeviceFactory> devices,
                 std::unique_ptr<playback::PlaybackClock> clock = {});
    ~PlaybackLink() override;  // the player ends (and its thread is joined) first
    PlaybackLink(const PlaybackLink&) = delete;
    PlaybackLink& operator=(const PlaybackLink&) = delete;

    playback::PlaybackConnector& player() { return *connector_; }
    int serial() const { return serial_; }

    // ---- what the download tells the reader (main thread)
    void setDownloaded(std::int64_t total) { downloaded_.store(total); }
    // What arrived is the whole recording.
    void setDownloadEnded() { ended_.store(true); }

    // ---- PlaybackDelegate (reader thread)
    void Safe_SetPlaybackStatus(playback::PlaybackStatus status) override;
    void Safe_SetRecPlayedProgress(int block, int max) override;
    void Safe_InterfaceUpdates(bool suppress) override;
    void InitRoomVars(const TRoomHeader& room) override;
    int InitAudio() override;
    void setWavPeak(int peak) override;
    std::int64_t getRecBytesDownloaded() const override { return downloaded_.load(); }
    bool downloadEnded() const override { return ended_.load(); }
    std::unique_ptr<FrameHandler> createCommandHandler() override;

private:
    // Runs `work` with the feature on the main thread, later; dropped once the classroom has gone
    // or another recording has started.
    template <typename F>
    void post(F&& work);

    std::shared_ptr<const FeatureLinks> links_;
    // Used on the main thread only, through the gate: like every feature, it lives until the gate
    // is closed.
    PlaybackFeature& feature_;
    const int serial_;
    std::shared_ptr<audio::AudioDeviceFactory> devices_;
    std::atomic<std::int64_t> downloaded_{0};
    std::atomic<bool> ended_{false};
    // Last: destroyed first, so that its thread has ended before anything it uses goes.
    std::unique_ptr<playback::PlaybackConnector> connector_;
};

// Ends a link's player on one of the workers' threads (see the class comment).
void retire(Workers& workers, std::shared_ptr<PlaybackLink> link);

}  // namespace veltrin
