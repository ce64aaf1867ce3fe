/*
 * Owns the file channel's stream pair: Connect opens it through ConnectSocket, which sets the
 * stall timeouts and runs the channel selection, and Disconnect drops it. pairLock_ orders the
 * owning thread's publishing and dropping of the pair against cancel() from another thread.
 */
#include "library/FileTransferConnection.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <cstring>

#include "wire/Handshake.h"
#include "wire/Log.h"

namespace veltrin {

FileTransferConnection::FileTransferConnection(std::string host, int port, SocksProxy proxy)
    : host_(std::move(host)), port_(port), proxy_(std::move(proxy)) {}

FileTransferConnection::~FileTransferConnection() { Disconnect(); }

int FileTransferConnection::Connect() {
    const int result = ConnectSocket(kConnectTimeoutMs);
    // connected() ends up true only on success, because the Disconnect on failure clears it again.
    connected_ = true;
    if (result != kResultSuccess) Disconnect();
    return result;
}

int FileTransferConnection::ConnectSocket(int timeoutMs) {
    // Built outside the lock and published under it; a cancel that came first answers 300 without
    // opening anything.
    auto pair = std::make_unique<TcpStreamPair>(host_, port_);
    pair->setProxy(proxy_);
    {
        std::lock_guard lock(pairLock_);
        if (cancelled_) return kResultExchangeFailed;
        pair_ = std::move(pair);
    }
    // cancelled_ is checked again because a cancel during open only shuts the socket down.
    if (!pair_->open(timeoutMs) || cancelled_) {
        logf("File Uploader Stream Error %s", pair_->errorText().c_str());
        Disconnect();
        return kResultExchangeFailed;
    }
    logLine("File Uploader Streams Connected");
    pair_->setNoDelay();
    pair_->setReceiveTimeout(stallTimeoutMs_);
    if (stallTimeoutMs_ > 0) {
        // A server that stops taking bytes must not hold an upload either.
        timeval tv{};
        // 30000 ms gives 30 s and 0 µs; 1500 ms gives 1 s and 500000 µs.
        tv.tv_sec = stallTimeoutMs_ / 1000;
        tv.tv_usec = static_cast<suseconds_t>(stallTimeoutMs_ % 1000) * 1000;
        ::setsockopt(pair_->nativeSocket(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    }
    // Only an exact 0 writes the selector; a newer server (400) is a failure here.
    const int result = openChannel(ChannelSelector::FileTransfer, pair_->input(), pair_->output(), {});
    if (result == kResultStreamError) return kResultExchangeFailed;
    return result;
}

void FileTransferConnection::Disconnect() {
    std::unique_ptr<TcpStreamPair> old;
    {
        std::lock_guard lock(pairLock_);
        // Taken out under the lock, then shut and closed outside it; a later cancel finds no pair.
        old = std::move(pair_);
    }
    if (old) {
        old->shutdown();
        old->close();
    }
    connected_ = false;
}

void FileTransferConnection::cancel() {
    std::lock_guard lock(pairLock_);
    // Nothing here resets it, so every later ConnectSocket on this object answers 300.
    cancelled_ = true;
    if (pair_) pair_->shutdown();
}

}  // namespace veltrin
