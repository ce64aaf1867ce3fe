#pragma once

#include <fstream>
#include <string>

namespace veltrin::bench {

// The resident set of this process now, in KiB (VmRSS), 0 when it cannot be read.
inline long currentRssKiB() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kib = 0;
            status >> kib;
            return kib;
        }
        std::getline(status, key);
    }
    return 0;
}

}  // namespace veltrin::bench
