#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <thread>

namespace veltrin {

// Threads for work the main thread hands off and does not wait for, above all letting go of a
// connection: ending a connection joins threads that may be waiting for the main thread, so the main
// thread must never do it itself. Every thread stays owned here until it is joined; none is
// detached, so whoever owns the Workers can know when all of that work is over.
//
// The owner lives on the main thread and outlives the work it hands off (the application, not a
// window that may close first). Before destroying it, the owner waits until idle() while it keeps
// serving the main-thread calls the tasks may be waiting on (a Qt owner runs
// QCoreApplication::processEvents between waitUntilIdle calls with a short timeout); the destructor
// then joins threads that have nothing left to wait for. Destroying it while a task still waits for
// the destroying thread would deadlock.
//
// A task must not throw: like any thread function, an escaping exception ends the process. A task
// that has something to report reports it itself, by posting to its owner.
class Workers {
public:
    Workers() = default;
    // Joins every thread, finished or not.
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // Runs `task` on a new thread named `name`. The task is destroyed on that thread once it has
    // run, so what it captures (the last reference to a connection, say) is let go of there too.
    // Joins the threads that have finished meanwhile. Any thread may call it, but not while the
    // Workers are being destroyed.
    void start(std::string name, std::function<void()> task);

    // Whether every task started so far has run and let go of what it captured. A task counts from
    // the moment start() is called, so a waiter cannot miss one whose thread has yet to run.
    bool idle() const;

    // Waits at most `timeout` for idle(); answers idle(). A zero timeout only looks.
    bool waitUntilIdle(std::chrono::milliseconds timeout) const;

    // Joins the threads whose tasks have finished; none of them waits for anything any more.
    void reap();

    // Threads held: running, or finished and not yet reaped.
    std::size_t threadCount() const;

private:
    struct Task {
        std::thread thread;
        bool done = false;
    };

    static void joinAll(std::list<Task>& tasks);

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::list<Task> tasks_;  // a list, so that a running thread's entry stays where it is
    std::size_t running_ = 0;
};

}  // namespace veltrin
