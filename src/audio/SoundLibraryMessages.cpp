#include "audio/SoundLibraryMessages.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "wire/Log.h"

namespace veltrin::audio {

namespace {

// Both libraries call these from whichever thread hit the problem, also PortAudio's device
// threads: a bounded buffer on the stack, no allocation for the common short message.
void alsaMessage(const char* file, int line, const char* function, int err, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (err != 0)
        logDebugf("ALSA: %s:%d (%s) %s: %s", file, line, function, text, snd_strerror(err));
    else
        logDebugf("ALSA: %s:%d (%s) %s", file, line, function, text);
}

void jackError(const char* message) { logDebugf("JACK: %s", message); }
void jackInfo(const char* message) { logDebugf("JACK: %s", message); }

}  // namespace

void routeSoundLibraryMessagesToLog() {
    static std::once_flag routed;
    std::call_once(routed, [] {
        snd_lib_error_set_handler(&alsaMessage);
        jack_set_error_function(&jackError);
        jack_set_info_function(&jackInfo);
    });
}

}  // namespace veltrin::audio
