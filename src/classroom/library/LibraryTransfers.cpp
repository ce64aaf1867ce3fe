/*
 * Runs each library transfer on its own named thread and keeps the set of connections to cancel. A
 * thread is joined either when a later start() finds it finished or by stopAll(), which joins them
 * all at once. The lock guards both the thread list and the connection set, which tasks reach from
 * their own threads through attach and detach.
 */
#include "classroom/library/LibraryTransfers.h"

#include <pthread.h>

#include <algorithm>

#include "library/FileTransferConnection.h"

namespace veltrin {

void LibraryTransfers::start(std::string name, std::function<void()> task) {
    std::lock_guard lock(lock_);
    if (stopping_) return;
    // Finished threads are joined and dropped under the lock; their done flag is set as the task's
    // last step, so join returns promptly.
    std::erase_if(threads_, [](Running& r) {
        if (!r.done->load()) return false;
        r.thread.join();
        return true;
    });
    auto done = std::make_shared<std::atomic<bool>>(false);
    threads_.push_back({std::thread([name = std::move(name), task = std::move(task), done] {
                            ::pthread_setname_np(::pthread_self(), name.substr(0, 15).c_str());
                            task();
                            *done = true;
                        }),
                        done});
}

void LibraryTransfers::attach(FileTransferConnection* connection) {
    std::lock_guard lock(lock_);
    active_.insert(connection);
    // A connection attached after stopAll() has set the flag is cancelled at once, so a task that
    // got past start() still ends quickly.
    if (stopping_) connection->cancel();
}

void LibraryTransfers::detach(FileTransferConnection* connection) {
    std::lock_guard lock(lock_);
    active_.erase(connection);
}

void LibraryTransfers::stopAll() {
    std::vector<Running> threads;
    {
        std::lock_guard lock(lock_);
        stopping_ = true;
        for (FileTransferConnection* c : active_) c->cancel();
        // Threads are taken out and joined outside the lock, because the tasks themselves call
        // attach and detach, which take it.
        threads.swap(threads_);
    }
    for (auto& r : threads) r.thread.join();
    // Every task has seen the stop by now; a classroom that is used again may transfer again.
    stopping_ = false;
}

std::size_t LibraryTransfers::threadCount() const {
    std::lock_guard lock(lock_);
    return static_cast<std::size_t>(
        std::count_if(threads_.begin(), threads_.end(), [](const Running& r) { return !r.done->load(); }));
}

}  // namespace veltrin
