#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "server/core/Asio.h"
#include "server/core/FrameAssembler.h"
#include "server/core/Wire.h"

namespace veltrin::server {

// The client's end of a connection the server makes to itself (the recorder robot's channels):
// connects, sends what it is given and hands every command frame it receives to `onFrame`, on the
// server's io thread, without blocking it. The opening's answers (version, log-on) are frames
// too, so everything that arrives is a frame.
class LoopbackLink : public std::enable_shared_from_this<LoopbackLink> {
public:
    using FrameFn = std::function<void(const TCommand&, std::span<const std::uint8_t>)>;
    using ClosedFn = std::function<void(const std::string& reason)>;

    LoopbackLink(asio::io_context& io, std::size_t maxPayload);
    LoopbackLink(const LoopbackLink&) = delete;
    LoopbackLink& operator=(const LoopbackLink&) = delete;

    // `first` is sent as soon as the connection is made. The callbacks run until close().
    void connect(const asio::ip::tcp::endpoint& to, Bytes first, FrameFn onFrame, ClosedFn onClosed);
    void send(Bytes bytes);
    // Closes after what is queued has been written; no callback runs any more.
    void close();
    bool open() const { return !closed_; }

private:
    void readMore();
    void writeMore();
    void fail(const std::string& reason);

    asio::ip::tcp::socket socket_;
    FrameAssembler assembler_;
    std::vector<std::uint8_t> readBuffer_;
    std::deque<Bytes> queue_;
    bool connected_ = false;
    bool writing_ = false;
    bool closing_ = false;
    bool closed_ = false;
    FrameFn onFrame_;
    ClosedFn onClosed_;
};

}  // namespace veltrin::server
