#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace veltrin {

class FileTransferConnection;

// The library's transfer threads. Each transfer runs on a thread of its own, so no window waits
// for the network; closing the classroom cancels every connection under way (its socket is shut,
// so a blocked read or write returns at once) and joins every thread.
class LibraryTransfers {
public:
    LibraryTransfers() = default;
    LibraryTransfers(const LibraryTransfers&) = delete;
    LibraryTransfers& operator=(const LibraryTransfers&) = delete;
    ~LibraryTransfers() { stopAll(); }

    void start(std::string name, std::function<void()> task);
    // Any thread: a connection that stopAll() must cancel while it is in use.
    void attach(FileTransferConnection* connection);
    void detach(FileTransferConnection* connection);
    // Cancels what runs and joins every thread. While it runs, attach() cancels at once and start()
    // starts nothing.
    void stopAll();
    bool stopping() const { return stopping_; }
    // Transfers still running.
    std::size_t threadCount() const;

private:
    mutable std::mutex lock_;
    struct Running {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::set<FileTransferConnection*> active_;
    // Finished threads are joined when the next one starts, so the list stays as long as what runs.
    std::vector<Running> threads_;
    std::atomic<bool> stopping_{false};
};

}  // namespace veltrin
