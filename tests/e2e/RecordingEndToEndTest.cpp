// A lesson recorded and played back end to end: a moderator and an attendee, each a real classroom
// controller on a paced file-backed sound device, are in a room of the reference server; the
// moderator starts the server's recorder robot, draws on the board and writes in the chat, the
// attendee speaks a sentence into the file microphone, the recording is paused (the moderator's
// words meanwhile must not be kept) and resumed once and then stopped, and the server publishes it over HTTP. The real client binary then plays the
// recording from its vc8http link and from the local file: the chat line, the board object and the
// voice come back, and the player reaches the end.

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "audio/SpeechSample.h"
#include "classroom/ClassroomFeatures.h"
#include "classroom/chat/TextChat.h"
#include "classroom/recorder/RecorderFeature.h"
#include "classroom/whiteboard/WhiteboardFeature.h"
#include "session/OutgoingCommands.h"
#include "tests/audio/VoiceAnalysis.h"
#include "tests/classroom/audio/ClassroomAudioRig.h"
#include "tests/support/ClientProcess.h"
#include "tests/support/TestRooms.h"
#include "tests/whiteboard/CanvasTestSupport.h"
#include "whiteboard/TActivePaintBox.h"

using namespace std::chrono_literals;

namespace veltrin::testing {
namespace {

using namespace veltrin::audio::test;

// The envelope of the spoken sentence against what the playing client's speaker wrote, after codec,
// pre-processor, recording and player: the same sentence correlates well above this, two different
// utterances of similar rhythm around 0.4 (see the live voice test).
constexpr double kMinCorrelation = 0.7;
const QString kChatLine = QStringLiteral("Remember the homework for Friday");

class RecordingEndToEnd : public ::testing::Test {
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
    // The real client on its own paced device, whose speaker files go to `alsaDir`.
    static void onPacedDevice(ClientProcess& client, const QString& alsaDir) {
        client.setEnvironment(QStringLiteral("ALSA_CONFIG_PATH"),
                              QStringLiteral("/usr/share/alsa/alsa.conf:") + QStringLiteral(VELTRIN_PACED_ALSA_CONF));
        client.setEnvironment(QStringLiteral("VELTRIN_ALSA_DIR"), alsaDir);
    }
    // The loudest of the files a device's five players wrote.
    static std::vector<std::int16_t> loudestPlayed(const std::string& prefix) {
        std::vector<std::int16_t> played;
        for (const std::string& f : playbackFiles(prefix)) {
            auto pcm = readRaw(f);
            if (peakOf(pcm) > peakOf(played)) played = std::move(pcm);
        }
        return played;
    }
};

TEST_F(RecordingEndToEnd, ARecordedLessonPlaysBackFromItsLinkAndFromTheFile) {
    std::vector<std::int16_t> spoken(8000, 0);
    const auto sentence = speech("Could you explain the second exercise once more, please?");
    spoken.insert(spoken.end(), sentence.begin(), sentence.end());
    spoken.insert(spoken.end(), 8000, 0);
    writeRaw(dir() + "/attendee-capture.raw", spoken);
    // What the moderator says while the recording is paused, which the recording must not keep.
    std::vector<std::int16_t> aside(8000, 0);
    const auto asideSentence = speech("Seven silver spoons lie quietly on a wooden table by the window.");
    aside.insert(aside.end(), asideSentence.begin(), asideSentence.end());
    aside.insert(aside.end(), 8000, 0);
    writeRaw(dir() + "/moderator-capture.raw", aside);

    QTemporaryDir recordings;
    ASSERT_TRUE(recordings.isValid());
    // To look at the lesson afterwards: the recording stays, and its folder is printed.
    if (qEnvironmentVariableIsSet("VELTRIN_KEEP_RECORDING")) {
        recordings.setAutoRemove(false);
        std::printf("recording kept in %s\n", qPrintable(recordings.path()));
    }
    ServerProcess server;
    ASSERT_TRUE(server.start(1, {QStringLiteral("--rooms"), writeTempFile(QString::fromLatin1(kTestRooms)),
                                 QStringLiteral("--recordings"), recordings.path(), QStringLiteral("--http"),
                                 QStringLiteral("127.0.0.1:0")}))
        << server.error().toStdString();
    ASSERT_TRUE(server.outputLine(QStringLiteral("http 127.0.0.1:")).size() > 0) << "the server serves recordings";

    auto teacher = joinOnDevice(server, "teacher", "veltrin_moderator");
    auto student = joinOnDevice(server, "student1", "veltrin_attendee");
    ASSERT_TRUE(waitUntil([&] { return teacher->audioUp() && student->audioUp(); }, 20s));
    ASSERT_TRUE(waitUntil([&] {
        return teacher->c().whiteboard()->canvas() && !teacher->c().whiteboard()->canvas()->ReadOnly() &&
               teacher->c().whiteboard()->displayCount() > 0;
    }));

    // The robot joins as a third participant and answers once it records every channel.
    RecorderFeature& recorder = teacher->c().features().recorder();
    recorder.acRec_StartStop();
    ASSERT_TRUE(waitUntil([&] { return recorder.recording(); }, 20s));
    ASSERT_TRUE(waitUntil([&] { return teacher->c().participants().users().size() == 3; }));

    // A line on the board and a line in the chat.
    WhiteboardFeature& board = *teacher->c().whiteboard();
    wb::TActivePaintBox& canvas = *board.canvas();
    canvas.resize(800, 600);
    board.wbacLine();
    wb::testing::press(&canvas, {100, 100});
    wb::testing::drag(&canvas, {400, 250});
    wb::testing::release(&canvas, {400, 250});
    ASSERT_EQ(canvas.objects().size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return student->c().whiteboard()->canvas()->objects().size() == 1; }));
    ASSERT_TRUE(teacher->c().sidePanel().chat().acSendTextMessage(kChatLine));
    ASSERT_TRUE(waitUntil([&] {
        const auto& log = student->c().sidePanel().chat().chatLog();
        return !log.empty() && QString::fromStdString(log.back().Text).contains(kChatLine);
    }));

    // The attendee speaks; the moderator's speaker has played the whole sentence (and so the robot,
    // on the same channel, has had it) before the recording pauses.
    constexpr int kStudentUid = 102;
    constexpr int kMicAllowed = 2;
    teacher->c().context().liveConnection()->send_SetMicPermissionToUser(kStudentUid, true);
    ASSERT_TRUE(waitUntil([&] {
        for (const TUserItem& user : student->c().participants().users())
            if (user.UID == kStudentUid) return user.statusPack.Mike_Status == kMicAllowed;
        return false;
    }));
    student->c().audio().acMic();
    ASSERT_TRUE(waitUntil([&] { return student->c().micActive(); }));
    std::optional<std::int64_t> spokeAt;
    ASSERT_TRUE(waitUntil([&] { return (spokeAt = startTimeNs(dir() + "/attendee-capture.raw.start")).has_value(); }));
    const std::int64_t spokenNs = std::int64_t(spoken.size()) * 1000000000LL / 16000;
    const auto playedUntilNs = [&](const std::string& prefix) {
        std::int64_t until = 0;
        for (const std::string& f : playbackFiles(prefix))
            if (const auto at = startTimeNs(f + ".start"))
                until = std::max<std::int64_t>(
                    until, *at + std::int64_t(std::filesystem::file_size(f) / 2) * 1000000000LL / 16000);
        return until;
    };
    ASSERT_TRUE(waitUntil([&] { return playedUntilNs(dir() + "/moderator-out") > *spokeAt + spokenNs + 2000000000LL; }, 30s));
    ASSERT_GT(peakOf(loudestPlayed(dir() + "/moderator-out")), 1000) << "the moderator heard the attendee";
    student->c().audio().acMic();
    ASSERT_TRUE(waitUntil([&] { return !student->c().micActive(); }));

    // Paused, the moderator says something aside, which the attendee hears in full.
    recorder.acRec_Pause();
    ASSERT_TRUE(waitUntil([&] { return recorder.recorderPaused(); }));
    teacher->c().audio().acMic();
    ASSERT_TRUE(waitUntil([&] { return teacher->c().micActive(); }));
    std::optional<std::int64_t> asideAt;
    ASSERT_TRUE(waitUntil([&] { return (asideAt = startTimeNs(dir() + "/moderator-capture.raw.start")).has_value(); }));
    const std::int64_t asideNs = std::int64_t(aside.size()) * 1000000000LL / 16000;
    ASSERT_TRUE(waitUntil([&] { return playedUntilNs(dir() + "/attendee-out") > *asideAt + asideNs + 2000000000LL; }, 30s));
    ASSERT_GT(peakOf(loudestPlayed(dir() + "/attendee-out")), 1000) << "the attendee heard the aside";
    teacher->c().audio().acMic();
    ASSERT_TRUE(waitUntil([&] { return !teacher->c().micActive(); }));
    recorder.acRec_Pause();
    ASSERT_TRUE(waitUntil([&] { return !recorder.recorderPaused(); }));
    recorder.acRec_StartStop();
    ASSERT_TRUE(waitUntil([&] { return !recorder.recording(); }, 20s));

    QString published;
    ASSERT_TRUE(waitUntil([&] { return !(published = server.outputLine(QStringLiteral("recorded "))).isEmpty(); }, 20s));
    static const QRegularExpression recordedLine(
        QStringLiteral("^recorded 1001 (http://127\\.0\\.0\\.1:\\d+/recordings/([^ ]+\\.vc8)) blocks=(\\d+) bytes=(\\d+)$"));
    const auto m = recordedLine.match(published);
    ASSERT_TRUE(m.hasMatch()) << published.toStdString();
    EXPECT_GT(m.captured(3).toInt(), 0);
    const QString url = m.captured(1);
    const QString file = QDir(recordings.path()).filePath(m.captured(2));
    ASSERT_TRUE(QFileInfo::exists(file)) << file.toStdString();
    EXPECT_EQ(QFileInfo(file).size(), m.captured(4).toLongLong());

    leave(teacher);
    leave(student);

    // Played from its link, as a browser hands it over.
    QTemporaryDir linkDevice;
    ClientProcess fromLink;
    onPacedDevice(fromLink, linkDevice.path());
    QString link = url;
    link.replace(0, 4, QStringLiteral("vc8http"));
    ASSERT_TRUE(fromLink.start({link}));
    ASSERT_TRUE(waitUntil([&] { return fromLink.logContains(QStringLiteral("automation: title Reached the end.")); }, 90s))
        << fromLink.log().toStdString();
    const QString linkLog = fromLink.log();
    EXPECT_TRUE(linkLog.contains(QStringLiteral("automation: title Playing..."))) << linkLog.toStdString();
    EXPECT_TRUE(linkLog.contains(QStringLiteral("automation: chat Terry Teacher: ") + kChatLine)) << linkLog.toStdString();
    EXPECT_TRUE(linkLog.contains(QStringLiteral("automation: board objects 1 last type %1").arg(int(wb::kLine))))
        << linkLog.toStdString();

    // The player's speaker played the attendee's sentence.
    const auto played = loudestPlayed(linkDevice.path().toStdString() + "/playback");
    ASSERT_GT(peakOf(played), 1000) << "the recorded voice reached the speaker";
    const double playedMs = double(played.size()) / 16.0;
    const Alignment a = align(spoken, played, 0, playedMs);
    std::printf("playback: envelope correlation %.3f, sentence %.0f ms into the speaker's file\n", a.correlation,
                a.latencyMs);
    EXPECT_GT(a.correlation, kMinCorrelation);
    // Nothing said during the pause was kept: no player played the aside.
    for (const std::string& f : playbackFiles(linkDevice.path().toStdString() + "/playback")) {
        const auto pcm = readRaw(f);
        const Alignment other = align(aside, pcm, 0, double(pcm.size()) / 16.0);
        std::printf("playback: the aside correlates %.3f with %s\n", other.correlation, f.c_str());
        EXPECT_LT(other.correlation, kMinCorrelation) << f;
    }
    fromLink.stop();

    // Played from the file on this computer.
    QTemporaryDir fileDevice;
    ClientProcess fromFile;
    onPacedDevice(fromFile, fileDevice.path());
    ASSERT_TRUE(fromFile.start({file}));
    ASSERT_TRUE(waitUntil([&] { return fromFile.logContains(QStringLiteral("automation: title Reached the end.")); }, 90s))
        << fromFile.log().toStdString();
    const QString fileLog = fromFile.log();
    EXPECT_TRUE(fileLog.contains(QStringLiteral("automation: chat Terry Teacher: ") + kChatLine)) << fileLog.toStdString();
    EXPECT_TRUE(fileLog.contains(QStringLiteral("automation: board objects 1 last type %1").arg(int(wb::kLine))))
        << fileLog.toStdString();
    // The same player plays what the link played; here it is enough that the voice is heard (how
    // well it follows the sentence depends on how busy the machine is while it plays in real time).
    const auto playedFromFile = loudestPlayed(fileDevice.path().toStdString() + "/playback");
    ASSERT_GT(peakOf(playedFromFile), 1000);
    std::printf("playback from the file: envelope correlation %.3f\n",
                align(spoken, playedFromFile, 0, double(playedFromFile.size()) / 16.0).correlation);
    fromFile.stop();
}

}  // namespace
}  // namespace veltrin::testing
