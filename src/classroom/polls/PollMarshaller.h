#pragma once

// Brings polls and their answers from the reader threads to the poll feature.

#include "classroom/MainThreadGate.h"
#include "session/features/PollEntryPoints.h"

namespace veltrin {

class PollMarshaller final : public Marshalled<PollEntryPoints> {
public:
    using Marshalled::Marshalled;
    void Safe_RunPoll(const TPingPacket& packet) override {
        post([packet](PollEntryPoints& t) { t.Safe_RunPoll(packet); });
    }
    void Safe_ShowPollResultFromUser(int uid, int answer) override {
        post([uid, answer](PollEntryPoints& t) { t.Safe_ShowPollResultFromUser(uid, answer); });
    }
};

}  // namespace veltrin
