// Voice end to end: a moderator and an attendee, each a real classroom controller on a sound
// device of its own that reads the microphone from a file and writes the speakers to files at the
// pace of real hardware, in one room of the reference server. The moderator takes the floor and
// "speaks" a sentence; the attendee's speaker must play that sentence. And the setup test's
// playback page plays the shipped sample.

#include <QFile>
#include <QPushButton>
#include <QComboBox>

#include <gtest/gtest.h>

#include "core/Resources.h"
#include "audio/AudioFormat.h"
#include "audio/PortAudioDeviceFactory.h"
#include "audio/SetupTestSample.h"
#include "audio/SpeechSample.h"
#include "audio/SpeexCodec.h"
#include "classroom/audio/AudioSetupWindow.h"
#include "tests/classroom/audio/ClassroomAudioRig.h"
#include "tests/audio/VoiceAnalysis.h"
#include "tests/support/TestRooms.h"

using namespace std::chrono_literals;

namespace veltrin::testing {
namespace {

using namespace veltrin::audio::test;

// Speex at 16 kbit/s keeps the loudness contour of speech: through codec, pre-processor (automatic
// gain, noise suppression) and the whole channel the envelopes of the same sentence correlate at
// about 0.94 on this path, and the shipped sample decoded by hand against what the device played
// at about 0.95. Another sentence of similar length and rhythm, aligned as well as it can be,
// reaches about 0.4, because any two utterances share syllable-rate loudness swings. 0.7 sits
// between the two with a wide margin on both sides.
constexpr double kMinCorrelation = 0.7;

std::int64_t monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

class AudioEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (dir().empty()) dir() = setUpPacedAlsa(VELTRIN_PACED_ALSA_CONF);
        qputenv("VELTRIN_RESOURCES", QByteArrayLiteral(VELTRIN_RESOURCES_PATH));
    }
    static std::string& dir() {
        static std::string d;
        return d;
    }
    static std::vector<std::int16_t> speech(const std::string& text) {
        auto pcm = audio::speakWithEspeak(text);
        if (!pcm) {
            ADD_FAILURE() << "espeak-ng is not installed; a synthesised voice stands in";
            pcm = audio::synthesisedVoice(3.0);
        }
        return *pcm;
    }
};

TEST_F(AudioEndToEnd, TheModeratorsSentenceReachesTheAttendeesSpeaker) {
    // Half a second of silence around the sentence, so that its start and end are in the envelope.
    std::vector<std::int16_t> spoken(8000, 0);
    const auto sentence = speech("The quick brown fox jumps over the lazy dog, and then it runs away.");
    spoken.insert(spoken.end(), sentence.begin(), sentence.end());
    spoken.insert(spoken.end(), 8000, 0);
    writeRaw(dir() + "/moderator-capture.raw", spoken);

    ServerProcess server;
    ASSERT_TRUE(server.start(1, {QStringLiteral("--rooms"), writeTempFile(QString::fromLatin1(kTestRooms))}))
        << server.error().toStdString();
    auto teacher = joinOnDevice(server, "teacher", "veltrin_moderator");
    auto student = joinOnDevice(server, "student1", "veltrin_attendee");
    ASSERT_TRUE(waitUntil([&] { return teacher->audioUp() && student->audioUp(); }, 20s));

    teacher->c().audio().acMic();
    ASSERT_TRUE(waitUntil([&] { return teacher->c().micActive(); }));
    EXPECT_EQ(teacher->c().audio().micImage(), "tbf_48x96_mic_active.png");
    std::optional<std::int64_t> spokeAt;
    ASSERT_TRUE(waitUntil([&] { return (spokeAt = startTimeNs(dir() + "/moderator-capture.raw.start")).has_value(); }));

    // Wait for the speakers to have played everything said, with two seconds for the way there.
    const std::int64_t spokenNs = std::int64_t(spoken.size()) * 1000000000LL / 16000;
    const auto attendeeFiles = [&] { return playbackFiles(dir() + "/attendee-out"); };
    const auto playedUntilNs = [&] {
        std::int64_t until = 0;
        for (const std::string& f : attendeeFiles())
            if (const auto at = startTimeNs(f + ".start"))
                until = std::max<std::int64_t>(
                    until, *at + std::int64_t(std::filesystem::file_size(f) / 2) * 1000000000LL / 16000);
        return until;
    };
    ASSERT_TRUE(waitUntil([&] { return playedUntilNs() > *spokeAt + spokenNs + 2000000000LL; }, 30s));
    teacher->c().audio().acMic();
    ASSERT_TRUE(waitUntil([&] { return !teacher->c().micActive(); }));

    // The attendee's five players each wrote a file; the speaker took one of them.
    std::vector<std::int16_t> played;
    std::string playedFile;
    for (const std::string& f : attendeeFiles()) {
        auto pcm = readRaw(f);
        if (peakOf(pcm) > peakOf(played)) {
            played = std::move(pcm);
            playedFile = f;
        }
    }
    ASSERT_FALSE(playedFile.empty());
    ASSERT_GT(peakOf(played), 1000) << "the attendee heard the sentence";
    const auto playedAt = startTimeNs(playedFile + ".start");
    ASSERT_TRUE(playedAt);
    const double offsetMs = double(*playedAt - *spokeAt) / 1e6;
    const Alignment a = align(spoken, played, offsetMs, 3000);
    std::printf("end-to-end: envelope correlation %.3f at a mouth-to-ear latency of %.0f ms\n", a.correlation,
                a.latencyMs);
    EXPECT_GT(a.correlation, kMinCorrelation);
    // The measure tells speech apart: another sentence does not match what was played.
    std::vector<std::int16_t> other(8000, 0);
    const auto otherSentence = speech("Seven silver spoons lie quietly on a wooden table by the window.");
    other.insert(other.end(), otherSentence.begin(), otherSentence.end());
    other.insert(other.end(), 8000, 0);
    const Alignment unrelated = align(other, played, offsetMs, 3000);
    std::printf("end-to-end: another sentence correlates %.3f\n", unrelated.correlation);
    EXPECT_LT(unrelated.correlation, kMinCorrelation);
    // One capture buffer and one playback buffer are the floor; the writer's 100 ms tick and the
    // queue on top stay well within a second on loopback.
    EXPECT_GE(a.latencyMs, 300);
    EXPECT_LE(a.latencyMs, 1500);

    // The moderator never hears himself: all his players played silence.
    const auto own = playbackFiles(dir() + "/moderator-out");
    EXPECT_EQ(own.size(), 5u);
    for (const std::string& f : own) EXPECT_EQ(peakOf(readRaw(f)), 0) << f;

    leave(teacher);
    leave(student);
}

TEST_F(AudioEndToEnd, TheSetupTestPlaysTheShippedSampleOnTheSpeaker) {
    const QString path = resourcePath(ResourceFolder::Audio, QStringLiteral("speex_test.wav"));
    ASSERT_FALSE(path.isEmpty()) << "the sample is generated with the resources";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray sample = file.readAll();
    const auto blocks =
        audio::voiceBlocksOfSample({reinterpret_cast<const std::uint8_t*>(sample.constData()), std::size_t(sample.size())});
    ASSERT_GT(blocks.size(), 5u);
    std::vector<std::int16_t> expected;
    audio::VoiceDecoder decoder;
    for (const auto block : blocks) {
        std::vector<std::int16_t> pcm(audio::kSamplesPerBlock);
        decoder.decode(block, pcm);
        expected.insert(expected.end(), pcm.begin(), pcm.end());
    }

    FakeShell shell;
    shell.settings.setDefAudioOutputDeviceId(-1);
    AudioSetupWindow window(shell.settings, std::make_shared<audio::PortAudioDeviceFactory>(),
                            AudioSetupWindow::defaultDeviceLister(), false, nullptr);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    EXPECT_EQ(window.speakerPopup()->itemText(0), QStringLiteral("Default Device"));
    const std::int64_t began = monotonicNs();
    window.acPlay();
    ASSERT_TRUE(waitUntil([&] { return window.playButton()->text() == QStringLiteral("Start Over"); }, 60s));
    EXPECT_EQ(window.blocksFed(), int(blocks.size()));

    const auto files = playbackFiles(dir() + "/playback");
    ASSERT_FALSE(files.empty());
    const std::string last = files.back();
    const auto played = readRaw(last);
    const auto playedAt = startTimeNs(last + ".start");
    ASSERT_TRUE(playedAt);
    ASSERT_GE(*playedAt, began);
    // The sample is fed from the start of the stream on: no offset, and it plays at once.
    const Alignment a = align(expected, played, 0, 1000);
    std::printf("setup test: envelope correlation %.3f, first block after %.0f ms\n", a.correlation, a.latencyMs);
    EXPECT_GT(a.correlation, 0.9) << "decoded sample against what the device played";
    // The stream starts with two buffers of silence ahead of the first block.
    EXPECT_LE(a.latencyMs, 600);
}

}  // namespace
}  // namespace veltrin::testing
