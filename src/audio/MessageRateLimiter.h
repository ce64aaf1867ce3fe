#pragma once

#include <chrono>

namespace veltrin::audio {

// Lets a burst of messages through and then one per interval, so that a library that reports
// every damaged frame cannot flood the log. Counts what it holds back, for the next message let
// through to mention. Not thread-safe: its owner locks.
class MessageRateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    MessageRateLimiter(int burst, Clock::duration interval) : burst_(burst), interval_(interval), tokens_(burst) {}

    // Whether a message at `now` goes to the log. When it does, `heldBack` is the number held back
    // since the last one that went.
    bool admit(Clock::time_point now, int& heldBack) {
        if (started_) {
            const auto refilled = (now - refilledAt_) / interval_;
            if (refilled > 0) {
                tokens_ = refilled >= burst_ - tokens_ ? burst_ : tokens_ + static_cast<int>(refilled);
                refilledAt_ += refilled * interval_;
            }
        } else {
            started_ = true;
            refilledAt_ = now;
        }
        if (tokens_ == 0) {
            ++heldBack_;
            return false;
        }
        --tokens_;
        heldBack = heldBack_;
        heldBack_ = 0;
        return true;
    }

private:
    int burst_;
    Clock::duration interval_;
    int tokens_;
    int heldBack_ = 0;
    bool started_ = false;
    Clock::time_point refilledAt_{};
};

}  // namespace veltrin::audio
