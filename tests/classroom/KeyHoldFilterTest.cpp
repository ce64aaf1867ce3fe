// Held-back releases of the push-to-talk key, with the time given by the test.

#include <gtest/gtest.h>

#include "classroom/KeyHoldFilter.h"

using namespace std::chrono_literals;

namespace veltrin {
namespace {

constexpr int kF2 = 120;
constexpr int kF3 = 99;
using Clock = KeyHoldFilter::Clock;

// A key held for seconds, as X11 delivers it: release+press pairs every 40 ms after the first
// 660 ms, of which only some are flagged as repeats; then the real release.
TEST(KeyHoldFilter, AHeldKeyIsOnePressAndOneRelease) {
    KeyHoldFilter filter(150ms);
    const Clock::time_point start{};
    EXPECT_FALSE(filter.press(kF2, false));
    for (int i = 0; i < 100; ++i) {
        const Clock::time_point at = start + 660ms + i * 40ms;
        const bool flagged = i % 5 == 0;
        EXPECT_TRUE(filter.release(kF2, at));
        EXPECT_TRUE(filter.takeDue(at).empty());
        EXPECT_TRUE(filter.press(kF2, flagged)) << i;
        EXPECT_FALSE(filter.nextDue().has_value());
        EXPECT_TRUE(filter.takeDue(at + 1s).empty());
    }
    const Clock::time_point up = start + 5s;
    EXPECT_TRUE(filter.release(kF2, up));
    ASSERT_EQ(filter.nextDue(), up + 150ms);
    EXPECT_TRUE(filter.takeDue(up + 149ms).empty());
    EXPECT_TRUE(filter.isDown(kF2));
    EXPECT_EQ(filter.takeDue(up + 150ms), std::vector<int>{kF2});
    EXPECT_FALSE(filter.isDown(kF2));
    EXPECT_FALSE(filter.nextDue().has_value());
    EXPECT_TRUE(filter.takeDue(up + 10s).empty());
}

// The press that follows a release comes in the same batch of events; if the timer that acts on the
// release was late, the press still cancels it.
TEST(KeyHoldFilter, APressCancelsAReleaseThatIsOverdueButNotTaken) {
    KeyHoldFilter filter(150ms);
    const Clock::time_point t{};
    filter.press(kF2, false);
    filter.release(kF2, t);
    EXPECT_TRUE(filter.press(kF2, false));
    EXPECT_TRUE(filter.takeDue(t + 1s).empty());
    EXPECT_TRUE(filter.isDown(kF2));
}

// After a real release the next press is a new one, and keys are independent of each other.
TEST(KeyHoldFilter, KeysAreTrackedApartAndPressedAgainAfterARealRelease) {
    KeyHoldFilter filter(150ms);
    const Clock::time_point t{};
    EXPECT_FALSE(filter.press(kF2, false));
    EXPECT_FALSE(filter.press(kF3, false));
    filter.release(kF3, t);
    filter.release(kF2, t + 10ms);
    EXPECT_EQ(filter.nextDue(), t + 150ms);
    EXPECT_EQ(filter.takeDue(t + 200ms), (std::vector<int>{kF3, kF2}));
    EXPECT_FALSE(filter.press(kF2, false));
    // A key that went down before anyone watched: its release is passed on as it is, and a press
    // flagged as a repeat while nothing was known keeps the flag.
    EXPECT_FALSE(filter.release(kF3, t + 300ms));
    EXPECT_TRUE(filter.press(kF3, true));
    // A second release before the first is due keeps the first one's time.
    filter.release(kF2, t + 1s);
    filter.release(kF2, t + 1s + 100ms);
    EXPECT_EQ(filter.nextDue(), t + 1s + 150ms);
}

}  // namespace
}  // namespace veltrin
