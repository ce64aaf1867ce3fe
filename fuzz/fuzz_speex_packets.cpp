// Voice blocks as the audio channel hands them to a speaker: any bytes, in blocks of the voice
// size (and some of other sizes, which are ignored), decoded by the Speex wrapper, scaled, and
// queued for the device, which takes sound out in pieces. Input: two knob bytes (volume step and
// backlog bound; whether the blocks are first made by the encoder from the input as samples),
// then the blocks. Nothing may be read or written past a buffer, the queue stays within its
// capacity, and libspeex's complaints about damaged frames never reach the terminal.
#include <array>
#include <vector>

#include "FuzzSupport.h"
#include "audio/AudioFormat.h"
#include "audio/SpeexCodec.h"
#include "audio/VoicePlayback.h"

using namespace veltrin;
using namespace veltrin::audio;

namespace {

constexpr std::size_t kQueueBytes = 4 * kPcmBytesPerBlock;

// Samples from the input, then the encoder's own blocks: sound the decoder must always accept.
std::vector<std::uint8_t> encodedFrom(std::span<const std::uint8_t> bytes, bool agc, bool denoise) {
    VoiceEncoder encoder;
    encoder.setAGC(agc);
    encoder.setDenoise(denoise);
    std::vector<std::uint8_t> out;
    std::array<std::int16_t, kSamplesPerBlock> pcm{};
    for (std::size_t at = 0; at < bytes.size() && out.size() < 4 * kVoiceBlockBytes; at += 2 * kSamplesPerBlock) {
        const std::size_t n = std::min(bytes.size() - at, 2 * pcm.size());
        pcm.fill(0);
        for (std::size_t i = 0; i + 1 < n; i += 2)
            pcm[i / 2] = static_cast<std::int16_t>(bytes[at + i] | (bytes[at + i + 1] << 8));
        encoder.preprocess(pcm);
        std::array<std::uint8_t, kVoiceBlockBytes> block{};
        const std::size_t written = encoder.encode(pcm, block);
        fuzz::check(written == kVoiceBlockBytes);
        // Too small a buffer gets nothing and loses nothing.
        std::array<std::uint8_t, 16> tiny{};
        fuzz::check(encoder.encode(pcm, tiny) == 0);
        out.insert(out.end(), block.begin(), block.end());
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int step = data[0] % 100;
    const std::uint8_t knobs = data[1];
    std::span<const std::uint8_t> rest(data + 2, size - 2);
    std::vector<std::uint8_t> encoded;
    if ((knobs & 0x80) != 0) {
        encoded = encodedFrom(rest, (knobs & 0x40) != 0, (knobs & 0x20) != 0);
        rest = encoded;
    }

    int peaks = 0;
    VoicePlayback playback([&](int peak) {
        fuzz::check(peak >= 0 && peak <= 32768);
        ++peaks;
    }, kQueueBytes, (knobs & 0x10) != 0 ? kPcmBytesPerBlock : 0);
    playback.setChangeSampleBy(step);
    std::array<std::uint8_t, 1000> out{};
    int blocks = 0;
    for (std::size_t at = 0; at < rest.size();) {
        // Every fourth piece is a size the channel would not deliver, when the knobs say so.
        std::size_t n = kVoiceBlockBytes;
        if ((knobs & 0x01) != 0 && blocks % 4 == 3) n = rest[at] % kVoiceBlockBytes;
        n = std::min(n, rest.size() - at);
        playback.addBuffer(rest.data() + at, n);
        at += n == 0 ? 1 : n;
        ++blocks;
        fuzz::check(playback.queued() <= kQueueBytes);
        const std::size_t want = 1 + (knobs & 0x0e) * 60;
        const std::size_t taken = playback.fill({out.data(), std::min(want, out.size())});
        fuzz::check(taken <= out.size());
    }
    fuzz::check(peaks <= blocks);

    // The decoder alone with an output that is no whole number of frames: it writes only whole
    // frames, and never past the end.
    VoiceDecoder decoder;
    std::vector<std::int16_t> odd(static_cast<std::size_t>(decoder.frameSize()) * 2 + 7, 0x5a5a);
    decoder.decode(rest.first(std::min<std::size_t>(rest.size(), kVoiceBlockBytes)), odd);
    for (std::size_t i = odd.size() - 7; i < odd.size(); ++i) fuzz::check(odd[i] == 0x5a5a);
    return 0;
}
