/*
 * Passes each request on: microphones and players come from TACMIn::create and TACMOut::create,
 * and the name check and stall query from the free functions in PortAudioSystem; the class keeps
 * no state.
 */
#include "audio/PortAudioDeviceFactory.h"

#include "audio/PortAudioSystem.h"
#include "audio/TACMIn.h"
#include "audio/TACMOut.h"

namespace veltrin::audio {

std::unique_ptr<AudioInput> PortAudioDeviceFactory::createMicrophone(int deviceId, bool automaticGain,
                                                                     AudioInputDelegate& delegate) {
    return TACMIn::create(deviceId, automaticGain, delegate);
}

std::unique_ptr<AudioOutput> PortAudioDeviceFactory::createPlayer(int deviceId, AudioOutputDelegate& delegate) {
    return TACMOut::create(deviceId, delegate);
}

bool PortAudioDeviceFactory::isDeviceWithIdMatchesName(int deviceId, const std::string& name) {
    // The qualified name reaches the free function, not this member of the same name.
    return audio::isDeviceWithIdMatchesName(deviceId, name);
}

bool PortAudioDeviceFactory::soundSystemStalled() { return audio::soundSystemStalled(); }

}  // namespace veltrin::audio
