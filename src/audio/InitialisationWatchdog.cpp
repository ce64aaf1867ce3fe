/*
 * Runs the initialisation on a detached thread that stores its result in the shared state and
 * wakes waiters; start waits for that up to the timeout, and stalled and waitUntilReturned read
 * the running flag under the same mutex.
 */
#include "audio/InitialisationWatchdog.h"

#include <thread>

namespace veltrin::audio {

InitialisationWatchdog::InitialisationWatchdog(Initialise initialise, int timedOutCode)
    : initialise_(std::move(initialise)), timedOutCode_(timedOutCode) {}

int InitialisationWatchdog::start(std::chrono::milliseconds timeout) {
    std::unique_lock lock(state_->mutex);
    // An earlier call that is still blocked keeps running set, so no second thread starts beside
    // it.
    if (state_->running) return timedOutCode_;
    state_->running = true;
    state_->done = false;
    std::thread([state = state_, initialise = initialise_] {
        const int result = initialise();
        std::lock_guard done(state->mutex);
        state->result = result;
        state->done = true;
        state->running = false;
        state->returned.notify_all();
    }).detach();
    // On a timeout, running stays true until the thread returns, which is what stalled reports.
    if (!state_->returned.wait_for(lock, timeout, [this] { return state_->done; })) return timedOutCode_;
    return state_->result;
}

bool InitialisationWatchdog::stalled() const {
    std::lock_guard lock(state_->mutex);
    return state_->running;
}

bool InitialisationWatchdog::waitUntilReturned(std::chrono::milliseconds limit) const {
    std::unique_lock lock(state_->mutex);
    return state_->returned.wait_for(lock, limit, [this] { return !state_->running; });
}

}  // namespace veltrin::audio
