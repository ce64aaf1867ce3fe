#pragma once

// Brings the speaking channel's grants from the reader threads to the audio feature.

#include "classroom/MainThreadGate.h"
#include "session/features/AudioEntryPoints.h"

namespace veltrin {

class AudioMarshaller final : public Marshalled<AudioEntryPoints> {
public:
    using Marshalled::Marshalled;
    void Safe_StartMic() override {
        wait([](AudioEntryPoints& t) { t.Safe_StartMic(); });
    }
    void Safe_StopMic() override {
        wait([](AudioEntryPoints& t) { t.Safe_StopMic(); });
    }
};

}  // namespace veltrin
