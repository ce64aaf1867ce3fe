/*
 * Drives AttendeeScript with fabricated clock times and checks which steps due() returns and when.
 * run() steps time in 100 ms ticks from `from` to `to`, both included. It records each returned
 * step with its offset from t0 in milliseconds, named by name(), so one vector comparison checks
 * both timing and order. The tests cover no teacher, repeated passes, a teacher leaving, a quick
 * return, and a caller who asks late.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AttendeeScript.h"

namespace veltrin::attendee {
namespace {

using namespace std::chrono_literals;

// A default-constructed time point, the clock's epoch; every expected time below is in
// milliseconds after it.
const Clock::time_point t0{};

std::string name(Step s) {
    switch (s) {
        case Step::StartTyping:
            return "typing";
        case Step::Greet:
            return "greet";
        case Step::RaiseHand:
            return "hand up";
        case Step::RequestFloor:
            return "floor";
        case Step::LowerHand:
            return "hand down";
    }
    // Reached only for a value outside the listed enumerators.
    return "?";
}

// Every step the script answers while time runs from `from` to `to` in 100 ms ticks, with when.
std::vector<std::pair<long, std::string>> run(AttendeeScript& script, Clock::time_point from,
                                              Clock::time_point to) {
    std::vector<std::pair<long, std::string>> out;
    // `to` is included, so a step due exactly at the end time is still reported.
    for (auto now = from; now <= to; now += 100ms)
        for (Step s : script.due(now))
            out.emplace_back(
                static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(now - t0).count()),
                name(s));
    return out;
}

TEST(AttendeeScriptTest, NothingHappensWithoutATeacher) {
    AttendeeScript script;
    EXPECT_TRUE(run(script, t0, t0 + 300s).empty());
    // With no teacher, nothing is scheduled at all, not even a wake-up.
    EXPECT_FALSE(script.nextWake());
    EXPECT_EQ(script.passesStarted(), 0);
}

TEST(AttendeeScriptTest, APassFollowsTheTeachersArrivalAndRepeatsEveryMinute) {
    AttendeeScript script;
    script.teacherPresent(true, t0 + 5s);
    // The teacher arrives at 5 s and the first typing comes 2 s later, at 7000. After it come
    // greet at +1.5 s, hand up at +2 s and floor at +3 s. The hand goes down 20 s after it went
    // up: 9000 + 20000 = 29000. Each pass starts 60 s after the last one: 7000, 67000, 127000. The
    // run stops at 130000, before the third hand-down, so three passes are counted.
    const auto steps = run(script, t0, t0 + 130s);
    const std::vector<std::pair<long, std::string>> expected = {
        {7000, "typing"},   {8500, "greet"},   {9000, "hand up"},   {10000, "floor"},  {29000, "hand down"},
        {67000, "typing"},  {68500, "greet"},  {69000, "hand up"},  {70000, "floor"},  {89000, "hand down"},
        {127000, "typing"}, {128500, "greet"}, {129000, "hand up"}, {130000, "floor"},
    };
    EXPECT_EQ(steps, expected);
    // The first pass is well within ten seconds of the arrival; the hand stays up twenty.
    EXPECT_LT(steps.front().first - 5000, 10000);
    EXPECT_EQ(script.passesStarted(), 3);
}

TEST(AttendeeScriptTest, ATeacherWhoLeavesStartsNoFurtherPassButThePassEnds) {
    AttendeeScript script;
    script.teacherPresent(true, t0);
    // With arrival at t0, the steps come at 2000, 3500, 4000 and 5000 ms, all within the first 5
    // s.
    EXPECT_EQ(run(script, t0, t0 + 5s).size(), 4u);  // typing, greeting, hand, floor
    script.teacherPresent(false, t0 + 5s);
    const auto rest = run(script, t0 + 5100ms, t0 + 200s);
    ASSERT_EQ(rest.size(), 1u);
    // The pass already running finishes: hand up at 4000 plus 20 s gives the hand-down at 24000.
    EXPECT_EQ(rest.front(), std::make_pair(24000L, std::string("hand down")));
    EXPECT_FALSE(script.nextWake());
}

TEST(AttendeeScriptTest, ATeacherBackSoonDoesNotBringTheNextPassForward) {
    AttendeeScript script;
    script.teacherPresent(true, t0);
    run(script, t0, t0 + 10s);
    script.teacherPresent(false, t0 + 10s);
    script.teacherPresent(true, t0 + 20s);
    // Repeated reports of a presence change nothing.
    script.teacherPresent(true, t0 + 25s);
    const auto steps = run(script, t0 + 10100ms, t0 + 63s);
    ASSERT_FALSE(steps.empty());
    // steps[0] is the first pass's hand-down at 24000. The next pass keeps its 60 s pace from the
    // first typing at 2000 and starts at 62000, even though the teacher came back at 20 s.
    EXPECT_EQ(steps[1], std::make_pair(62000L, std::string("typing")));
}

TEST(AttendeeScriptTest, ALateCallerGetsOnePassThatKeepsItsPace) {
    AttendeeScript script;
    script.teacherPresent(true, t0);
    // Nobody asked for five minutes: one pass starts now, not five, and its steps stay apart.
    EXPECT_EQ(script.due(t0 + 300s), std::vector<Step>{Step::StartTyping});
    EXPECT_EQ(script.passesStarted(), 1);
    ASSERT_TRUE(script.nextWake());
    // Greet follows typing by 1.5 s, counted from the late call at 300 s: 301500.
    EXPECT_EQ(*script.nextWake(), t0 + 301500ms);
    EXPECT_EQ(script.due(t0 + 301500ms), std::vector<Step>{Step::Greet});
}

}  // namespace
}  // namespace veltrin::attendee
