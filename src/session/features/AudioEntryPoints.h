#pragma once

namespace veltrin {

// ---- the own microphone, as the speaking channel is given and taken (threads: see
// SessionEntryPoints.h). The audio channel's own commands travel on a connection of their own.
class AudioEntryPoints {
public:
    virtual ~AudioEntryPoints() = default;

    // [wait]
    virtual void Safe_StartMic() = 0;
    virtual void Safe_StopMic() = 0;
};

}  // namespace veltrin
