// A long lesson, played fast, against the real client binary: does the client's memory, descriptor
// and thread count stay flat over two hours of classroom life?
//
// The reference server holds the room. The teacher is a real classroom controller in this process,
// on a paced file-backed sound device, that keeps talking (voice blocks in real time: voice cannot
// be played faster) and, compressed by the speed factor, writes chat lines, places text and
// pictures on the board and clears the board now and then as a teacher turns a page. The measured
// participant is the real client binary (offscreen, automation mode, paced sound devices), joined
// as an attendee. Every simulated minute its resident set, open descriptors and threads are read
// from /proc. The program prints the series and, for each, the least-squares slope per simulated
// hour over the minutes after a warm-up, and checks them against the bounds below.
//
// With an X display (bench/soak.sh runs the program under xvfb-run) the teacher also shares that
// screen, on which its own classroom window shows the chat and the board changing, so share frames
// flow to the client all lesson long; without one the lesson has no share frames.
//
// Usage: veltrin_bench_soak [simulated minutes=120] [speed=20]
// Exit status 0 when every slope is within its bound, 1 otherwise, 2 when the lesson could not run.

#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BoardPictures.h"
#include "audio/SpeechSample.h"
#include "classroom/ClassroomFeatures.h"
#include "classroom/chat/TextChat.h"
#include "classroom/screenshare/ScreenShareFeature.h"
#include "core/MenuRules.h"
#include "classroom/whiteboard/WhiteboardFeature.h"
#include "tests/audio/VoiceAnalysis.h"
#include "tests/classroom/audio/ClassroomAudioRig.h"
#include "tests/support/ServerProcess.h"
#include "whiteboard/TActivePaintBox.h"

using namespace veltrin;
using namespace std::chrono_literals;

namespace {

constexpr char kRooms[] =
    "account teacher teacher 1000 \"Terry Teacher\" uid=101\n"
    "account student1 student1 0 \"Sam Student\" uid=102\n"
    "room 1001 \"Demo Classroom\" mikes=2\n";

// What the teacher does in one simulated minute.
constexpr int kChatLinesPerMinute = 6;
constexpr int kTextObjectsPerMinute = 2;
constexpr int kPicturesPerMinute = 1;
// The board is cleared every so many simulated minutes, as a teacher moves on.
constexpr int kClearEveryMinutes = 15;
// The first simulated minutes are warm-up (caches, the audio path, Qt's lazy set-ups): the slopes
// are taken after them.
constexpr int kWarmUpMinutes = 10;

// Bounds per simulated hour. The board holds at most 15 minutes of objects before a clear and the
// chat keeps every line (six a minute, under 100 bytes each, some 70 KB an hour with its rows), so
// anything past a few MiB an hour is a leak; descriptors and threads must not climb at all, one
// per hour being the noise of a worker that happened to be alive at one sample.
constexpr double kRssBoundMiBPerHour = 16.0;
constexpr double kFdBoundPerHour = 1.0;
constexpr double kThreadBoundPerHour = 1.0;

struct Sample {
    int minute;
    double rssMiB;
    int fds;
    int threads;
};

int entries(const QString& folder) {
    return static_cast<int>(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

double rssMiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    return -1;
}

// Least-squares slope of y over x.
double slope(const std::vector<double>& x, const std::vector<double>& y) {
    const double n = static_cast<double>(x.size());
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sx += x[i];
        sy += y[i];
        sxx += x[i] * x[i];
        sxy += x[i] * y[i];
    }
    const double d = n * sxx - sx * sx;
    return d == 0 ? 0 : (n * sxy - sx * sy) / d;
}

void serveFor(std::chrono::milliseconds span) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < span.count()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

template <typename Condition>
bool serveUntil(Condition condition, std::chrono::milliseconds timeout) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeout.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

int fail(const char* why, QProcess* client = nullptr) {
    std::fprintf(stderr, "soak: %s\n", why);
    if (client) std::fprintf(stderr, "%s\n", client->readAll().right(4000).constData());
    return 2;
}

int run(int minutes, double speed) {
    qputenv("VELTRIN_RESOURCES", QByteArrayLiteral(VELTRIN_RESOURCES_PATH));
    QTimer heartbeat;
    heartbeat.start(5);
    const std::string alsaDir = audio::test::setUpPacedAlsa(VELTRIN_PACED_ALSA_CONF);
    // The teacher's microphone and speaker files, some tens of MB a run, go when the run ends.
    struct RemoveAtEnd {
        std::string folder;
        ~RemoveAtEnd() { std::filesystem::remove_all(folder); }
    } removeAtEnd{alsaDir};
    // The teacher talks for the whole run: a sentence, a pause, again.
    {
        std::vector<std::int16_t> sentence = audio::synthesisedVoice(3.0);
        sentence.insert(sentence.end(), 16000, 0);
        const double realSeconds = minutes * 60.0 / speed + 60.0;
        std::vector<std::int16_t> speech;
        while (speech.size() < realSeconds * 16000) speech.insert(speech.end(), sentence.begin(), sentence.end());
        audio::test::writeRaw(alsaDir + "/moderator-capture.raw", speech);
    }

    testing::ServerProcess server;
    if (!server.start(1, {QStringLiteral("--rooms"), testing::writeTempFile(QString::fromLatin1(kRooms))}))
        return fail(server.error().toUtf8().constData());

    // The measured client: the real binary, as the end-to-end tests run it.
    QTemporaryDir home, temporary, clientAlsa;
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELTRIN_AUTOMATION"), QStringLiteral("0"));
    env.insert(QStringLiteral("VELTRIN_LOG_STDERR"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("TMPDIR"), temporary.path());
    env.insert(QStringLiteral("VELTRIN_ALSA_DIR"), clientAlsa.path());
    QProcess client;
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.setProcessEnvironment(env);
    client.start(QStringLiteral(VELTRIN_CLIENT_PATH),
                 {QStringLiteral("vcc8join://127.0.0.1:%1/student1/student1/1001").arg(server.port())});
    if (!client.waitForStarted(5000)) return fail("the client did not start");
    QByteArray log;
    auto clientSaw = [&](const char* text) {
        log += client.readAll();
        // Only the tail matters and the log must not grow without bound here either.
        if (log.size() > (1 << 20)) log = log.right(1 << 19);
        return log.contains(text);
    };

    auto teacher = audio::test::joinOnDevice(server, "teacher", "veltrin_moderator");
    if (!serveUntil([&] { return teacher->audioUp(); }, 30s)) return fail("the teacher's audio did not come up");
    if (!serveUntil([&] { return clientSaw("automation: participants Sam Student, Terry Teacher"); }, 30s))
        return fail("the client did not join", &client);
    WhiteboardFeature& board = *teacher->c().whiteboard();
    if (!serveUntil([&] { return board.canvas() && !board.canvas()->ReadOnly() && board.displayCount() > 0; }, 30s))
        return fail("the teacher's board did not come up");
    teacher->c().audio().acMic();
    if (!serveUntil([&] { return teacher->c().micActive(); }, 10s)) return fail("the teacher's microphone did not start");
    const bool sharing = !qEnvironmentVariableIsEmpty("DISPLAY");
    if (sharing) {
        QWidget* window = board.canvas()->window();
        window->resize(1200, 760);
        window->show();
        // The share panel is answered with the first display, as in an unattended run.
        qputenv("VELTRIN_AUTOMATION", "0");
        teacher->c().performMenuCommand(MenuTag::ShareScreen);
        if (!serveUntil([&] { return teacher->c().features().screenShare().capturing(); }, 20s))
            return fail("the teacher's screen share did not start");
        if (!serveUntil([&] { return clientSaw("automation: shared screen"); }, 30s))
            std::fprintf(stderr, "soak: the client did not report the shared screen (continuing)\n");
    }

    const auto minuteReal = std::chrono::milliseconds(static_cast<long long>(60000.0 / speed));
    const qint64 pid = client.processId();
    std::vector<Sample> samples;
    int lines = 0;
    int objects = 0;
    int pictures = 0;
    QElapsedTimer clock;
    clock.start();
    std::printf("minute  rss_MiB  fds  threads\n");
    for (int minute = 0; minute <= minutes; ++minute) {
        // Sample at the minute's start, then play the minute.
        const Sample s{minute, rssMiB(pid), entries(QStringLiteral("/proc/%1/fd").arg(pid)),
                       entries(QStringLiteral("/proc/%1/task").arg(pid))};
        if (s.rssMiB < 0) return fail("the client has gone", &client);
        samples.push_back(s);
        std::printf("%6d  %7.1f  %3d  %7d\n", s.minute, s.rssMiB, s.fds, s.threads);
        std::fflush(stdout);
        if (minute == minutes) break;
        const qint64 minuteEnds = (minute + 1) * static_cast<qint64>(minuteReal.count());
        const int steps = kChatLinesPerMinute;
        for (int step = 0; step < steps; ++step) {
            teacher->c().sidePanel().chat().acSendTextMessage(
                QStringLiteral("Minute %1, point %2: the water evaporates, condenses and falls again.")
                    .arg(minute)
                    .arg(step));
            ++lines;
            wb::CanvasInteraction& canvas = board.canvas()->interaction();
            const QPointF at(objects * 37 % 1200, objects * 53 % 800);
            if (step < kTextObjectsPerMinute) {
                canvas.PasteTextObject(QStringLiteral("Note %1").arg(objects++), at, false);
            } else if (step < kTextObjectsPerMinute + kPicturesPerMinute) {
                canvas.PlaceImageObject(bench::picture(objects++), at);
                ++pictures;
            }
            canvas.SetSelectedObject(nullptr);
            const qint64 stepEnds = minute * static_cast<qint64>(minuteReal.count()) +
                                    (step + 1) * static_cast<qint64>(minuteReal.count()) / steps;
            serveFor(std::chrono::milliseconds(std::max<qint64>(0, stepEnds - clock.elapsed())));
        }
        if ((minute + 1) % kClearEveryMinutes == 0) board.wbacRemoveMarkup();
        serveFor(std::chrono::milliseconds(std::max<qint64>(0, minuteEnds - clock.elapsed())));
        clientSaw("");
    }
    // Silence fills the speaker files too: voice was heard when one of them holds a loud stretch.
    bool heard = false;
    for (const std::string& f : audio::test::playbackFiles(clientAlsa.path().toStdString() + "/playback"))
        heard = heard || audio::test::peakOf(audio::test::readRaw(f)) > 1000;
    const bool chatted = clientSaw("the water evaporates");
    const bool drawn = clientSaw("automation: board objects");

    std::vector<double> x, rss, fds, threads;
    for (const Sample& s : samples) {
        if (s.minute < kWarmUpMinutes) continue;
        x.push_back(s.minute / 60.0);
        rss.push_back(s.rssMiB);
        fds.push_back(s.fds);
        threads.push_back(s.threads);
    }
    const double rssSlope = slope(x, rss);
    const double fdSlope = slope(x, fds);
    const double threadSlope = slope(x, threads);
    std::printf("\n%d simulated minutes at %gx in %.1f s real: %d chat lines, %d board objects (%d of them pictures, "
                "the board cleared every %d minutes), voice throughout, %s; the client %s the chat, %s the board and "
                "%s voice\n",
                minutes, speed, clock.elapsed() / 1000.0, lines, objects, pictures, kClearEveryMinutes,
                sharing ? "the screen shared throughout" : "no screen share (no display)",
                chatted ? "showed" : "did NOT show", drawn ? "showed" : "did NOT show", heard ? "played" : "did NOT play");
    std::printf("slopes per simulated hour over minutes %d-%d (least squares):\n", kWarmUpMinutes, minutes);
    const bool rssOk = rssSlope <= kRssBoundMiBPerHour;
    const bool fdOk = std::abs(fdSlope) <= kFdBoundPerHour;
    const bool threadOk = std::abs(threadSlope) <= kThreadBoundPerHour;
    std::printf("  RSS      %+8.2f MiB/h   bound <= %.0f MiB/h   %s\n", rssSlope, kRssBoundMiBPerHour, rssOk ? "ok" : "EXCEEDED");
    std::printf("  fds      %+8.2f /h      bound |s| <= %.0f /h    %s\n", fdSlope, kFdBoundPerHour, fdOk ? "ok" : "EXCEEDED");
    std::printf("  threads  %+8.2f /h      bound |s| <= %.0f /h    %s\n", threadSlope, kThreadBoundPerHour,
                threadOk ? "ok" : "EXCEEDED");
    teacher->c().audio().acMic();
    client.terminate();
    if (!client.waitForFinished(10000)) client.kill();
    audio::test::leave(teacher);
    int leftFiles = 0;
    for (QDirIterator it(temporary.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++leftFiles;
    std::printf("files left below the client's temporary folder: %d\n", leftFiles);
    if (!chatted || !drawn || !heard) return 2;
    return rssOk && fdOk && threadOk ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int minutes = argc > 1 ? std::atoi(argv[1]) : 120;
    const double speed = argc > 2 ? std::atof(argv[2]) : 20.0;
    if (minutes < kWarmUpMinutes + 2 || speed <= 0) {
        std::fprintf(stderr, "usage: veltrin_bench_soak [simulated minutes >= %d] [speed > 0]\n", kWarmUpMinutes + 2);
        return 2;
    }
    return run(minutes, speed);
}
