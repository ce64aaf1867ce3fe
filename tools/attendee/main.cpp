// veltrin-attendee: the demo classroom's scripted attendee. It joins a room like any client, from
// the client's session and audio layers without a window, and whenever a teacher is in the room it
// says hello in the chat, raises its hand, takes the floor and asks its recorded question. It ends
// when the server goes, or on SIGINT or SIGTERM.

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "AttendeeSession.h"
#include "audio/AudioFormat.h"

namespace {

using veltrin::attendee::AttendeeOptions;

[[noreturn]] void usage(const std::string& why) {
    if (!why.empty()) std::fprintf(stderr, "veltrin-attendee: %s\n", why.c_str());
    std::fputs(
        "usage: veltrin-attendee [--voice FILE] [--greeting TEXT] vcc8join://HOST:PORT/USER/PASSWORD/ROOM\n"
        "  --voice     the question: 320-byte voice blocks one after another\n"
        "  --greeting  the chat line that opens each pass\n",
        stderr);
    std::exit(2);
}

// vcc8join://HOST:PORT/USER/PASSWORD/ROOM
bool parseLink(const std::string& link, AttendeeOptions& o) {
    const std::string scheme = "vcc8join://";
    if (link.compare(0, scheme.size(), scheme) != 0) return false;
    std::vector<std::string> parts;
    std::string rest = link.substr(scheme.size());
    for (std::size_t at = 0;;) {
        const std::size_t slash = rest.find('/', at);
        parts.push_back(rest.substr(at, slash == std::string::npos ? std::string::npos : slash - at));
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    if (parts.size() != 4) return false;
    const std::size_t colon = parts[0].rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    try {
        std::size_t used = 0;
        o.port = std::stoi(parts[0].substr(colon + 1), &used);
        if (used != parts[0].size() - colon - 1 || o.port < 1 || o.port > 65535) return false;
        o.roomId = std::stoi(parts[3], &used);
        if (used != parts[3].size() || o.roomId < 1) return false;
    } catch (const std::exception&) {
        return false;
    }
    o.host = parts[0].substr(0, colon);
    o.userName = parts[1];
    o.password = parts[2];
    return !o.userName.empty();
}

std::optional<std::vector<std::uint8_t>> readVoice(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Whole voice blocks only, and no more than a minute of them.
    constexpr std::size_t kMaxBlocks = 300;
    if (bytes.empty() || bytes.size() % veltrin::audio::kVoiceBlockBytes != 0 ||
        bytes.size() > kMaxBlocks * veltrin::audio::kVoiceBlockBytes)
        return std::nullopt;
    return bytes;
}

}  // namespace

int main(int argc, char** argv) {
    AttendeeOptions options;
    std::string link;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) usage(a + " needs a value");
            return argv[++i];
        };
        if (a == "--voice") {
            const std::string path = value();
            auto voice = readVoice(path);
            if (!voice) usage(path + " is not a file of whole voice blocks");
            options.question = std::move(*voice);
        } else if (a == "--greeting") {
            options.greeting = value();
        } else if (a == "--help" || a == "-h") {
            usage({});
        } else if (link.empty()) {
            link = a;
        } else {
            usage("unexpected argument " + a);
        }
    }
    if (!parseLink(link, options)) usage("a join link vcc8join://HOST:PORT/USER/PASSWORD/ROOM is needed");

    // Signals are taken by one thread of their own, so that stopping is a plain call.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    veltrin::attendee::AttendeeSession session(std::move(options));
    std::atomic<bool> done{false};
    std::thread signalWaiter([&] {
        int received = 0;
        while (sigwait(&signals, &received) == 0) {
            if (done.load() || received != SIGUSR1) break;
        }
        session.stop();
    });
    const int result = session.run();
    done = true;
    ::kill(::getpid(), SIGUSR1);
    signalWaiter.join();
    return result == 0 ? 0 : 1;
}
