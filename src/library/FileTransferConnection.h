#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/net/TcpStreamPair.h"

namespace veltrin {

// Result codes of the file channel besides those of the handshakes (wire/Handshake.h).
inline constexpr int kTransferNoLocalFile = 16;     // download: no local file could be made
inline constexpr int kTransferSourceMissing = 17;   // upload: the local file does not exist

// Bytes moved so far and the whole size; called on the transferring thread.
using TransferProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// One connection of the file channel (selector 253): a stream pair opened with the version check.
// Used by one thread at a time; cancel() is the one call another thread may make, to end a
// transfer that is under way (the classroom closing) — the transferring thread then sees a
// stream error and answers 300.
class FileTransferConnection {
public:
    static constexpr int kConnectTimeoutMs = 3000;
    // A peer that sends or takes nothing for this long ends the transfer with 300.
    static constexpr int kDefaultStallTimeoutMs = 30000;

    FileTransferConnection(std::string host, int port, SocksProxy proxy = {});
    FileTransferConnection(const FileTransferConnection&) = delete;
    FileTransferConnection& operator=(const FileTransferConnection&) = delete;
    virtual ~FileTransferConnection();

    int Connect();
    int ConnectSocket(int timeoutMs);
    void Disconnect();
    bool connected() const { return connected_; }

    // Any thread.
    void cancel();
    bool cancelled() const { return cancelled_; }

    void setStallTimeoutMs(int ms) { stallTimeoutMs_ = ms; }
    void setProgress(TransferProgress progress) { progress_ = std::move(progress); }

protected:
    InputStream& input() { return pair_->input(); }
    OutputStream& output() { return pair_->output(); }
    void reportProgress(std::int64_t done, std::int64_t total) const {
        if (progress_) progress_(done, total);
    }

private:
    std::string host_;
    int port_;
    SocksProxy proxy_;
    int stallTimeoutMs_ = kDefaultStallTimeoutMs;
    TransferProgress progress_;
    bool connected_ = false;
    std::atomic<bool> cancelled_{false};
    // Guards pair_ against cancel() while the owning thread replaces or drops it; the owning
    // thread reads and writes through it without the lock (cancel only shuts the socket down).
    std::mutex pairLock_;
    std::unique_ptr<TcpStreamPair> pair_;
};

}  // namespace veltrin
