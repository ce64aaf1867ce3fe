/*
 * Drives an asynchronous TCP client over asio. connect queues the first bytes, then writing and
 * reading begin once connected. writeMore sends the queue one buffer at a time, and readMore feeds
 * what arrives to the FrameAssembler, handing each complete frame to onFrame_. Every handler
 * captures shared_from_this, so the link lives until its last pending operation ends, and returns
 * at once if closed_ is set. close drains the queue before shutting down; fail closes at once and
 * reports its reason once.
 */
#include "server/features/LoopbackLink.h"

namespace veltrin::server {

LoopbackLink::LoopbackLink(asio::io_context& io, std::size_t maxPayload)
    : socket_(io), assembler_(maxPayload), readBuffer_(64 * 1024) {}

void LoopbackLink::connect(const asio::ip::tcp::endpoint& to, Bytes first, FrameFn onFrame, ClosedFn onClosed) {
    onFrame_ = std::move(onFrame);
    onClosed_ = std::move(onClosed);
    // Queued before connecting so sends made meanwhile go behind it; writeMore waits for
    // connected_.
    queue_.push_back(std::move(first));
    assembler_.expectFrames();
    socket_.async_connect(to, [self = shared_from_this()](const asio::error_code& ec) {
        if (self->closed_) return;
        if (ec) {
            self->fail("connect failed: " + ec.message());
            return;
        }
        asio::error_code ignored;
        // Small command frames go out without waiting to be coalesced.
        self->socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
        self->connected_ = true;
        self->writeMore();
        self->readMore();
    });
}

void LoopbackLink::send(Bytes bytes) {
    // Empty buffers are dropped, and nothing is queued once close has begun.
    if (closed_ || closing_ || bytes.empty()) return;
    queue_.push_back(std::move(bytes));
    writeMore();
}

void LoopbackLink::close() {
    if (closed_ || closing_) return;
    // Both callbacks are cleared at once, so neither runs after close, even if the connection then
    // fails.
    onFrame_ = nullptr;
    onClosed_ = nullptr;
    closing_ = true;
    // If a write is in flight, its completion calls writeMore, which shuts down once the queue is
    // empty.
    if (!writing_) writeMore();
}

void LoopbackLink::writeMore() {
    // One async_write at a time keeps queue_.front() alive and in order until its completion pops
    // it.
    if (closed_ || writing_ || !connected_) return;
    if (queue_.empty()) {
        if (closing_) {
            closed_ = true;
            asio::error_code ignored;
            socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
            socket_.close(ignored);
        }
        return;
    }
    writing_ = true;
    asio::async_write(socket_, asio::buffer(queue_.front()),
                      [self = shared_from_this()](const asio::error_code& ec, std::size_t) {
                          self->writing_ = false;
                          if (self->closed_) return;
                          // Popped only after completion, since the buffer passed to async_write
                          // must live until then.
                          self->queue_.pop_front();
                          if (ec) {
                              self->fail("write failed: " + ec.message());
                              return;
                          }
                          self->writeMore();
                      });
}

void LoopbackLink::readMore() {
    if (closed_) return;
    socket_.async_read_some(asio::buffer(readBuffer_), [self = shared_from_this()](const asio::error_code& ec,
                                                                                   std::size_t n) {
        if (self->closed_) return;
        if (ec) {
            // End of stream gets its own reason rather than an error message.
            self->fail(ec == asio::error::eof ? "closed by the server" : "read failed: " + ec.message());
            return;
        }
        if (self->closing_) {
            self->readMore();  // nobody listens any more: what still arrives is dropped unread
            return;
        }
        self->assembler_.feed(std::span<const std::uint8_t>(self->readBuffer_.data(), n));
        // Frames are taken until the assembler needs more bytes; if a handler closed the link,
        // onFrame_ is empty and the rest stays unread.
        while (!self->closed_ && self->onFrame_) {
            const auto status = self->assembler_.next();
            if (status == FrameAssembler::Status::NeedMore) break;
            if (status == FrameAssembler::Status::TooLarge) {
                self->fail("frame too large");
                return;
            }
            // Any other status is skipped and the assembler is asked again.
            if (status != FrameAssembler::Status::Frame) continue;
            auto fn = self->onFrame_;  // the handler may close this link
            fn(self->assembler_.header(), self->assembler_.payload());
        }
        self->readMore();
    });
}

void LoopbackLink::fail(const std::string& reason) {
    if (closed_) return;
    closed_ = true;
    queue_.clear();
    asio::error_code ignored;
    socket_.close(ignored);
    // The callbacks are moved out and cleared before the call, so a re-entering callback cannot
    // run twice.
    auto fn = std::move(onClosed_);
    onFrame_ = nullptr;
    onClosed_ = nullptr;
    if (fn) fn(reason);
}

}  // namespace veltrin::server
