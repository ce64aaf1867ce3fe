#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace veltrin::audio {

// Runs a library's initialisation on a thread of its own and gives up waiting for it after a
// timeout, so that a call that blocks (for good, or for a long while) costs the sound and not the
// caller. While such a call is still blocked, further starts answer the timeout at once: a second
// initialisation beside the blocked one is not safe. Once the blocked call has returned, the next
// start tries again. Thread-safe; callers serialise starts themselves if the library needs it.
class InitialisationWatchdog {
public:
    using Initialise = std::function<int()>;

    InitialisationWatchdog(Initialise initialise, int timedOutCode);

    // The initialisation's result, or the timed-out code when it did not return within `timeout`
    // or an earlier call is still blocked.
    int start(std::chrono::milliseconds timeout);
    // An initialisation is blocked past its timeout: sound is unavailable until it returns.
    bool stalled() const;
    // Waits until no initialisation is blocked; false after `limit`.
    bool waitUntilReturned(std::chrono::milliseconds limit) const;

private:
    // Shared with the initialising thread, which may outlive the watchdog.
    struct State {
        mutable std::mutex mutex;
        mutable std::condition_variable returned;
        bool running = false;
        bool done = false;
        int result = 0;
    };

    const Initialise initialise_;
    const int timedOutCode_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace veltrin::audio
