#pragma once

#include "session/DecoderRegistry.h"
#include "wire/Records.h"

namespace veltrin {

// ---- polls (threads: see SessionEntryPoints.h). A poll arrives as a ping of type 2, which the
// participant decoders read.
class PollEntryPoints {
public:
    virtual ~PollEntryPoints() = default;

    // [post]
    virtual void Safe_RunPoll(const TPingPacket& packet) = 0;
    // [post]
    virtual void Safe_ShowPollResultFromUser(int uid, int answer) = 0;
};

// Answers to the own poll.
void installPollDecoders(DecoderRegistry& registry, const DecoderContext& context);

}  // namespace veltrin
