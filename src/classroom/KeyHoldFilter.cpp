#include "classroom/KeyHoldFilter.h"

#include <algorithm>
#include <utility>

namespace veltrin {

bool KeyHoldFilter::press(int key, bool flaggedRepeat) {
    const auto it = down_.find(key);
    if (it != down_.end()) {
        // A release that has not been acted on yet, whatever the clock says by now: the key came
        // back down before anyone was told it was up.
        it->second.reset();
        return true;
    }
    down_.emplace(key, std::nullopt);
    return flaggedRepeat;
}

bool KeyHoldFilter::release(int key, Clock::time_point now) {
    const auto it = down_.find(key);
    if (it == down_.end()) return false;
    if (!it->second) it->second = now + grace_;
    return true;
}

std::vector<int> KeyHoldFilter::takeDue(Clock::time_point now) {
    std::vector<std::pair<Clock::time_point, int>> due;
    for (const auto& [key, when] : down_)
        if (when && *when <= now) due.emplace_back(*when, key);
    std::sort(due.begin(), due.end());
    std::vector<int> keys;
    for (const auto& [when, key] : due) {
        down_.erase(key);
        keys.push_back(key);
    }
    return keys;
}

std::optional<KeyHoldFilter::Clock::time_point> KeyHoldFilter::nextDue() const {
    std::optional<Clock::time_point> next;
    for (const auto& [key, when] : down_)
        if (when && (!next || *when < *next)) next = when;
    return next;
}

}  // namespace veltrin
