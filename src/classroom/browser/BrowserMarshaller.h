#pragma once

// Brings the room's addresses from the reader threads to the guided browser.

#include "classroom/MainThreadGate.h"
#include "session/features/BrowserEntryPoints.h"

namespace veltrin {

class BrowserMarshaller final : public Marshalled<BrowserEntryPoints> {
public:
    using Marshalled::Marshalled;
    bool Safe_NavigateToUrl(const std::string& url, int userId) override {
        return wait([&](BrowserEntryPoints& t) { return t.Safe_NavigateToUrl(url, userId); });
    }
};

}  // namespace veltrin
