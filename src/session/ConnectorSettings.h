#pragma once

#include "platform/net/TcpStreamPair.h"

namespace veltrin {

// What a main-connection attempt takes from the settings store (classroom/SettingsAdapters.h reads it).
struct ConnectorSettings {
    SocksProxy proxy;        // version 0: a direct connection
    int bytesPerSecond = 0;  // writer throttle; 0 or less: unthrottled
    // Bound on the version check, apart from the connect timeout: a slow TCP or SOCKS set-up must not
    // leave a healthy server too little time to answer, while a server that accepts and then says
    // nothing still fails the attempt (300) instead of holding it.
    int versionCheckTimeoutMs = 4000;
    // Bound on the log-on exchange, so that a server that accepts and then says nothing cannot hold
    // the connecting thread.
    int logOnTimeoutMs = 20000;
};

}  // namespace veltrin
