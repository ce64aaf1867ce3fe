// The audio channel against a hostile server: one fresh real client per row, its audio channel up
// on a paced file-backed sound device. Rows that must leave the channel running end by proving the
// reader is still in step with the frames: a frame past the ceiling must then be seen as one.

#include <cmath>
#include <random>

#include "audio/SpeexCodec.h"
#include "tests/hostile/HostileCase.h"
#include "wire/CommandIds.h"

using namespace std::chrono_literals;

namespace veltrin::testing {
namespace {

constexpr std::uint32_t kOther = HostileSession::kOtherUid;

// A voice block of a tone, as a participant's microphone would send it.
QByteArray toneBlock() {
    static const QByteArray block = [] {
        audio::VoiceEncoder encoder;
        std::vector<std::int16_t> samples(3200);
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(8000 * std::sin(2 * 3.14159265 * 440 * double(i) / 16000));
        std::vector<std::uint8_t> out(4096);
        const std::size_t size = encoder.encode(samples, out);
        return QByteArray(reinterpret_cast<const char*>(out.data()), qsizetype(size));
    }();
    return block;
}

QByteArray voice(std::uint32_t speaker, const QByteArray& block) { return frame(cmd::AudioBlockIn, speaker, block); }

// The bytes are built by now: the case's measures start here.
void send(HostileSession& s, const QByteArray& bytes) {
    s.startMeasuring();
    ASSERT_TRUE(s.peer().inject(selector::Audio, bytes));
}

QByteArray junk(std::mt19937& random, int size) {
    QByteArray bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

const HostileCase kAudioCases[] = {
    // ---- sizes
    {"SizeZeroVoiceBlocks", Outcome::CarriesOn,
     [](HostileSession& s) {
         QByteArray blocks;
         for (std::uint32_t speaker = 200; speaker < 210; ++speaker) blocks += voice(speaker, {});
         send(s, blocks);
     }},
    {"VoiceBlockPastTheVoiceLimitIsSkippedWhole", Outcome::CarriesOn,
     [](HostileSession& s) { send(s, voice(kOther, QByteArray(5000, '\x11')) + voice(kOther, toneBlock())); }},
    {"UnknownCommandWithAMegabyteIsSkippedWhole", Outcome::CarriesOn,
     [](HostileSession& s) { send(s, frame(250, kOther, QByteArray(1 << 20, '\x22')) + voice(kOther, toneBlock())); }},
    {"Size7FFFFFFFEndsTheChannel", Outcome::AudioLost,
     [](HostileSession& s) { send(s, frameWithSize(cmd::AudioBlockIn, kOther, 0x7FFFFFFFu, QByteArray(64, 'x'))); }},
    {"SizeFFFFFFFFEndsTheChannel", Outcome::AudioLost,
     [](HostileSession& s) { send(s, frameWithSize(cmd::AudioBlockIn, kOther, 0xFFFFFFFFu, QByteArray(64, 'x'))); }},
    {"SizeFFFFFFF0OnAnotherCommandEndsTheChannel", Outcome::AudioLost,
     [](HostileSession& s) { send(s, frameWithSize(77, kOther, 0xFFFFFFF0u, QByteArray(64, 'x'))); }},
    // ---- framing
    {"VoiceSplitIntoSingleBytes", Outcome::CarriesOn,
     [](HostileSession& s) {
         QByteArray blocks;
         for (int i = 0; i < 3; ++i) blocks += voice(kOther, toneBlock());
         ASSERT_TRUE(s.peer().dribble(selector::Audio, blocks, 1, 1));
     }},
    {"VoiceBatchedByHundreds", Outcome::CarriesOn,
     [](HostileSession& s) {
         // A minute of one speaker's voice at once, and some of five more.
         QByteArray blocks;
         for (int i = 0; i < 300; ++i) blocks += voice(kOther, toneBlock());
         for (int i = 0; i < 100; ++i) blocks += voice(300 + std::uint32_t(i % 5), toneBlock());
         send(s, blocks);
     }},
    // ---- content
    {"SpeexJunk", Outcome::CarriesOn,
     [](HostileSession& s) {
         std::mt19937 random(19);
         QByteArray blocks;
         for (int i = 0; i < 500; ++i) blocks += voice(200 + std::uint32_t(i % 7), junk(random, 320));
         for (const int size : {1, 2, 3, 319, 321, 1000, 4096}) blocks += voice(kOther, junk(random, size));
         send(s, blocks);
     },
     [](HostileSession& s) -> std::string {
         // libspeex complains about damaged frames; the client keeps that to its log, rate-limited.
         const QString log = s.client().log();
         const auto speexLines = log.count(QStringLiteral("notification:")) + log.count(QStringLiteral("warning:"));
         if (speexLines > 50) return "libspeex's messages reach the terminal: " + std::to_string(speexLines);
         return {};
     }},
};

class AudioChannel : public ::testing::TestWithParam<HostileCase> {};

TEST_P(AudioChannel, Case) { runHostileCase(GetParam(), Channel::Audio); }

INSTANTIATE_TEST_SUITE_P(Hostile, AudioChannel, ::testing::ValuesIn(kAudioCases), caseName);

}  // namespace
}  // namespace veltrin::testing
