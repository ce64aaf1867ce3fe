/*
 * Runs one TCP connection through asio callbacks. Each read lands in a fixed buffer and goes
 * either to a stream handler or to the frame assembler; the assembler's blocks go to a one-shot
 * block handler and its frames go to the handler registry. Output is a queue of shared byte
 * buffers written up to kMaxGather at a time, with a running byte total checked against the
 * server's limit. Every async callback holds shared_from_this, and one timer enforces the deadline
 * of the current phase (handshake, streaming, idle or linger). Closing is either immediate or done
 * by flushing, half-closing and lingering.
 */
#include "server/core/Client.h"

#include "server/core/HandlerRegistry.h"
#include "server/core/Room.h"
#include "server/core/Server.h"
#include "wire/Log.h"

namespace veltrin::server {

namespace {
constexpr std::size_t kReadBufferSize = 64 * 1024;
// Writes gathered into one call; bounded so that a long backlog does not build a huge
// buffer sequence in one go.
constexpr std::size_t kMaxGather = 64;
}  // namespace

// The endpoint queries use the error_code overloads, so a peer that has already gone does not
// throw; the addresses then stay empty. No-delay sends small frames at once instead of holding
// them back to coalesce.
Client::Client(Server& server, asio::ip::tcp::socket socket, std::uint64_t serial)
    : server_(server),
      socket_(std::move(socket)),
      timer_(server.io()),
      serial_(serial),
      assembler_(server.options().maxPayload),
      readBuffer_(kReadBufferSize) {
    asio::error_code ec;
    const auto peer = socket_.remote_endpoint(ec);
    if (!ec) peerAddress_ = peer.address().to_string();
    const auto local = socket_.local_endpoint(ec);
    if (!ec) {
        localAddress_ = local.address().to_string();
        localPort_ = local.port();
    }
    socket_.set_option(asio::ip::tcp::no_delay(true), ec);
    started_ = lastActivity_ = Clock::now();
}

void Client::start() {
    readMore();
    armTimer();
}

void Client::expectBlock(std::size_t size, BlockHandler handler) {
    blockHandler_ = std::move(handler);
    assembler_.expectBlock(size);
}

void Client::expectFrames(const HandlerRegistry& registry) {
    registry_ = &registry;
    assembler_.expectFrames();
}

void Client::expectStream(StreamHandler handler) {
    streamHandler_ = std::move(handler);
}

// reading_ keeps at most one read outstanding, and each completion calls back here to continue.
// stopReading_ holds reads off after closeAfterFlush until beginLinger clears it.
void Client::readMore() {
    if (reading_ || closed_ || stopReading_) return;
    reading_ = true;
    socket_.async_read_some(asio::buffer(readBuffer_),
                            [self = shared_from_this()](const asio::error_code& ec, std::size_t n) {
                                self->onRead(ec, n);
                            });
}

void Client::onRead(const asio::error_code& ec, std::size_t n) {
    reading_ = false;
    if (closed_) return;
    if (ec) {
        close(ec == asio::error::eof ? "closed by peer" : "read failed: " + ec.message());
        return;
    }
    lastActivity_ = Clock::now();
    if (lingering_) {
        readMore();  // a closing connection only drains what the peer still sends
        return;
    }
    if (streamHandler_) {
        auto handler = streamHandler_;  // the handler may replace itself or close the connection
        handler(*this, std::span<const std::uint8_t>(readBuffer_.data(), n));
        readMore();
        return;
    }
    assembler_.feed(std::span<const std::uint8_t>(readBuffer_.data(), n));
    process();
    // Bytes that nothing is expecting yet (a peer racing ahead of a handshake step) are bounded
    // like a frame.
    if (!closed_ && assembler_.pending() > server_.options().maxPayload + kFrameHeaderSize) {
        server_.counters().dropped++;
        close("too much unexpected input");
        return;
    }
    readMore();
}

// Loops so that one read carrying several frames dispatches all of them. It stops on NeedMore, or
// once a handler has closed the connection or called closeAfterFlush, which sets stopReading_.
// Frames that arrive before expectFrames has set a registry are traced and otherwise ignored.
void Client::process() {
    while (!closed_ && !stopReading_) {
        if (streamHandler_) {
            // What arrived with the step that switched to streaming belongs to the stream.
            const Bytes rest = assembler_.takePending();
            auto handler = streamHandler_;
            if (!rest.empty()) handler(*this, rest);
            return;
        }
        switch (assembler_.next()) {
            case FrameAssembler::Status::NeedMore:
                return;
            case FrameAssembler::Status::Block: {
                // Taken out and cleared before the call, so a handler that installs the next block
                // handler through expectBlock does not have it wiped afterwards.
                auto handler = std::move(blockHandler_);
                blockHandler_ = nullptr;
                if (handler) handler(*this, assembler_.block());
                break;
            }
            case FrameAssembler::Status::Frame: {
                const TCommand& command = assembler_.header();
                server_.traceFrame(*this, command);
                if (registry_) {
                    CommandContext context{server_, *this, command, assembler_.payload()};
                    registry_->dispatch(context);
                }
                break;
            }
            case FrameAssembler::Status::TooLarge:
                logf("dropping connection %llu: frame %u announces %u bytes",
                     static_cast<unsigned long long>(serial_), assembler_.header().CommandID,
                     assembler_.header().DataSize);
                server_.counters().dropped++;
                close("frame too large");
                return;
        }
    }
}

void Client::send(Bytes bytes) { send(std::make_shared<const Bytes>(std::move(bytes))); }

// Null, empty or post-linger sends are dropped silently. queuedBytes_ counts queued and in-flight
// bytes until onWrite subtracts them. With a limit of 1,000,000 and 950,000 still unwritten, a
// 60,000-byte frame makes 1,010,000 and closes the connection without queuing it.
void Client::send(std::shared_ptr<const Bytes> bytes) {
    if (closed_ || lingering_ || !bytes || bytes->empty()) return;
    queuedBytes_ += bytes->size();
    if (queuedBytes_ > server_.options().maxQueuedBytes) {
        logf("dropping connection %llu: %zu bytes of output unread", static_cast<unsigned long long>(serial_),
             queuedBytes_);
        server_.counters().dropped++;
        close("output backlog");
        return;
    }
    queue_.push_back(std::move(bytes));
    if (!writing_) writeMore();
}

void Client::sendFrame(std::uint16_t commandId, std::uint16_t result, std::span<const std::uint8_t> payload) {
    TCommand header(commandId, static_cast<std::uint32_t>(uid()), room() ? room()->id() : 0);
    header.Result = result;
    send(encodeFrame(header, payload));
}

// inflight_ keeps the shared buffers alive until the write completes, because the buffer views
// point into them. With 100 buffers queued, 64 go in this write and the other 36 go in the next
// one that onWrite starts.
void Client::writeMore() {
    if (closed_ || writing_ || queue_.empty()) return;
    std::vector<asio::const_buffer> buffers;
    while (!queue_.empty() && inflight_.size() < kMaxGather) {
        inflight_.push_back(std::move(queue_.front()));
        queue_.pop_front();
        buffers.emplace_back(inflight_.back()->data(), inflight_.back()->size());
    }
    writing_ = true;
    asio::async_write(socket_, buffers,
                      [self = shared_from_this()](const asio::error_code& ec, std::size_t) { self->onWrite(ec); });
}

// The order of the checks means queued output is written before a pending flush-close lingers, and
// the drained callback runs only when nothing else is waiting.
void Client::onWrite(const asio::error_code& ec) {
    writing_ = false;
    for (const auto& b : inflight_) queuedBytes_ -= b->size();
    inflight_.clear();
    if (closed_) return;
    if (streamHandler_) lastActivity_ = Clock::now();  // a long answer being taken is not silence
    if (ec) {
        close("write failed: " + ec.message());
        return;
    }
    if (!queue_.empty()) {
        writeMore();
    } else if (flushThenClose_) {
        beginLinger();
    } else if (drained_) {
        // Copied first, so the callback may replace or clear itself through onDrained while it
        // runs.
        auto fn = drained_;
        fn();
    }
}

// Repeated calls do nothing. The server hears of the closing at once; if output is still pending,
// the half-close waits until onWrite finds the queue empty.
void Client::closeAfterFlush(const std::string& reason) {
    if (closed_ || flushThenClose_) return;
    logf("closing connection %llu: %s", static_cast<unsigned long long>(serial_), reason.c_str());
    flushThenClose_ = true;
    stopReading_ = true;
    server_.clientClosing(*this);
    if (!writing_ && queue_.empty()) beginLinger();
}

void Client::beginLinger() {
    // Half-close and keep reading until the peer closes too: closing with unread input would
    // reset the connection, and a reset can destroy the last frames before the peer reads them.
    lingering_ = true;
    stopReading_ = false;
    lingerStarted_ = Clock::now();
    asio::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    readMore();
    armTimer();
}

// Closing the socket makes any pending read or write complete with an error, and their callbacks
// return on closed_; the timer's wait ends as aborted.
void Client::close(const std::string& reason) {
    if (closed_) return;
    auto self = shared_from_this();  // the server lets go of its reference below
    closed_ = true;
    asio::error_code ignored;
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
    timer_.cancel();
    queue_.clear();
    // Handlers may hold the last reference to state that refers back to this connection.
    streamHandler_ = nullptr;
    drained_ = nullptr;
    server_.clientClosed(*this, reason);
}

// The order decides which limit applies: lingering first, then streaming, measured from the last
// activity. Until frames are expected and the user is logged on, the handshake limit counts from
// the connection's start, so activity does not prolong it. A non-positive idle timeout means no
// deadline, and armTimer then sets no wait.
Client::Clock::time_point Client::deadline() const {
    const auto& o = server_.options();
    if (lingering_) return lingerStarted_ + o.lingerTime;
    if (streamHandler_) return lastActivity_ + o.handshakeTimeout;
    if (!assembler_.expectingFrames() || !loggedOn()) return started_ + o.handshakeTimeout;
    if (o.idleTimeout.count() <= 0) return Clock::time_point::max();
    return lastActivity_ + o.idleTimeout;
}

void Client::armTimer() {
    if (closed_) return;
    const auto when = deadline();
    if (when == Clock::time_point::max()) return;
    // One wait at a time; a re-arm for a nearer deadline (lingering) replaces the pending one.
    timer_.expires_at(when);
    timer_.async_wait([self = shared_from_this()](const asio::error_code& ec) {
        if (ec == asio::error::operation_aborted) return;
        self->onTimer();
    });
}

// The deadline is computed again because it can move after the wait was set. With a 60-second idle
// limit armed at 0 and a read at 50, waking at 60 finds a deadline of 110 and waits again. The
// same re-check moves a connection from the handshake limit to the idle limit after log-on.
void Client::onTimer() {
    if (closed_) return;
    if (Clock::now() < deadline()) {
        armTimer();
        return;
    }
    if (lingering_) {
        close("closed");
        return;
    }
    server_.counters().dropped++;
    close(loggedOn() ? "idle timeout" : "handshake timeout");
}

}  // namespace veltrin::server
