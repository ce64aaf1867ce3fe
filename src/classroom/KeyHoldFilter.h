#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <vector>

namespace veltrin {

// Tells a key that is really let go from one the window system only says is. On X11 a held key
// reaches the application as a stream of release+press pairs, and only some of them are flagged as
// auto-repeat; acting on every release would drop whatever the key holds (the speaking channel) a
// moment after it went down. So a release is held back for a short grace period and forgotten when
// the same key comes down again before it is acted on: holding a key for seconds gives one press
// and one release. Plain logic with the time passed in, so that it is tested without waiting.
class KeyHoldFilter {
public:
    using Clock = std::chrono::steady_clock;

    // Longer than the gap between the halves of a repeat pair (they are sent together), short
    // enough that a real release is acted on promptly.
    static constexpr Clock::duration kDefaultGrace = std::chrono::milliseconds(150);

    explicit KeyHoldFilter(Clock::duration grace = kDefaultGrace) : grace_(grace) {}

    // A press of `key`; answers whether it only repeats a press that is still held (a release held
    // back is then forgotten). A key not known to be down keeps the window system's repeat flag.
    bool press(int key, bool flaggedRepeat);

    // A release of `key` at `now`: answers false when the key is not known to be down (pass it on
    // as it is), true when it is held back until it is due.
    bool release(int key, Clock::time_point now);

    // The keys whose held-back release is due at `now`, in the order they were released; they are up
    // from here on.
    std::vector<int> takeDue(Clock::time_point now);

    // When the next held-back release falls due, if any.
    std::optional<Clock::time_point> nextDue() const;

    bool isDown(int key) const { return down_.count(key) != 0; }

private:
    Clock::duration grace_;
    // Each key that is down, with the time its held-back release falls due (none while held).
    std::map<int, std::optional<Clock::time_point>> down_;
};

}  // namespace veltrin
