/*
 * Copies the SOCKS proxy and writer throttle from the flags; both timeouts keep their defaults.
 */
#include "session/ConnectorSettings.h"

#include "core/DefaultFlags.h"

namespace veltrin {

ConnectorSettings connectorSettingsFrom(const DefaultFlags& flags) {
    ConnectorSettings settings;
    settings.proxy = flags.socksProxy();
    settings.bytesPerSecond = flags.defBytesPerSecond();
    return settings;
}

}  // namespace veltrin
