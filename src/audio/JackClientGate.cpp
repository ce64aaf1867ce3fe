#include "audio/JackClientGate.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <jack/jack.h>

#include <cstdarg>
#include <cstdlib>
#include <string>

#include "wire/Log.h"

// The JACK client library opens its shared metadata store (a database under /dev/shm) for every
// client it opens, before it looks for a server. PortAudio opens a client while it probes for
// devices, and so does ALSA's JACK device. A process killed while it holds the store's lock — a
// classroom closed at the wrong moment, a crash — leaves the lock held for good, and every later
// client then waits on it without end: no sound, and a classroom that waits on its sound set-up.
// Most desktops run no JACK server, and then that wait buys nothing: without a server's socket,
// jack_client_open answers "no server" here, as the library would, without opening the store.
// With a server the library is asked as before. This definition in the executable comes before
// the library's for PortAudio, ALSA's plugin and everything else in the process.

namespace veltrin::audio {

namespace {

std::string serverName(const char* asked) {
    if (asked != nullptr && *asked != '\0') return asked;
    const char* fromEnvironment = std::getenv("JACK_DEFAULT_SERVER");
    return fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment : "default";
}

// The library's own place for the server's request socket.
bool serverSocketExists(const std::string& name) {
    const std::string path = "/dev/shm/jack_" + name + "_" + std::to_string(::getuid()) + "_0";
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

bool serverListening(const char* asked) {
    // A server shared between users keeps its sockets elsewhere; the library knows best then.
    if (std::getenv("JACK_PROMISCUOUS_SERVER") != nullptr) return true;
    return serverSocketExists(serverName(asked));
}

}  // namespace

bool jackServerListening() { return serverListening(nullptr); }

}  // namespace veltrin::audio

extern "C" __attribute__((visibility("default"))) jack_client_t* jack_client_open(const char* clientName,
                                                                                   jack_options_t options,
                                                                                   jack_status_t* status, ...) {
    // The optional arguments, in the order the options name them; each is a string.
    const char* extra[4] = {nullptr, nullptr, nullptr, nullptr};
    const int flags[4] = {JackServerName, JackLoadName, JackLoadInit, JackSessionID};
    va_list args;
    va_start(args, status);
    for (int i = 0, taken = 0; i < 4; ++i)
        if ((options & flags[i]) != 0) extra[taken++] = va_arg(args, const char*);
    va_end(args);

    const char* asked = (options & JackServerName) != 0 ? extra[0] : nullptr;
    if (!veltrin::audio::serverListening(asked)) {
        veltrin::logDebugf("JACK: no server \"%s\" is running; client \"%s\" not opened",
                           veltrin::audio::serverName(asked).c_str(), clientName != nullptr ? clientName : "");
        if (status != nullptr) *status = static_cast<jack_status_t>(JackFailure | JackServerFailed);
        return nullptr;
    }
    using Open = jack_client_t* (*)(const char*, jack_options_t, jack_status_t*, ...);
    static const auto library = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "jack_client_open"));
    if (library == nullptr) {
        if (status != nullptr) *status = static_cast<jack_status_t>(JackFailure);
        return nullptr;
    }
    return library(clientName, options, status, extra[0], extra[1], extra[2], extra[3]);
}
