/*
 * Runs handed-off tasks on threads it keeps owning until they are joined. start adds a list entry
 * and counts it as running, under the mutex, before the thread exists. The thread then marks that
 * entry done, lowers the count and wakes the condition variable. reap and the destructor take
 * entries out of tasks_ under the lock and join them outside it. idle and waitUntilIdle read the
 * same count through the same mutex.
 */
#include "session/Workers.h"

#include <utility>

#include "platform/ThreadName.h"

namespace veltrin {

Workers::~Workers() {
    std::list<Task> all;
    {
        std::lock_guard lock(mutex_);
        // A list swap relinks nodes without moving them, so a still-running thread's reference to
        // its entry stays valid while it is joined from here.
        all.swap(tasks_);
    }
    // Joined outside the lock: each thread takes it once more to say it is done.
    joinAll(all);
}

void Workers::start(std::string name, std::function<void()> task) {
    reap();
    std::lock_guard lock(mutex_);
    // The entry exists before the thread so the lambda can hold a reference to it; later
    // emplace_back or splice never moves a list node.
    Task& entry = tasks_.emplace_back();
    ++running_;
    try {
        entry.thread = std::thread([this, &entry, name = std::move(name), task = std::move(task)]() mutable {
            nameThisThread(name);
            task();
            task = nullptr;  // its captures go here, not on whichever thread joins this one
            {
                std::lock_guard doneLock(mutex_);
                entry.done = true;
                --running_;
            }
            changed_.notify_all();
        });
    } catch (...) {
        // If the thread cannot be created, the entry and the count are taken back, so idle() does
        // not wait for a task that never runs.
        tasks_.pop_back();
        --running_;
        throw;
    }
}

bool Workers::idle() const {
    std::lock_guard lock(mutex_);
    return running_ == 0;
}

bool Workers::waitUntilIdle(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [this] { return running_ == 0; });
}

void Workers::reap() {
    std::list<Task> finished;
    {
        std::lock_guard lock(mutex_);
        for (auto it = tasks_.begin(); it != tasks_.end();) {
            const auto next = std::next(it);
            if (it->done) finished.splice(finished.end(), tasks_, it);
            it = next;
        }
    }
    joinAll(finished);
}

std::size_t Workers::threadCount() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

void Workers::joinAll(std::list<Task>& tasks) {
    for (Task& task : tasks) {
        if (task.thread.joinable()) task.thread.join();
    }
}

}  // namespace veltrin
