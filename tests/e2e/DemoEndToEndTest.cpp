// The demo classroom end to end: the reference server on a fresh copy of the generated demo
// content, the scripted attendee, and the teacher's client without a screen whose speakers are a
// paced file-backed device. The teacher must see the lesson in progress: the boards with the
// slide's page name, the attendee's chat line, raised hand and speaking status, and hear its voice.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "tests/support/ClientProcess.h"
#include "tests/support/ServerProcess.h"

using namespace std::chrono_literals;

namespace veltrin::testing {
namespace {

namespace fs = std::filesystem;

const QString kAttendee = QStringLiteral("Pat Pupil");

// Loud enough to be speech rather than a codec's noise floor.
constexpr int kVoicePeak = 2000;

// The loudest sample the paced device has played so far (its files prefix.N.raw), read as they
// grow: each poll reads only what was added since the last.
class PlaybackPeak {
public:
    // PlaybackPeak keeps a byte offset for each playback file it has seen and a running maximum,
    // so each call only scans the bytes appended since the previous call and the result never goes
    // down.
    explicit PlaybackPeak(QString folder) : folder_(std::move(folder)) {}
    int update() {
        for (const QFileInfo& f :
             QDir(folder_).entryInfoList({QStringLiteral("playback.*.raw")}, QDir::Files)) {
            QFile file(f.filePath());
            // A file seen for the first time gets an offset of 0 from the map, so it is read from
            // its start; a file that fails to open or seek is skipped and tried again on the next
            // poll.
            qint64& at = read_[f.filePath()];
            if (!file.open(QIODevice::ReadOnly) || !file.seek(at)) continue;
            const QByteArray bytes = file.read(file.size() - at);
            // Only whole samples count. With 1001 unread bytes, 500 samples are scanned, the
            // offset moves by 1000, and the odd byte is read again next time with its partner.
            at += bytes.size() / 2 * 2;
            const auto* samples = reinterpret_cast<const std::int16_t*>(bytes.constData());
            for (qsizetype i = 0; i < bytes.size() / 2; ++i)
                peak_ = std::max(peak_, std::abs(int(samples[i])));
        }
        return peak_;
    }

private:
    QString folder_;
    std::map<QString, qint64> read_;
    // Largest absolute sample over every file so far; it is never reset.
    int peak_ = 0;
};

// The board list lines of the log ("boards: A (1) | B (2) | ..."): the most boards one listed.
int mostBoardsListed(const QString& log, const QString& mustInclude) {
    // Each "boards: " line that also contains mustInclude counts as its separators plus one, so
    // "boards: A (1) | B (2) | C (3)" gives 3. The include may appear anywhere on the line, and
    // the result is 0 when no line matches.
    int most = 0;
    for (const QString& line : log.split(QLatin1Char('\n'))) {
        const qsizetype at = line.indexOf(QLatin1String("boards: "));
        if (at < 0 || !line.contains(mustInclude)) continue;
        most = std::max(most, int(line.mid(at).count(QLatin1String(" | ")) + 1));
    }
    return most;
}

// Each test gets its own temporary directory holding the demo copy and the sound-device folder.
// TearDown only stops the attendee; the server and clients are left to their own objects.
class DemoEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(run_.isValid());
        // A fresh copy, as the demo hands the server: the server serves the library in place.
        std::error_code ec;
        // The error_code overload turns a failed copy into an assertion with its message instead
        // of an exception.
        fs::copy(VELTRIN_DEMO_CONTENT, content().toStdString(), fs::copy_options::recursive, ec);
        ASSERT_FALSE(ec) << ec.message();
        ASSERT_TRUE(QDir().mkpath(alsaDir()));
        // A second of silence for the teacher's microphone.
        std::ofstream(QDir(alsaDir()).filePath(QStringLiteral("capture.raw")).toStdString(), std::ios::binary)
            << std::string(32000, '\0');
    }
    QString content() const { return run_.filePath(QStringLiteral("demo")); }
    QString alsaDir() const { return run_.filePath(QStringLiteral("alsa")); }
    // The two Latin-1 arguments fill %2 and %3 in one call, so the link is port, user, password
    // and the fixed room 1001.
    QString link(const char* user, const char* password) const {
        return QStringLiteral("vcc8join://127.0.0.1:%1/%2/%3/1001")
            .arg(server_.port())
            .arg(QLatin1String(user), QLatin1String(password));
    }
    // The failure is recorded with the server's error text and also returned, so the caller can
    // still stop the test with ASSERT.
    bool startServer() {
        const bool started = server_.start(
            1, {QStringLiteral("--rooms"), QDir(content()).filePath(QStringLiteral("demo.rooms"))});
        EXPECT_TRUE(started) << server_.error().toStdString();
        return started;
    }
    void startAttendee() {
        // Merged channels let the final readAll see the attendee's stderr log, which
        // VELTRIN_LOG_STDERR turns on.
        attendee_.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VELTRIN_LOG_STDERR"), QStringLiteral("1"));
        attendee_.setProcessEnvironment(env);
        attendee_.start(
            QStringLiteral(VELTRIN_ATTENDEE_PATH),
            {QStringLiteral("--voice"), QDir(content()).filePath(QStringLiteral("attendee/question.vblk")),
             link("pat", "pat-demo")});
        ASSERT_TRUE(attendee_.waitForStarted(5000));
    }
    void onPacedDevices(ClientProcess& client) {
        // The paced configuration is appended after the system ALSA file, and VELTRIN_ALSA_DIR
        // points the device at alsaDir, the folder where SetUp put capture.raw and where
        // PlaybackPeak reads playback files.
        client.setEnvironment(
            QStringLiteral("ALSA_CONFIG_PATH"),
            QStringLiteral("/usr/share/alsa/alsa.conf:") + QStringLiteral(VELTRIN_PACED_ALSA_CONF));
        client.setEnvironment(QStringLiteral("VELTRIN_ALSA_DIR"), alsaDir());
    }
    void TearDown() override {
        if (attendee_.state() != QProcess::NotRunning) {
            attendee_.terminate();
            // The attendee gets five seconds to stop on terminate before it is killed; the second
            // wait lets a killed process finish before the fixture goes away.
            if (!attendee_.waitForFinished(5000)) attendee_.kill();
            attendee_.waitForFinished(3000);
        }
    }

    QTemporaryDir run_;
    ServerProcess server_;
    QProcess attendee_;
};

TEST_F(DemoEndToEnd, TheTeacherFindsALessonInProgress) {
    ASSERT_TRUE(startServer());
    startAttendee();
    ClientProcess teacher;
    onPacedDevices(teacher);
    ASSERT_TRUE(teacher.start({link("teacher", "teacher")}));

    const QString page = QStringLiteral("Page 1 of The Water Cycle.pdf");
    PlaybackPeak played(alsaDir());
    bool boards = false, chat = false, hand = false, speaking = false, voice = false;
    // The whole log is read again on every poll, and each flag latches once it is seen, so the
    // wait ends only when all five have held at some point within 60 seconds.
    waitUntil(
        [&] {
            const QString log = teacher.log();
            boards = boards || mostBoardsListed(log, page) >= 3;
            chat =
                chat || log.contains(QStringLiteral("automation: chat %1: Hello! Pat here").arg(kAttendee));
            // The trailing space after 1001 stops a longer number that merely starts with 1001
            // from matching.
            hand = hand || log.contains(QStringLiteral("automation: status %1 hand 1001 ").arg(kAttendee));
            speaking = speaking ||
                       log.contains(QRegularExpression(
                           QStringLiteral("automation: status %1 \\w+ \\d+ microphone 4").arg(kAttendee)));
            voice = voice || played.update() > kVoicePeak;
            return boards && chat && hand && speaking && voice;
        },
        60s);
    EXPECT_TRUE(boards) << "three boards, one the slide's page";
    EXPECT_TRUE(chat) << "the attendee's greeting";
    EXPECT_TRUE(hand) << "the attendee's hand, first in the queue";
    EXPECT_TRUE(speaking) << "the attendee holding the floor";
    EXPECT_TRUE(voice) << "the question on the teacher's speaker, peak " << played.update();
    // The full teacher log is printed only when a check has failed, to show what the client did
    // see.
    if (::testing::Test::HasFailure()) std::fprintf(stderr, "%s\n", qPrintable(teacher.log()));

    // The attendee ends cleanly when the server goes.
    teacher.stop();
    // The teacher stops first, so only the server's departure is left to end the attendee. It must
    // then exit normally with code 0 within 15 seconds and log the end of its session.
    server_.stop();
    ASSERT_TRUE(attendee_.waitForFinished(15000));
    EXPECT_EQ(attendee_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(attendee_.exitCode(), 0);
    const QByteArray attendeeLog = attendee_.readAll();
    EXPECT_TRUE(attendeeLog.contains("attendee: session ended")) << attendeeLog.toStdString();
}

// The first client, given no link, writes the welcome picture. The second joins as teacher on the
// paced devices with a 500 ms settle time. Both files must begin with the PNG signature.
TEST_F(DemoEndToEnd, TheScreenshotRunsWriteTheirPictures) {
    ASSERT_TRUE(startServer());
    startAttendee();
    const QString welcome = run_.filePath(QStringLiteral("welcome.png"));
    const QString classroom = run_.filePath(QStringLiteral("classroom.png"));
    ClientProcess first;
    ASSERT_TRUE(first.start({QStringLiteral("--screenshot"), welcome}));
    ASSERT_TRUE(waitUntil([&] { return first.hasExited(); }, 30s));
    EXPECT_EQ(first.exitCode(), 0) << first.log().toStdString();
    ClientProcess second;
    onPacedDevices(second);
    second.setEnvironment(QStringLiteral("VELTRIN_SCREENSHOT_SETTLE_MS"), QStringLiteral("500"));
    ASSERT_TRUE(second.start({QStringLiteral("--screenshot"), classroom, link("teacher", "teacher")}));
    ASSERT_TRUE(waitUntil([&] { return second.hasExited(); }, 60s));
    EXPECT_EQ(second.exitCode(), 0) << second.log().toStdString();
    EXPECT_TRUE(second.logContains(QStringLiteral("screenshot: classroom ready after")))
        << second.log().toStdString();
    for (const QString& path : {welcome, classroom}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        EXPECT_TRUE(f.read(8).startsWith("\x89PNG")) << path.toStdString();
    }
}

TEST_F(DemoEndToEnd, TruncatedContentStopsTheServerWithItsError) {
    const QString boards = QDir(content()).filePath(QStringLiteral("boards.vbs"));
    // Halving boards.vbs cuts at least one board short, and loading the rooms must reject that.
    ASSERT_TRUE(QFile::resize(boards, QFileInfo(boards).size() / 2));
    QProcess server;
    // The server binary is run directly on an ephemeral port instead of through ServerProcess, so
    // its exit code and stderr can be read as they are.
    server.start(serverExecutable(),
                 {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"), QStringLiteral("--rooms"),
                  QDir(content()).filePath(QStringLiteral("demo.rooms"))});
    ASSERT_TRUE(server.waitForFinished(10000));
    // Exit code 2 is what this content error must produce; the process has to finish within ten
    // seconds.
    EXPECT_EQ(server.exitCode(), 2);
    const QString error = QString::fromUtf8(server.readAllStandardError());
    // FILE:LINE: reason, the line being the room's.
    EXPECT_TRUE(QRegularExpression(
                    QStringLiteral("demo\\.rooms:\\d+: boards: .*boards\\.vbs: board \\d+ is cut short"))
                    .match(error)
                    .hasMatch())
        << error.toStdString();
    // The error must come before the server ever reports itself ready on stdout.
    EXPECT_FALSE(server.readAllStandardOutput().contains("ready"));
}

}  // namespace
}  // namespace veltrin::testing
