#pragma once

#include <pthread.h>

#include <string>
#include <string_view>

namespace veltrin {

// Names the calling thread as debuggers, top and /proc show it. The platform keeps the first 15
// characters; longer names are cut rather than refused.
inline void nameThisThread(std::string_view name) {
    const std::string shortName(name.substr(0, 15));
    ::pthread_setname_np(::pthread_self(), shortName.c_str());
}

}  // namespace veltrin
