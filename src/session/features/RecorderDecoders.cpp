/*
 * Forwards the recorder's answers to start, stop and pause commands to the recorder entry point;
 * nothing is registered when that entry point is absent.
 */
#include "session/features/DecodeSupport.h"
#include "session/features/RecorderEntryPoints.h"

namespace veltrin {

void installRecorderDecoders(DecoderRegistry& r, const DecoderContext& context) {
    auto* recorder = context.entryPoints.find<RecorderEntryPoints>();
    if (recorder == nullptr) return;
    // Whatever the Result: it is the recorder's answer.
    r.on({cmd::StartRecorder, cmd::StopRecorder, cmd::PauseRecorder},
         [recorder](const TCommand& cmd, MemoryInputStream&) { recorder->Safe_NotifyRecorder(cmd.CommandID, cmd.Result); });
}

}  // namespace veltrin
