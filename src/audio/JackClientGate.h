#pragma once

namespace veltrin::audio {

// Whether a JACK server of this user listens under the name a client would ask for: its socket
// exists. Without one, opening a JACK client is answered at once as failed (see
// JackClientGate.cpp), so PortAudio's JACK host system and ALSA's JACK device stay empty.
bool jackServerListening();

}  // namespace veltrin::audio
