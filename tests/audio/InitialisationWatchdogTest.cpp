#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <future>

#include "audio/InitialisationWatchdog.h"

namespace veltrin::audio {
namespace {

using namespace std::chrono_literals;

constexpr int kTimedOut = -9999;

// An initialisation that blocks until the test lets it return, then answers `result`.
struct BlockingInitialisation {
    std::atomic<int> result{0};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> blocks{true};

    InitialisationWatchdog::Initialise function() {
        return [this] {
            {
                std::lock_guard lock(mutex);
                ++calls;
            }
            called.notify_all();
            if (blocks) released.wait();
            return result.load();
        };
    }
    // The calls once `count` have begun.
    int callsAfter(int count) {
        std::unique_lock lock(mutex);
        called.wait_for(lock, 60s, [&] { return calls >= count; });
        return calls;
    }

private:
    std::mutex mutex;
    std::condition_variable called;
    int calls = 0;
};

TEST(InitialisationWatchdog, AnswersAPromptInitialisationsResult) {
    for (const int result : {0, -10000}) {
        BlockingInitialisation init;
        init.blocks = false;
        init.result = result;
        // A generous timeout: the answer comes as soon as the call returns.
        InitialisationWatchdog watchdog(init.function(), kTimedOut);
        EXPECT_EQ(watchdog.start(60s), result);
        EXPECT_FALSE(watchdog.stalled());
    }
}

TEST(InitialisationWatchdog, ABlockedCallStallsUntilItReturnsThenTheNextStartTriesAgain) {
    BlockingInitialisation init;
    InitialisationWatchdog watchdog(init.function(), kTimedOut);
    // The call blocks until released, so even this short wait always runs out.
    EXPECT_EQ(watchdog.start(1ms), kTimedOut);
    EXPECT_TRUE(watchdog.stalled());
    EXPECT_EQ(watchdog.start(60s), kTimedOut) << "no second initialisation beside the blocked one";

    init.blocks = false;  // read by the next call only; the blocked one waits on the release
    init.release.set_value();
    ASSERT_TRUE(watchdog.waitUntilReturned(60s));
    EXPECT_FALSE(watchdog.stalled());
    EXPECT_EQ(init.callsAfter(1), 1);
    EXPECT_EQ(watchdog.start(60s), 0) << "sound is no longer off for good";
    EXPECT_EQ(init.callsAfter(2), 2);
}

}  // namespace
}  // namespace veltrin::audio
