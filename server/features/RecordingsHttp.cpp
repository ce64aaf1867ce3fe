/*
 * Serves published recordings over minimal HTTP/1.1. An acceptor kept in the server's extensions
 * hands each connection to an HttpExchange, which reads one request head and looks the target up
 * in RecordingStore. It then writes the status and headers and streams the file in chunks before
 * closing. Pending handlers hold shared_ptrs that keep an exchange alive, while HttpState holds
 * only weak ones, so stopping the server can close whatever is still running. One timer first
 * bounds the wait for the head and later paces chunks that are rate-limited or stalled.
 */
#include "server/features/RecordingsHttp.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <vector>

#include "server/core/Server.h"
#include "server/features/RecordingStore.h"
#include "wire/Log.h"

namespace veltrin::server {

namespace {

using Clock = std::chrono::steady_clock;

// async_read_until fails with not_found once this many bytes arrive without the blank line that
// ends a head.
constexpr std::size_t kMaxRequestHead = 8192;
// Upper bound of each body write; rate limiting can make it smaller.
constexpr std::size_t kChunk = 64 * 1024;
// Bounds only the wait for the request head: once answering_ is set the timeout no longer closes
// the connection.
constexpr auto kRequestTimeout = std::chrono::seconds(30);
// How often a stalled or rate-limited body looks again whether it may go on.
constexpr auto kStallPoll = std::chrono::milliseconds(20);
constexpr char kPrefix[] = "/recordings/";

class HttpExchange;

// One per Server, kept in its extensions; acceptor stays null until listenRecordingsHttp runs.
struct HttpState {
    std::unique_ptr<asio::ip::tcp::acceptor> acceptor;
    // Answers under way, so that stopping the server ends them too.
    std::vector<std::weak_ptr<HttpExchange>> live;
    // Set and cleared by the `http-stall` control command; every body checks it before each chunk.
    bool stalled = false;
};

HttpState& httpState(Server& server) { return server.extensions().get<HttpState>(); }

std::string statusLine(int code) {
    switch (code) {
        case 200: return "200 OK";
        case 400: return "400 Bad Request";
        case 404: return "404 Not Found";
        case 405: return "405 Method Not Allowed";
        default: return "500 Internal Server Error";
    }
}

// One request and its answer; the connection closes after the answer.
class HttpExchange : public std::enable_shared_from_this<HttpExchange> {
public:
    HttpExchange(Server& server, asio::ip::tcp::socket socket)
        : server_(server), socket_(std::move(socket)), timer_(server.io()), request_(kMaxRequestHead) {}

    void finish() {
        asio::error_code ignored;
        // Cancelling wakes a pending waitThen with an error and closing aborts pending reads and
        // writes; their handlers end here again, and the exchange is destroyed when the last
        // shared_ptr drops.
        timer_.cancel();
        socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        socket_.close(ignored);
    }

    void start() {
        timer_.expires_after(kRequestTimeout);
        // The timeout holds only a weak pointer, so it does not keep an exchange alive, and it
        // closes the connection only if no answer has begun.
        timer_.async_wait([weak = weak_from_this()](const asio::error_code& ec) {
            if (auto self = weak.lock(); self && !ec && !self->answering_) self->finish();
        });
        asio::async_read_until(socket_, request_, "\r\n\r\n",
                               [self = shared_from_this()](const asio::error_code& ec, std::size_t n) {
                                   self->onRequest(ec, n);
                               });
    }

private:
    void onRequest(const asio::error_code& ec, std::size_t n) {
        if (ec) {
            // A head longer than allowed fills the buffer without its end.
            if (ec == asio::error::not_found) return answer(400);
            return finish();
        }
        // Set before cancelling so that a timeout handler already queued finds answering_ and
        // leaves the connection open.
        answering_ = true;
        timer_.cancel();
        // n runs through the "\r\n\r\n"; any bytes read past it stay in request_ and are never
        // looked at.
        const std::string head(asio::buffers_begin(request_.data()),
                               asio::buffers_begin(request_.data()) + static_cast<std::ptrdiff_t>(n));
        const auto lineEnd = head.find("\r\n");
        const std::string line = head.substr(0, lineEnd);
        const auto sp1 = line.find(' ');
        const auto sp2 = sp1 == std::string::npos ? std::string::npos : line.find(' ', sp1 + 1);
        // For "GET /recordings/room-3-1.vc8 HTTP/1.1", sp1 is 3 and sp2 is 28, giving method "GET"
        // and target "/recordings/room-3-1.vc8". A line without a second space, or without "HTTP/"
        // after it, gets 400.
        if (sp2 == std::string::npos || line.compare(sp2 + 1, 5, "HTTP/") != 0) return answer(400);
        const std::string method = line.substr(0, sp1);
        const std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
        if (method != "GET" && method != "HEAD") return answer(405);
        head_ = method == "HEAD";
        // The name is looked up among the published recordings as it stands: nothing in it is
        // decoded or joined to a path, so no request reaches another file.
        if (target.rfind(kPrefix, 0) != 0) return answer(404);
        // sizeof kPrefix - 1 is 12, the prefix without its terminating NUL, so "room-3-1.vc8" is
        // compared as it stands with the published names.
        const auto* recording = server_.extensions().get<RecordingStore>().find(target.substr(sizeof kPrefix - 1));
        if (!recording) return answer(404);
        file_.open(recording->path, std::ios::binary);
        if (!file_) return answer(404);
        file_.seekg(0, std::ios::end);
        // The file's current length becomes the promised Content-Length.
        remaining_ = static_cast<std::uint64_t>(file_.tellg());
        file_.seekg(0);
        answer(200, remaining_);
    }

    void answer(int code, std::uint64_t length = 0) {
        // Set here as well because the oversized-head path reaches answer without passing through
        // onRequest's own setting.
        answering_ = true;
        std::string text = "HTTP/1.1 " + statusLine(code) + "\r\n";
        if (code == 200) {
            text += "Content-Type: application/octet-stream\r\nContent-Length: " + std::to_string(length) + "\r\n";
        } else {
            const std::string body = statusLine(code) + "\n";
            if (code == 405) text += "Allow: GET, HEAD\r\n";
            text += "Content-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
            // For HEAD the error body is counted in Content-Length but not sent.
            if (!head_) extra_ = body;
        }
        text += "Connection: close\r\n\r\n" + extra_;
        // With nothing remaining, sendBody closes right after the head; a HEAD of a recording thus
        // announces its length and sends no body.
        if (code != 200 || head_) remaining_ = 0;
        out_.assign(text.begin(), text.end());
        // The rate clock starts before the head is written, so the head's write time counts toward
        // the allowance.
        started_ = Clock::now();
        asio::async_write(socket_, asio::buffer(out_), [self = shared_from_this()](const asio::error_code& ec, std::size_t) {
            if (ec) return self->finish();
            self->sendBody();
        });
    }

    // The body a chunk at a time, so that the rate and the stall knob apply and a big file is
    // never held in memory.
    void sendBody() {
        if (remaining_ == 0) return finish();
        const std::uint64_t rate = server_.options().httpRate;
        // While stalled nothing is read and the check repeats every 20 ms; the allowance built up
        // meanwhile is still capped at kChunk per write.
        if (httpState(server_).stalled) return waitThen(Clock::now() + kStallPoll);
        std::size_t chunk = kChunk;
        if (rate > 0) {
            // Sent so far may not run ahead of the rate since the answer started.
            const auto elapsed = std::chrono::duration<double>(Clock::now() - started_).count();
            // Example: rate 100000 bytes/s, 0.5 s elapsed and 30000 sent give 20000 allowed, so a
            // 20000-byte chunk goes; under one byte, it waits 20 ms.
            const double allowed = elapsed * static_cast<double>(rate) - static_cast<double>(sent_);
            if (allowed < 1) return waitThen(Clock::now() + kStallPoll);
            chunk = std::min<std::size_t>(chunk, static_cast<std::size_t>(allowed));
        }
        chunk = static_cast<std::size_t>(std::min<std::uint64_t>(chunk, remaining_));
        out_.resize(chunk);
        file_.read(reinterpret_cast<char*>(out_.data()), static_cast<std::streamsize>(chunk));
        // A file shorter than its announced length ends the connection instead of sending fewer
        // bytes than promised.
        if (file_.gcount() != static_cast<std::streamsize>(chunk)) return finish();  // the length was promised
        asio::async_write(socket_, asio::buffer(out_), [self = shared_from_this()](const asio::error_code& ec, std::size_t n) {
            if (ec) return self->finish();
            self->sent_ += n;
            self->remaining_ -= n;
            self->sendBody();
        });
    }

    void waitThen(Clock::time_point when) {
        timer_.expires_at(when);
        timer_.async_wait([self = shared_from_this()](const asio::error_code& ec) {
            // A timer cancelled by finish, or a socket already closed, ends the exchange instead
            // of reading on.
            if (ec || !self->socket_.is_open()) return self->finish();
            self->sendBody();
        });
    }

    Server& server_;
    asio::ip::tcp::socket socket_;
    asio::steady_timer timer_;
    asio::streambuf request_;
    std::ifstream file_;
    std::vector<std::uint8_t> out_;
    std::string extra_;
    std::uint64_t remaining_ = 0;
    std::uint64_t sent_ = 0;
    Clock::time_point started_;
    bool head_ = false;
    bool answering_ = false;
};

void accept(Server& server, asio::ip::tcp::acceptor& acceptor) {
    acceptor.async_accept([&server, &acceptor](const asio::error_code& ec, asio::ip::tcp::socket socket) {
        // After stopping, accepting is not resumed; any other error only drops that one
        // connection.
        if (ec == asio::error::operation_aborted || server.stopped()) return;
        if (!ec) {
            auto exchange = std::make_shared<HttpExchange>(server, std::move(socket));
            auto& live = httpState(server).live;
            // Expired entries are pruned on each accept, so the list grows only with exchanges
            // still alive.
            std::erase_if(live, [](const auto& w) { return w.expired(); });
            live.push_back(exchange);
            exchange->start();
        }
        accept(server, acceptor);
    });
}

}  // namespace

asio::ip::tcp::endpoint listenRecordingsHttp(Server& server, const std::string& hostPort) {
    HttpState& state = httpState(server);
    if (state.acceptor) throw std::invalid_argument("the recordings are served at one address only");
    // rfind splits "[::1]:8080" at its last colon; a colon at 0, as in ":8080", leaves no host.
    const auto colon = hostPort.rfind(':');
    if (colon == std::string::npos || colon == 0) throw std::invalid_argument("expected HOST:PORT, got " + hostPort);
    std::string host = hostPort.substr(0, colon);
    const std::string portText = hostPort.substr(colon + 1);
    unsigned port = 0;
    auto [p, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (ec != std::errc() || p != portText.data() + portText.size() || port > 65535)
        throw std::invalid_argument("bad port in " + hostPort);
    // The brackets are removed for the resolver, while `host` keeps them for the announced URL.
    const std::string bare = host.size() > 2 && host.front() == '[' && host.back() == ']' ? host.substr(1, host.size() - 2) : host;

    asio::ip::tcp::resolver resolver(server.io());
    // Passive resolution for listening; only the first result is bound.
    const auto results = resolver.resolve(bare, portText, asio::ip::resolver_base::passive);
    if (results.empty()) throw std::invalid_argument("cannot resolve " + bare);
    auto acceptor = std::make_unique<asio::ip::tcp::acceptor>(server.io());
    const asio::ip::tcp::endpoint endpoint = *results.begin();
    acceptor->open(endpoint.protocol());
    acceptor->set_option(asio::ip::tcp::acceptor::reuse_address(true));
    acceptor->bind(endpoint);
    acceptor->listen(asio::socket_base::max_listen_connections);
    // With port 0 the bound endpoint carries the port the system picked, which is the one returned
    // and announced.
    const auto bound = acceptor->local_endpoint();
    state.acceptor = std::move(acceptor);
    accept(server, *state.acceptor);

    server.extensions().get<RecordingStore>().setUrlBase("http://" + host + ":" + std::to_string(bound.port()));
    // Closing the acceptor makes the pending accept end with operation_aborted; every exchange
    // still alive is closed as well.
    server.onStop([&server] {
        asio::error_code ignored;
        if (auto& a = httpState(server).acceptor) a->close(ignored);
        for (auto& w : httpState(server).live)
            if (auto exchange = w.lock()) exchange->finish();
    });
    server.onControl("http-stall", [&server](const std::string& arg) -> std::string {
        if (arg != "on" && arg != "off") return "error http-stall needs on or off";
        httpState(server).stalled = arg == "on";
        return "ok http-stall " + arg;
    });
    return bound;
}

}  // namespace veltrin::server
