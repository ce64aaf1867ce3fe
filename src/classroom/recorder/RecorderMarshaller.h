#pragma once

// Brings the recorder's answers from the reader threads to the recorder control.

#include "classroom/MainThreadGate.h"
#include "session/features/RecorderEntryPoints.h"

namespace veltrin {

class RecorderMarshaller final : public Marshalled<RecorderEntryPoints> {
public:
    using Marshalled::Marshalled;
    void Safe_NotifyRecorder(int commandId, int result) override {
        post([commandId, result](RecorderEntryPoints& t) { t.Safe_NotifyRecorder(commandId, result); });
    }
};

}  // namespace veltrin
