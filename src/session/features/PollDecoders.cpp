#include <memory>

#include "session/features/DecodeSupport.h"
#include "session/features/PollEntryPoints.h"

namespace veltrin {

void installPollDecoders(DecoderRegistry& r, const DecoderContext& context) {
    auto* polls = context.entryPoints.find<PollEntryPoints>();
    if (polls == nullptr) return;
    r.on(cmd::PollResult, [polls](const TCommand& cmd, MemoryInputStream& is) {
        // A cut-off answer would count as "no answer" from its sender.
        if (cmd.Result != 0 || is.buffered() < 8) return;
        VCTools::readInt(is);  // not used
        polls->Safe_ShowPollResultFromUser(decode::senderOf(cmd), VCTools::readInt(is));
    });
}

}  // namespace veltrin
