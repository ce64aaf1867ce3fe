/*
 * Forwards each library entry point from the calling thread to the target LibraryEntryPoints
 * through the gate. The three list loads go through wait, with lambdas that capture the caller's
 * vectors by reference. The open request goes through post with its strings and id copied into the
 * lambda, so the lambda owns everything it uses after the call returns.
 */
#pragma once

// Brings the library's entry points from the reader threads to the library feature.

#include "classroom/MainThreadGate.h"
#include "session/features/LibraryEntryPoints.h"

namespace veltrin {

class LibraryMarshaller final : public Marshalled<LibraryEntryPoints> {
public:
    using Marshalled::Marshalled;
    void Safe_LoadSharedDocs(const std::vector<TFileInfo>& files) override {
        wait([&](LibraryEntryPoints& t) { t.Safe_LoadSharedDocs(files); });
    }
    void Safe_LoadInternetLinks(const std::vector<TFileInfo>& links) override {
        wait([&](LibraryEntryPoints& t) { t.Safe_LoadInternetLinks(links); });
    }
    void Safe_LoadPresentations(const std::vector<TFileInfo1>& presentations) override {
        wait([&](LibraryEntryPoints& t) { t.Safe_LoadPresentations(presentations); });
    }
    void Safe_DisplayDocOpenRequest(const std::string& fileName, int userId, const std::string& details) override {
        post([fileName, userId, details](LibraryEntryPoints& t) { t.Safe_DisplayDocOpenRequest(fileName, userId, details); });
    }
};

}  // namespace veltrin
