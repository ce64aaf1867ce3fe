// classroom-server: the reference classroom server. See server/README.md for the command line,
// the rooms file and the control commands read from stdin.

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "server/core/Asio.h"
#include "server/core/Config.h"
#include "server/core/Server.h"
#include "server/features/LibraryStore.h"
#include "server/features/RecordingsHttp.h"

using namespace veltrin::server;

namespace {

// listen may be given several times. server is handed to Server unchanged.
struct Options {
    std::vector<std::string> listen;
    std::string roomsFile;
    std::string http;
    bool trace = false;
    bool control = true;
    ServerOptions server;
};

// Prints the reason, if any, and then the usage text. It always exits with status 2, including for
// --help.
[[noreturn]] void usage(const char* why) {
    if (why) std::fprintf(stderr, "classroom-server: %s\n", why);
    std::fputs(
        "usage: classroom-server [--listen HOST:PORT]... [--rooms FILE] [--trace] [--no-control]\n"
        "                        [--max-frame BYTES] [--max-queue BYTES]\n"
        "                        [--handshake-timeout SECONDS] [--idle-timeout SECONDS]\n"
        "                        [--library DIR] [--max-upload BYTES]\n"
        "                        [--recordings DIR] [--http HOST:PORT] [--http-rate BYTES]\n",
        stderr);
    std::exit(2);
}

// Accepts only a whole decimal number. Example: "12k" fails on the trailing character, "" fails
// because end stays at text, and a value beyond unsigned long long fails through errno.
unsigned long long number(const char* text, const char* what) {
    char* end = nullptr;
    // Reset first, because strtoull sets errno only on failure and would otherwise leave a stale
    // value to be read.
    errno = 0;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0') usage((std::string(what) + " needs a number").c_str());
    return v;
}

Options parseArgs(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i past the flag's value, so the loop does not read the value again as a flag.
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) usage((a + " needs a value").c_str());
            return argv[++i];
        };
        if (a == "--listen") {
            o.listen.push_back(value());
        } else if (a == "--rooms") {
            o.roomsFile = value();
        } else if (a == "--trace") {
            o.trace = true;
        } else if (a == "--no-control") {
            o.control = false;
        } else if (a == "--max-frame") {
            o.server.maxPayload = number(value(), "--max-frame");
        } else if (a == "--max-queue") {
            o.server.maxQueuedBytes = number(value(), "--max-queue");
        } else if (a == "--handshake-timeout") {
            o.server.handshakeTimeout = std::chrono::seconds(number(value(), "--handshake-timeout"));
        } else if (a == "--idle-timeout") {
            o.server.idleTimeout = std::chrono::seconds(number(value(), "--idle-timeout"));
        } else if (a == "--library") {
            o.server.libraryDir = value();
        } else if (a == "--max-upload") {
            o.server.maxUpload = number(value(), "--max-upload");
        } else if (a == "--recordings") {
            o.server.recordingsDir = value();
        } else if (a == "--http") {
            o.http = value();
        } else if (a == "--http-rate") {
            o.server.httpRate = number(value(), "--http-rate");
        } else if (a == "--help" || a == "-h") {
            usage(nullptr);
        } else {
            usage(("unknown argument " + a).c_str());
        }
    }
    // With no --listen, the server listens only on the loopback address.
    if (o.listen.empty()) o.listen.push_back("127.0.0.1:3301");
    return o;
}

void printLine(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    // Flushed after each line, so a harness reading stdout through a pipe sees each answer at
    // once.
    std::fflush(stdout);
}

// Control commands, one per line on stdin; each answer is one line on stdout. The end of stdin
// stops the server, so a test harness that dies takes its server with it.
class ControlChannel {
public:
    ControlChannel(asio::io_context& io, Server& server) : server_(server), input_(io) {}

    bool start() {
        asio::error_code ec;
        // Works on a copy, so closing input_ in stop closes the copy while descriptor 0 stays
        // open.
        const int fd = ::dup(STDIN_FILENO);
        if (fd < 0) return false;
        input_.assign(fd, ec);
        if (ec) {
            // Descriptors that cannot be polled (regular files, /dev/null) give no control channel.
            ::close(fd);
            return false;
        }
        // Only the first read starts here; each completed line arms the next one from the handler.
        readLine();
        return true;
    }
    void stop() {
        asio::error_code ignored;
        input_.close(ignored);
    }

private:
    void readLine() {
        asio::async_read_until(input_, buffer_, '\n', [this](const asio::error_code& ec, std::size_t n) {
            // Caused by stop() closing the descriptor while the server shuts down, so nothing more
            // happens.
            if (ec == asio::error::operation_aborted) return;
            if (ec) {
                // End of stdin, or a read error, stops the server unless it is already stopping.
                if (!server_.stopped()) server_.stop();
                return;
            }
            // n counts up to and including the newline. Bytes read beyond it stay in buffer_ for
            // the next line.
            std::string line(asio::buffers_begin(buffer_.data()),
                             asio::buffers_begin(buffer_.data()) + static_cast<std::ptrdiff_t>(n));
            buffer_.consume(n);
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
            printLine(server_.control(line));
            if (!server_.stopped()) readLine();
        });
    }

    Server& server_;
    asio::posix::stream_descriptor input_;
    asio::streambuf buffer_;
};

}  // namespace

int main(int argc, char** argv) {
    const Options options = parseArgs(argc, argv);
    // Ignored, so that writing to a closed socket gives an error code instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    ServerConfig config;
    if (options.roomsFile.empty()) {
        // With no --rooms file, the server starts with the built-in demo rooms.
        config = demoConfig();
    } else {
        auto loaded = loadConfigFile(options.roomsFile);
        if (!loaded.config) {
            std::fprintf(stderr, "classroom-server: %s:%d: %s\n", options.roomsFile.c_str(), loaded.error.line,
                         loaded.error.message.c_str());
            return 2;
        }
        config = std::move(*loaded.config);
    }

    // The hint of 1 matches a single thread, since io.run below is the only caller.
    asio::io_context io(1);
    Server server(io, std::move(config), options.server);
    // A library index that cannot be read is never written over: the operator decides what
    // becomes of it, so the server does not start without it.
    if (const std::string& e = server.extensions().get<LibraryStore>().indexError(); !e.empty()) {
        std::fprintf(stderr, "classroom-server: library index %s\n", e.c_str());
        return 2;
    }
    if (options.trace) {
        server.setTraceSink([](const std::string& line) {
            std::fputs(line.c_str(), stderr);
            std::fputc('\n', stderr);
        });
    }

    // Any address that fails to bind exits with status 1 before "ready" is printed.
    for (const auto& address : options.listen) {
        try {
            const auto endpoint = server.listen(address);
            std::string host = endpoint.address().to_string();
            // IPv6 hosts are bracketed, so the printed host:port can be split at its last colon.
            if (endpoint.address().is_v6()) host = "[" + host + "]";
            printLine("listening " + host + ":" + std::to_string(endpoint.port()));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "classroom-server: cannot listen on %s: %s\n", address.c_str(), e.what());
            return 1;
        }
    }

    if (!options.http.empty()) {
        try {
            const auto endpoint = listenRecordingsHttp(server, options.http);
            // The host comes from the option text up to its last colon; the port is the one the
            // bound endpoint reports.
            printLine("http " + options.http.substr(0, options.http.rfind(':')) + ":" + std::to_string(endpoint.port()));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "classroom-server: cannot serve recordings on %s: %s\n", options.http.c_str(), e.what());
            return 1;
        }
    }
    // Set only after the startup lines, so notices come after them on stdout.
    server.setNoticeSink(printLine);

    asio::signal_set signals(io, SIGINT, SIGTERM);
    signals.async_wait([&server](const asio::error_code& ec, int) {
        if (!ec) server.stop();
    });
    ControlChannel control(io, server);
    if (options.control) control.start();
    // Stopping cancels the signal wait and closes the control channel. This leaves io.run nothing
    // of its own to wait for, so it can return.
    server.onStop([&] {
        asio::error_code ignored;
        signals.cancel(ignored);
        control.stop();
    });

    // Printed once every listener is bound, so a harness can start connecting when it sees this
    // line.
    printLine("ready");
    io.run();
    return 0;
}
