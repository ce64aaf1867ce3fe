#pragma once

#include "audio/AudioConnector.h"
#include "session/ConnectorSettings.h"

namespace veltrin {

class DefaultFlags;

// The settings store read into the plain structs the connections take. They live in the classroom,
// which is handed the store, so that session/ and audio/ build without the settings layer.

// The proxy and "BytesPerSecond" of the settings store.
ConnectorSettings connectorSettingsFrom(const DefaultFlags& flags);

namespace audio {

// The proxy, the stored devices and "AutoMicSettings" of the settings store. Read on the thread
// that connects, while the main thread does not write the store (DefaultFlags' contract).
AudioChannelSettings audioChannelSettingsFrom(const DefaultFlags& flags);

// Forgets a stored device that no longer exists (AudioConnectorObserver::storedAudioDeviceReset):
// id -1 and an empty name. Main thread.
void resetStoredAudioDevice(DefaultFlags& flags, bool input);

}  // namespace audio

}  // namespace veltrin
