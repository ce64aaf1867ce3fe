#pragma once

#include <string>

#include "session/DecoderRegistry.h"

namespace veltrin {

// ---- the guided web browser (threads: see SessionEntryPoints.h)
class BrowserEntryPoints {
public:
    virtual ~BrowserEntryPoints() = default;

    // [wait] Loads an address in the guided browser, acknowledges it to `userId` while connected,
    // shows the web view and adds the address to the history. Answers whether the address was
    // followed: a refused one is only logged, and nothing may draw the user's attention to it.
    virtual bool Safe_NavigateToUrl(const std::string& url, int userId) = 0;
};

// The room's shared address and the links a moderator opens for everyone.
void installBrowserDecoders(DecoderRegistry& registry, const DecoderContext& context);

}  // namespace veltrin
