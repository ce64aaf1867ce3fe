/*
 * Carries the playback reader thread's requests to the playback feature on the main thread.
 * Status, progress, interface-update and peak reports are posted through the classroom's gate and
 * run later. Room setup and the choice of audio device wait on the gate for the main thread's
 * answer. Every call first checks this link's serial against the feature's current one, so a link
 * left from an earlier recording changes nothing. retire lets go of a link on a worker thread.
 */
#include "classroom/playback/PlaybackLink.h"

#include <optional>
#include <utility>

#include "classroom/FeatureLinks.h"
#include "classroom/playback/PlaybackFeature.h"
#include "session/Workers.h"

namespace veltrin {

PlaybackLink::PlaybackLink(std::shared_ptr<const FeatureLinks> links, PlaybackFeature& feature, int serial,
                           std::shared_ptr<audio::AudioDeviceFactory> devices,
                           std::unique_ptr<playback::PlaybackClock> clock)
    : links_(std::move(links)),
      feature_(feature),
      serial_(serial),
      devices_(std::move(devices)),
      connector_(std::make_unique<playback::PlaybackConnector>(*this, devices_.get(), std::move(clock))) {}

// Reset in the body, before any member is destroyed, so the player and its thread have ended
// before the links, devices or atomics they read go.
PlaybackLink::~PlaybackLink() { connector_.reset(); }

template <typename F>
void PlaybackLink::post(F&& work) {
    // Captures the feature's address and the serial by value, not `this`, so the queued work never
    // touches the link, which may already be retired when the work runs.
    links_->gate()->post([feature = &feature_, serial = serial_, work = std::forward<F>(work)]() mutable {
        if (feature->isCurrentLink(serial)) work(*feature);
    });
}

void PlaybackLink::Safe_SetPlaybackStatus(playback::PlaybackStatus status) {
    post([status](PlaybackFeature& f) { f.setPlaybackStatus(status); });
}

void PlaybackLink::Safe_SetRecPlayedProgress(int block, int max) {
    post([block, max](PlaybackFeature& f) { f.setRecPlayedProgress(block, max); });
}

void PlaybackLink::Safe_InterfaceUpdates(bool suppress) {
    // Posted like the commands it brackets, so it takes effect between the same two of them.
    post([suppress](PlaybackFeature& f) { f.setInterfaceUpdates(!suppress); });
}

void PlaybackLink::setWavPeak(int peak) {
    post([peak](PlaybackFeature& f) { f.setWavPeak(peak); });
}

void PlaybackLink::InitRoomVars(const TRoomHeader& room) {
    // The reader waits here for the main thread, which is why `room` can be captured by reference.
    links_->gate()->wait([this, &room] {
        if (feature_.isCurrentLink(serial_)) feature_.InitRoomVars(room);
    });
}

int PlaybackLink::InitAudio() {
    // Nothing comes back when this link is no longer current. The reader then gets -1, the same
    // value InitAudio uses for the default device.
    const std::optional<int> device = links_->gate()->wait([this]() -> std::optional<int> {
        if (!feature_.isCurrentLink(serial_)) return std::nullopt;
        return feature_.InitAudio(devices_.get());
    });
    return device.value_or(-1);
}

std::unique_ptr<FrameHandler> PlaybackLink::createCommandHandler() {
    // A recording answers nothing: there is no connection to answer on.
    return links_->createFrameHandler(0, 0, nullptr);
}

// The link is moved into the worker's task and reset there. When that is the last owner, the
// destructor, and with it the join of the player's thread, runs on the worker rather than on the
// main thread. A null link starts no task.
void retire(Workers& workers, std::shared_ptr<PlaybackLink> link) {
    if (!link) return;
    workers.start("RetirePlayback", [link = std::move(link)]() mutable { link.reset(); });
}

}  // namespace veltrin
