#pragma once

#include <string>
#include <vector>

#include "session/DecoderRegistry.h"
#include "wire/Records.h"

namespace veltrin {

// ---- resource library (threads: see SessionEntryPoints.h)
class LibraryEntryPoints {
public:
    virtual ~LibraryEntryPoints() = default;

    // [wait] List blocks: the entries in the order received, for the window of their kind.
    virtual void Safe_LoadSharedDocs(const std::vector<TFileInfo>& files) = 0;
    virtual void Safe_LoadInternetLinks(const std::vector<TFileInfo>& links) = 0;
    virtual void Safe_LoadPresentations(const std::vector<TFileInfo1>& presentations) = 0;
    // [post]
    virtual void Safe_DisplayDocOpenRequest(const std::string& fileName, int userId,
                                            const std::string& details) = 0;
};

// The three library lists, forced documents and failed deletions.
void installLibraryDecoders(DecoderRegistry& registry, const DecoderContext& context);

}  // namespace veltrin
