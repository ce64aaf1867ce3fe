#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace veltrin::attendee {

using Clock = std::chrono::steady_clock;

// What the scripted attendee does, in the order a pass does it.
enum class Step {
    StartTyping,   // a typing notice (151 with 1)
    Greet,         // the chat greeting; typing ends
    RaiseHand,     // 117 with 1
    RequestFloor,  // 6; the question is spoken once it is granted, then the floor released (7)
    LowerHand,     // 117 with 0, then "Thank you!"
};

// When each step of a pass comes, from the pass's start.
struct ScriptTiming {
    // The first pass after the teacher arrives: soon enough to be seen within ten seconds of the
    // teacher's join, late enough for the teacher's window to have taken up the room.
    std::chrono::milliseconds firstPass{2000};
    std::chrono::milliseconds repeat{60000};
    std::chrono::milliseconds greet{1500};
    std::chrono::milliseconds raiseHand{2000};
    std::chrono::milliseconds requestFloor{3000};
    // After the hand went up.
    std::chrono::milliseconds lowerHand{20000};
};

// The lesson script of the demo's attendee, without any I/O: it is told when the teacher is there
// and answers which steps are due. While a teacher is in the room a pass starts `firstPass` after
// the arrival and then every `repeat`; a teacher who leaves starts no further pass, but the pass
// under way still ends (the hand comes down).
class AttendeeScript {
public:
    explicit AttendeeScript(ScriptTiming timing = {}) : timing_(timing) {}

    void teacherPresent(bool present, Clock::time_point now);
    // The steps due by `now`, in order; each is answered once.
    std::vector<Step> due(Clock::time_point now);
    // When the next step or pass is due; nothing when the script waits for a teacher.
    std::optional<Clock::time_point> nextWake() const;
    int passesStarted() const { return passes_; }

private:
    void startPass(Clock::time_point at);

    ScriptTiming timing_;
    bool present_ = false;
    std::optional<Clock::time_point> nextPass_;
    std::optional<Clock::time_point> lastPass_;
    std::multimap<Clock::time_point, Step> pending_;
    int passes_ = 0;
};

}  // namespace veltrin::attendee
