/*
 * Tests Workers, which runs each task started under a name on its own thread. Through the tests,
 * idle and waitUntilIdle report whether a task is still running, reap removes threads whose task
 * has ended, threadCount counts threads not yet removed, and the destructor waits for running
 * tasks. Latch gates tasks from the test thread, and Held records the thread on which a task's
 * captured state is released. The last test has the owner run calls that its tasks post to it
 * while it polls waitUntilIdle.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "session/Workers.h"

namespace veltrin {
namespace {

// Bounds every wait, so a Workers that never finishes fails the test instead of hanging it.
constexpr auto kWaitLimit = std::chrono::seconds(10);

// A flag one thread raises and others wait for.
class Latch {
public:
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        // The flag is set under the mutex and waiters check it under the same mutex, so an open
        // that comes before a wait is not missed.
        changed_.notify_all();
    }
    // True once opened, false if kWaitLimit passes first; the predicate also covers spurious
    // wake-ups.
    bool wait() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kWaitLimit, [&] { return open_; });
    }
    bool isOpen() const {
        std::lock_guard lock(mutex_);
        return open_;
    }

private:
    // Mutable so that the const isOpen can lock it.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// Stands for what a task holds the last reference to (a connection): notes the thread it ends on.
class Held {
public:
    explicit Held(std::shared_ptr<std::optional<std::thread::id>> endedOn) : endedOn_(std::move(endedOn)) {}
    // Writes the id of the thread that drops the last reference. The slot is shared, so it
    // outlives this object and can be read afterwards.
    ~Held() { *endedOn_ = std::this_thread::get_id(); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    std::shared_ptr<std::optional<std::thread::id>> endedOn_;
};

// Thread names hold at most 15 characters plus the terminator, so "RetireAudioChannel" reads back
// as "RetireAudioChan".
std::string threadName() {
    char name[16] = {};
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    return name;
}

TEST(WorkersTest, RunsEachTaskOnANamedThreadAndLetsGoOfWhatItHeldThere) {
    struct Case {
        const char* name;
        const char* shown;
    };
    const Case cases[] = {{"RetireLink", "RetireLink"}, {"RetireAudioChannel", "RetireAudioChan"}};
    Workers workers;
    std::vector<std::shared_ptr<std::optional<std::thread::id>>> endedOn;
    std::vector<std::string> names(std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        endedOn.push_back(std::make_shared<std::optional<std::thread::id>>());
        workers.start(cases[i].name, [held = std::make_shared<Held>(endedOn.back()), &names, i] {
            names[i] = threadName();
        });
    }
    ASSERT_TRUE(workers.waitUntilIdle(kWaitLimit));
    EXPECT_TRUE(workers.idle());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(names[i], cases[i].shown);
        ASSERT_TRUE(endedOn[i]->has_value());
        // The task's captures, and with them Held, are released on the worker thread and not on
        // the thread that started the task.
        EXPECT_NE(**endedOn[i], std::this_thread::get_id());
    }
    workers.reap();
    EXPECT_EQ(workers.threadCount(), 0u);
}

TEST(WorkersTest, IsBusyFromStartUntilTheTaskEnded) {
    Workers workers;
    Latch go;
    workers.start("Gated", [&go] { go.wait(); });
    EXPECT_FALSE(workers.idle());
    // A zero timeout returns at once, false while the gated task is still running.
    EXPECT_FALSE(workers.waitUntilIdle(std::chrono::milliseconds(0)));
    workers.reap();  // leaves a running thread alone
    EXPECT_EQ(workers.threadCount(), 1u);

    go.open();
    EXPECT_TRUE(workers.waitUntilIdle(kWaitLimit));
    EXPECT_EQ(workers.threadCount(), 1u);  // finished, not yet joined
    workers.reap();
    EXPECT_EQ(workers.threadCount(), 0u);
}

TEST(WorkersTest, DestructorWaitsForRunningTasks) {
    Latch entered;
    Latch go;
    bool finished = false;
    auto endedOn = std::make_shared<std::optional<std::thread::id>>();
    auto workers = std::make_unique<Workers>();
    workers->start("Slow", [&, held = std::make_shared<Held>(endedOn)] {
        entered.open();
        go.wait();
        finished = true;
    });
    std::thread opener([&] {
        // Opens go only after the task has entered, so reset begins while the task is still
        // blocked; finished being true afterwards shows the destructor waited for it.
        entered.wait();
        go.open();
    });
    workers.reset();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(endedOn->has_value());
    opener.join();
}

// The quit path: tasks whose work waits for the owner's thread are served while the owner waits.
TEST(WorkersTest, OwnerServesTheCallsOfItsTasksWhileWaitingForThem) {
    std::mutex mutex;
    std::condition_variable served;
    std::deque<std::function<void()>> calls;  // posted to the owner's thread
    const std::thread::id owner = std::this_thread::get_id();
    std::vector<std::thread::id> ranOn;

    // Posts to the owner's thread and waits until it ran, as a status report does.
    auto callOwnerAndWait = [&](std::function<void()> call) {
        bool done = false;
        std::unique_lock lock(mutex);
        calls.push_back([&, call = std::move(call)] {
            call();
            std::lock_guard doneLock(mutex);
            done = true;
        });
        served.wait_for(lock, kWaitLimit, [&] { return done; });
    };

    auto workers = std::make_unique<Workers>();
    for (int i = 0; i < 3; ++i) {
        workers->start("Retire", [&] { callOwnerAndWait([&] { ranOn.push_back(std::this_thread::get_id()); }); });
    }
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    // Polls for idle every 1 ms and, in between, takes the posted calls out under the lock. They
    // run without the lock because each call locks the mutex itself to set done.
    while (!workers->waitUntilIdle(std::chrono::milliseconds(1)) && std::chrono::steady_clock::now() < deadline) {
        std::deque<std::function<void()>> pending;
        {
            std::lock_guard lock(mutex);
            pending.swap(calls);
        }
        for (auto& call : pending) call();
        served.notify_all();
    }
    ASSERT_TRUE(workers->idle());
    workers.reset();
    // All three recordings ran on the owner's thread, which is also why ranOn needs no lock.
    EXPECT_EQ(ranOn, std::vector<std::thread::id>(3, owner));
}

}  // namespace
}  // namespace veltrin
