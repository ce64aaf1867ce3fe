#pragma once

namespace veltrin::audio {

// ALSA and the JACK client library print their diagnostics to the terminal by default: dozens of
// lines at every start while PortAudio probes for devices (more on a machine without a sound card
// or without a JACK server). From the first call on, both libraries' messages go to the client's
// own log at debug level instead. Idempotent and thread-safe; called before PortAudio first starts.
void routeSoundLibraryMessagesToLog();

}  // namespace veltrin::audio
