/*
 * Tests the voice path's byte handling end to end: PlaybackQueue as a fixed-size ring of PCM
 * bytes, VoicePlayback decoding 320-byte encoded blocks into that queue for a device callback to
 * drain, and MicrophoneProcessor gathering captured samples into encoded blocks. The encoded
 * blocks the playback tests feed in come from the real microphone path, so decoding is checked
 * against what the encoder actually produces. Peak callbacks are collected into vectors, which
 * shows how many blocks were metered as well as their levels. Each encoded block decodes to 6400
 * PCM bytes, which is the figure behind most of the sizes below.
 */
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <vector>

#include "audio/AudioFormat.h"
#include "audio/MicrophoneProcessor.h"
#include "audio/PlaybackQueue.h"
#include "audio/VoicePlayback.h"
#include "tests/audio/AudioTestSupport.h"

namespace veltrin::audio {
namespace {

using test::toneBlock;

// One encoded voice block of a tone, made by the real microphone path.
std::vector<std::uint8_t> encodedToneBlock() {
    std::vector<std::uint8_t> block;
    // The sink overwrites `block` on every call; one whole tone block yields exactly one encoded
    // block, so that is what is returned, and no peak callback is needed.
    MicrophoneProcessor mic([&](const std::uint8_t* d, std::size_t n) { block.assign(d, d + n); }, nullptr);
    const auto pcm = toneBlock();
    mic.process(pcm.data(), pcm.size());
    return block;
}

TEST(PlaybackQueue, KeepsOrderAcrossTheWrapAndFillsWithSilence) {
    PlaybackQueue q(10);
    std::vector<std::uint8_t> in(7);
    std::iota(in.begin(), in.end(), 1);  // 1..7
    ASSERT_EQ(q.append(in), 7u);
    std::array<std::uint8_t, 5> out{};
    // With capacity 10, the first 7 bytes sit at storage positions 0..6; taking 5 leaves 6 and 7
    // at positions 5 and 6.
    ASSERT_EQ(q.take(out), 5u);  // 1..5 out, 6 7 left at the end of the storage
    EXPECT_EQ(out, (std::array<std::uint8_t, 5>{1, 2, 3, 4, 5}));
    ASSERT_EQ(q.append(in), 7u);  // wraps: now 6 7 1..7
    EXPECT_EQ(q.append(in), 1u);  // one byte of room left: only the 1 goes in
    std::array<std::uint8_t, 12> all{};
    // The 0xEE marker shows that the two bytes past the ten queued ones are overwritten with zero
    // silence, not left as they were.
    all.fill(0xEE);
    EXPECT_EQ(q.take(all), 10u);
    EXPECT_EQ(all, (std::array<std::uint8_t, 12>{6, 7, 1, 2, 3, 4, 5, 6, 7, 1, 0, 0}));
    EXPECT_EQ(q.queued(), 0u);
}

TEST(VoicePlayback, QueueHoldsSevenBlocksAndAPartOfTheEighth) {
    const auto block = encodedToneBlock();
    ASSERT_EQ(block.size(), kVoiceBlockBytes);
    std::vector<int> peaks;
    // Every decoded block reports its peak here, including blocks the full queue refuses.
    VoicePlayback player([&](int p) { peaks.push_back(p); });

    for (int i = 0; i < 7; ++i) player.addBuffer(block.data(), block.size());
    // Seven blocks of 6400 PCM bytes make 44800, leaving 3200 bytes of room in the 48000-byte
    // queue.
    EXPECT_EQ(player.queued(), 44800u);
    player.addBuffer(block.data(), block.size());
    EXPECT_EQ(player.queued(), 48000u);  // only 3200 bytes of the eighth
    player.addBuffer(block.data(), block.size());
    EXPECT_EQ(player.queued(), 48000u);  // the ninth is dropped whole
    ASSERT_EQ(peaks.size(), 9u);         // every decoded block is metered, queued or not
    EXPECT_GT(peaks.front(), 1000) << "the tone survives encoding and decoding";
}

TEST(VoicePlayback, WrongBlockLengthsAreIgnoredWithoutAPeak) {
    const auto block = encodedToneBlock();
    int peaks = 0;
    VoicePlayback player([&](int) { ++peaks; });
    // Every length but 320 is rejected, 640 included: two blocks' worth in one call is not split.
    for (std::size_t size : {0u, 1u, 319u, 321u, 640u}) {
        std::vector<std::uint8_t> bytes(size, 0x55);
        player.addBuffer(bytes.data(), bytes.size());
    }
    // The right length with a null pointer is rejected as well.
    player.addBuffer(nullptr, kVoiceBlockBytes);
    EXPECT_EQ(peaks, 0);
    EXPECT_EQ(player.queued(), 0u);
}

TEST(VoicePlayback, CallbackPlaysWhatIsQueuedThenSilence) {
    const auto block = encodedToneBlock();
    VoicePlayback player(nullptr, 3200);  // a small queue: one half block fits
    player.addBuffer(block.data(), block.size());
    ASSERT_EQ(player.queued(), 3200u);

    // The device buffer starts as 0xAA so the checks can tell written silence (zero) from bytes
    // that fill left untouched.
    std::vector<std::uint8_t> device(kPcmBytesPerBlock, 0xAA);
    EXPECT_EQ(player.fill(device), 3200u);
    // The first 3200 bytes carry decoded tone: bytes other than zero and the marker.
    EXPECT_TRUE(std::any_of(device.begin(), device.begin() + 3200, [](auto b) { return b != 0 && b != 0xAA; }));
    EXPECT_TRUE(std::all_of(device.begin() + 3200, device.end(), [](auto b) { return b == 0; }));
    // With the queue empty, fill reports 0 bytes yet still zeroes the whole buffer.
    EXPECT_EQ(player.fill(device), 0u);
    EXPECT_TRUE(std::all_of(device.begin(), device.end(), [](auto b) { return b == 0; }));
}

// Like encodedToneBlock, but encodes a block of zero samples.
std::vector<std::uint8_t> encodedSilentBlock() {
    std::vector<std::uint8_t> block;
    MicrophoneProcessor mic([&](const std::uint8_t* d, std::size_t n) { block.assign(d, d + n); }, nullptr);
    const std::vector<std::int16_t> pcm(kSamplesPerBlock, 0);
    mic.process(pcm.data(), pcm.size());
    return block;
}

// Worked through with 6400-byte blocks and a bound of 1280. When the backlog exceeds the bound, a
// silent block is trimmed by the excess, so the queue ends at bound plus one block (7680). From
// 6400 queued, 5120 bytes of silence go; from 1880, 600 go. From 0 or 1000, nothing goes.
TEST(VoicePlayback, ABacklogIsCutFromSilenceOnlyDownToItsBound) {
    const auto tone = encodedToneBlock();
    const auto silence = encodedSilentBlock();
    ASSERT_EQ(silence.size(), kVoiceBlockBytes);
    constexpr std::size_t kBound = 1280;
    VoicePlayback player(nullptr, PlaybackQueue::kDefaultCapacity, kBound);
    std::vector<std::uint8_t> device(kPcmBytesPerBlock);

    player.addBuffer(silence.data(), silence.size());
    EXPECT_EQ(player.queued(), kPcmBytesPerBlock) << "within the bound a silent block is kept whole";
    player.addBuffer(silence.data(), silence.size());
    EXPECT_EQ(player.queued(), kPcmBytesPerBlock + kBound)
        << "behind a whole block of backlog, silence is kept only up to the bound";
    player.addBuffer(tone.data(), tone.size());
    EXPECT_EQ(player.queued(), 2 * kPcmBytesPerBlock + kBound) << "speech is never cut";
    // Three fills of 6400 bytes (19200) more than drain the 14080 queued, so each later case
    // starts from an empty queue.
    for (int i = 0; i < 3; ++i) player.fill(device);
    ASSERT_EQ(player.queued(), 0u);
    // The decoder's first block after the tone still carries its tail; the next one is silent.
    player.addBuffer(silence.data(), silence.size());
    player.fill(device);
    ASSERT_EQ(player.queued(), 0u);

    player.addBuffer(silence.data(), silence.size());
    // Taking 5400 of the 6400 leaves a 1000-byte backlog, below the 1280 bound.
    std::vector<std::uint8_t> most(kPcmBytesPerBlock - 1000);
    player.fill(most);
    ASSERT_EQ(player.queued(), 1000u);
    player.addBuffer(silence.data(), silence.size());
    EXPECT_EQ(player.queued(), 1000u + kPcmBytesPerBlock) << "below the bound nothing is cut";
    player.fill(device);
    player.fill(device);
    ASSERT_EQ(player.queued(), 0u);

    player.addBuffer(silence.data(), silence.size());
    // Taking 4520 leaves 1880 queued, which is 600 over the bound.
    std::vector<std::uint8_t> some(kPcmBytesPerBlock - kBound - 600);
    player.fill(some);
    ASSERT_EQ(player.queued(), kBound + 600);
    player.addBuffer(silence.data(), silence.size());
    EXPECT_EQ(player.queued(), kBound + kPcmBytesPerBlock) << "600 bytes over the bound: 600 bytes of silence go";
}

TEST(VoicePlayback, WithoutABoundSilenceQueuesWhole) {
    const auto silence = encodedSilentBlock();
    // Default arguments give no bound, so no silence is trimmed.
    VoicePlayback player(nullptr);
    for (int i = 0; i < 3; ++i) player.addBuffer(silence.data(), silence.size());
    EXPECT_EQ(player.queued(), 3 * kPcmBytesPerBlock);
}

TEST(VoicePlayback, VolumeStepChangesTheDecodedLevel) {
    const auto block = encodedToneBlock();
    std::vector<int> peaks;
    VoicePlayback player([&](int p) { peaks.push_back(p); });
    player.addBuffer(block.data(), block.size());
    // Step 0 is expected to scale the decoded samples to nothing: the first peak, at the default
    // step, is above 0, and the second is 0.
    player.setChangeSampleBy(0);
    player.addBuffer(block.data(), block.size());
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_GT(peaks[0], 0);
    EXPECT_EQ(peaks[1], 0);
}

TEST(MicrophoneProcessor, EveryWholeBufferBecomesOne320ByteBlock) {
    std::vector<std::size_t> blocks;
    std::vector<int> peaks;
    MicrophoneProcessor mic([&](const std::uint8_t*, std::size_t n) { blocks.push_back(n); },
                            [&](int p) { peaks.push_back(p); });
    const auto pcm = toneBlock();
    // Callbacks of odd sizes still make whole blocks: 1000 + 2200 = one, then 3200 and 100 more.
    mic.process(pcm.data(), 1000);
    mic.process(pcm.data() + 1000, 2200);
    mic.process(pcm.data(), pcm.size());
    mic.process(pcm.data(), 100);
    // The trailing 100 samples stay buffered without making a block, so only two 320-byte blocks
    // come out.
    EXPECT_EQ(blocks, (std::vector<std::size_t>{kVoiceBlockBytes, kVoiceBlockBytes}));
    // Peaks come once per emitted block, not once per process call.
    ASSERT_EQ(peaks.size(), 2u);
    EXPECT_GT(peaks[0], 0);
}

TEST(MicrophoneProcessor, SilenceAndGainStepZeroReportPeakZero) {
    std::vector<int> peaks;
    // A null block sink is accepted here; only the peaks are observed.
    MicrophoneProcessor mic(nullptr, [&](int p) { peaks.push_back(p); });
    const std::vector<std::int16_t> silence(kSamplesPerBlock, 0);
    mic.process(silence.data(), silence.size());
    // The first peak is from the silent block, and the second is from the tone at gain step 0;
    // both are expected to be 0.
    mic.setChangeSampleBy(0);
    const auto pcm = toneBlock();
    mic.process(pcm.data(), pcm.size());
    EXPECT_EQ(peaks, (std::vector<int>{0, 0}));
}

}  // namespace
}  // namespace veltrin::audio
