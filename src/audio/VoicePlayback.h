#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>

#include "audio/AudioFormat.h"
#include "audio/PlaybackQueue.h"
#include "audio/SpeexCodec.h"

namespace veltrin::audio {

// The work of one speaker, apart from the device: decoding a voice block, the volume step and
// peak level, and the bounded queue the device callback reads. Decoding happens on the thread that
// adds blocks, so the callback (fill) only copies bytes.
class VoicePlayback {
public:
    using PeakSink = std::function<void(int peak)>;

    // Below this peak (after the volume step) a decoded block counts as silence.
    static constexpr int kSilentPeak = 512;

    // maxBacklogBytes > 0: when a silent block arrives while more than that is still queued, only
    // as much of it is kept as brings the queue back to the bound. A device that starts a block as
    // soon as it is decoded fills every late block's wait with silence, and without this the delay
    // would keep each such wait for as long as the speaker talks; cutting silence is inaudible.
    explicit VoicePlayback(PeakSink onPeak, std::size_t queueCapacity = PlaybackQueue::kDefaultCapacity,
                           std::size_t maxBacklogBytes = 0);
    void setMaxBacklogBytes(std::size_t bytes) { maxBacklogBytes_.store(bytes); }

    // One encoded block; any length but 320 is ignored without a peak report.
    void addBuffer(const std::uint8_t* data, std::size_t size);
    // The device callback: queued sound first, silence after it.
    std::size_t fill(std::span<std::uint8_t> out) { return queue_.take(out); }

    void setChangeSampleBy(int step) { changeSampleBy_.store(step); }
    int getChangeSampleBy() const { return changeSampleBy_.load(); }
    std::size_t queued() const { return queue_.queued(); }

private:
    PeakSink onPeak_;
    std::mutex decoderMutex_;
    VoiceDecoder decoder_;
    std::array<std::int16_t, kSamplesPerBlock> pcm_{};
    std::atomic<int> changeSampleBy_{kNeutralGainStep};
    std::atomic<std::size_t> maxBacklogBytes_;
    PlaybackQueue queue_;
};

}  // namespace veltrin::audio
