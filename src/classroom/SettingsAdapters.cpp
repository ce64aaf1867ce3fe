/*
 * Reads the settings store into the plain structs the main and audio connections take, and clears
 * a stored audio device.
 */
#include "classroom/SettingsAdapters.h"

#include "core/DefaultFlags.h"

namespace veltrin {

ConnectorSettings connectorSettingsFrom(const DefaultFlags& flags) {
    ConnectorSettings settings;
    settings.proxy = flags.socksProxy();
    settings.bytesPerSecond = flags.defBytesPerSecond();
    return settings;
}

namespace audio {

AudioChannelSettings audioChannelSettingsFrom(const DefaultFlags& flags) {
    AudioChannelSettings s;
    s.proxy = flags.socksProxy();
    s.inputDeviceId = flags.defAudioInputDeviceId();
    // The stored device names are turned into std::string copies for the audio struct.
    s.inputDeviceName = flags.defAudioInputDeviceName().toStdString();
    s.outputDeviceId = flags.defAudioOutputDeviceId();
    s.outputDeviceName = flags.defAudioOutputDeviceName().toStdString();
    s.autoMicSettings = flags.defAutoMicSettings();
    return s;
}

// Clears only the chosen direction and leaves the other stored device as it was; it does not save
// the store, which the caller does.
void resetStoredAudioDevice(DefaultFlags& flags, bool input) {
    if (input) {
        flags.setDefAudioInputDeviceId(-1);
        flags.setDefAudioInputDeviceName({});
    } else {
        flags.setDefAudioOutputDeviceId(-1);
        flags.setDefAudioOutputDeviceName({});
    }
}

}  // namespace audio

}  // namespace veltrin
