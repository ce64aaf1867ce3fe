/*
 * Decodes each voice block into pcm_, reports its peak, and appends its bytes to the queue that
 * fill drains, trimming silent blocks while the queue is over the backlog bound.
 */
#include "audio/VoicePlayback.h"

#include <algorithm>

#include "audio/GainAndPeak.h"

namespace veltrin::audio {

VoicePlayback::VoicePlayback(PeakSink onPeak, std::size_t queueCapacity, std::size_t maxBacklogBytes)
    : onPeak_(std::move(onPeak)), maxBacklogBytes_(maxBacklogBytes), queue_(queueCapacity) {}

void VoicePlayback::addBuffer(const std::uint8_t* data, std::size_t size) {
    if (!data || size != kVoiceBlockBytes) return;
    // The lock covers decoder_ and pcm_ against other adding threads; fill never takes it.
    std::lock_guard lock(decoderMutex_);
    decoder_.decode({data, size}, pcm_);
    const int peak = PCMGetWavePeakValueOfBuffer(pcm_.data(), pcm_.size(), changeSampleBy_.load());
    if (onPeak_) onPeak_(peak);
    std::size_t length = kPcmBytesPerBlock;
    const std::size_t bound = maxBacklogBytes_.load();
    if (bound > 0 && peak < kSilentPeak) {
        const std::size_t queued = queue_.queued();
        // Example: with the queue 361 bytes over the bound, 360 bytes are cut from the block's end
        // (rounded down to whole samples); if the excess is the whole block or more, nothing is
        // appended.
        if (queued > bound) length -= std::min(length, queued - bound) & ~std::size_t{1};
    }
    // Samples are little-endian on every platform this runs on, as the device expects them.
    queue_.append({reinterpret_cast<const std::uint8_t*>(pcm_.data()), length});
}

}  // namespace veltrin::audio
