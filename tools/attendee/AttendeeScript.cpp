#include "AttendeeScript.h"

#include <algorithm>

namespace veltrin::attendee {

void AttendeeScript::teacherPresent(bool present, Clock::time_point now) {
    if (present == present_) return;
    present_ = present;
    if (!present) {
        nextPass_.reset();
        return;
    }
    Clock::time_point first = now + timing_.firstPass;
    // A teacher back soon after leaving does not bring the next pass forward.
    if (lastPass_) first = std::max(first, *lastPass_ + timing_.repeat);
    nextPass_ = first;
}

void AttendeeScript::startPass(Clock::time_point at) {
    ++passes_;
    lastPass_ = at;
    pending_.emplace(at, Step::StartTyping);
    pending_.emplace(at + timing_.greet, Step::Greet);
    pending_.emplace(at + timing_.raiseHand, Step::RaiseHand);
    pending_.emplace(at + timing_.requestFloor, Step::RequestFloor);
    pending_.emplace(at + timing_.raiseHand + timing_.lowerHand, Step::LowerHand);
}

std::vector<Step> AttendeeScript::due(Clock::time_point now) {
    if (nextPass_ && *nextPass_ <= now) {
        // A late caller (a stalled thread) gets one pass, with its steps as far apart as ever.
        startPass(now);
        nextPass_ = now + timing_.repeat;
    }
    std::vector<Step> steps;
    while (!pending_.empty() && pending_.begin()->first <= now) {
        steps.push_back(pending_.begin()->second);
        pending_.erase(pending_.begin());
    }
    return steps;
}

std::optional<Clock::time_point> AttendeeScript::nextWake() const {
    std::optional<Clock::time_point> wake = nextPass_;
    if (!pending_.empty() && (!wake || pending_.begin()->first < *wake)) wake = pending_.begin()->first;
    return wake;
}

}  // namespace veltrin::attendee
