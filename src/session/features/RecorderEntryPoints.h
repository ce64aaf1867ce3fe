#pragma once

#include "session/DecoderRegistry.h"

namespace veltrin {

// ---- the session recorder (threads: see SessionEntryPoints.h)
class RecorderEntryPoints {
public:
    virtual ~RecorderEntryPoints() = default;

    // [post] The recorder's answer to a start, stop or pause command.
    virtual void Safe_NotifyRecorder(int commandId, int result) = 0;
};

void installRecorderDecoders(DecoderRegistry& registry, const DecoderContext& context);

}  // namespace veltrin
