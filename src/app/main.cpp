#include <QApplication>
#include <QEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <utility>

#include "app/AppDelegate.h"
#include "core/Resources.h"
#include "app/AutomatedUserInterface.h"
#include "classroom/ClassroomView.h"
#include "classroom/ClassroomViewController.h"
#include "classroom/MainLink.h"
#include "session/Workers.h"
#include "audio/PortAudioSystem.h"
#include "classroom/audio/AudioFeature.h"
#include "classroom/browser/WebEngineView.h"
#include "classroom/chat/ChatLogModel.h"
#include "classroom/chat/TextChat.h"
#include "classroom/video/VideoWindow.h"
#include "classroom/whiteboard/WhiteboardFeature.h"
#include "core/MenuRules.h"
#include "video/TestPattern.h"
#include "classroom/library/LibraryAutomation.h"
#include "classroom/screenshare/ScreenShareAutomation.h"
#include "wire/Log.h"
#include "app/CommandLine.h"
#include "app/MainWindow.h"
#include "app/SingleInstance.h"
#include "app/WelcomeArea.h"

namespace {

// Long enough for the window to be mapped and laid out under a bare X server.
constexpr int ScreenshotDelayMs = 1000;
// A classroom's picture waits for the join and its boards; what arrives just after them (the
// chat's replay, hands, a board's pictures) has this long to show, unless
// VELTRIN_SCREENSHOT_SETTLE_MS says otherwise.
constexpr int ScreenshotSettleMs = 1500;
// Past this the picture is taken whatever the classroom shows, so a run never hangs.
constexpr int ScreenshotLimitMs = 60000;
constexpr int ScreenshotPollMs = 20;

void saveScreenshot(QWidget& window, const QString& path) {
    const bool saved = window.grab().save(path, "PNG");
    if (!saved) std::fprintf(stderr, "veltrin: cannot write %s\n", qPrintable(path));
    QCoreApplication::exit(saved ? 0 : 1);
}

// `ready` (null: the window alone) tells when the content is there; the picture follows after the
// settle time. The log tells when the window was shown and the classroom ready, counted from the
// program's start (`sinceStart`), for the start-up benchmark.
int runScreenshot(QWidget& window, const QString& path, std::function<bool()> ready, QElapsedTimer sinceStart) {
    bool settleEnv = false;
    const int settleMs = qEnvironmentVariableIntValue("VELTRIN_SCREENSHOT_SETTLE_MS", &settleEnv);
    const int settle = settleEnv && settleMs >= 0 ? std::min(settleMs, ScreenshotLimitMs) : ScreenshotSettleMs;
    auto* poll = new QTimer(&window);
    QElapsedTimer started;
    started.start();
    auto shown = std::make_shared<bool>(false);
    QObject::connect(poll, &QTimer::timeout, &window,
                     [&window, path, ready, settle, poll, started, sinceStart, shown] {
        if (!*shown && window.isVisible()) {
            *shown = true;
            veltrin::logf("screenshot: window shown after %lld ms", static_cast<long long>(sinceStart.elapsed()));
        }
        if (!ready) {
            if (started.elapsed() < ScreenshotDelayMs) return;
            poll->stop();
            saveScreenshot(window, path);
            return;
        }
        const bool overdue = started.elapsed() > ScreenshotLimitMs;
        if (!overdue && !ready()) return;
        poll->stop();
        if (overdue) {
            veltrin::logLine("screenshot: the classroom was not ready in time");
            saveScreenshot(window, path);
            return;
        }
        veltrin::logf("screenshot: classroom ready after %lld ms", static_cast<long long>(sinceStart.elapsed()));
        QTimer::singleShot(std::max(settle, static_cast<int>(ScreenshotDelayMs - started.elapsed())), &window,
                           [&window, path] { saveScreenshot(window, path); });
    });
    poll->start(ScreenshotPollMs);
    return QApplication::exec();
}

// With VELTRIN_AUTOMATION_RECONNECT set, an unattended run presses the welcome area's Reconnect
// button the first time the area offers it (after a lost or failed connection), as a user would.
class ReconnectWhenOffered : public QObject {
public:
    explicit ReconnectWhenOffered(QPushButton& button) : QObject(&button), button_(button) {
        button.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &button_ && event->type() == QEvent::Show) {
            button_.removeEventFilter(this);
            veltrin::logLine("automation: reconnect");
            QTimer::singleShot(0, &button_, [button = &button_] { button->click(); });
        }
        return false;
    }

private:
    QPushButton& button_;
};

// An unattended run reports what its classroom shows, so end-to-end tests can follow several
// clients: the participants after every change and each chat line. VELTRIN_AUTOMATION_SAY is
// sent as a public chat message once the participant list has arrived.
void observeForAutomation(veltrin::ClassroomViewController& classroom) {
    veltrin::ClassroomSidePanel& panel = classroom.sidePanel();
    auto lastNames = std::make_shared<QStringList>();
    auto toSay = std::make_shared<QString>(qEnvironmentVariable("VELTRIN_AUTOMATION_SAY"));
    QObject::connect(&panel, &veltrin::ClassroomSidePanel::participantsRefreshed, &panel,
                     [&classroom, &panel, lastNames, toSay] {
                         QStringList names;
                         for (const veltrin::TUserItem& user : panel.participants().users())
                             names << QString::fromStdString(user.FullName);
                         names.sort();
                         if (names != *lastNames) {
                             *lastNames = names;
                             veltrin::logf("automation: participants %s", qPrintable(names.join(QStringLiteral(", "))));
                         }
                         if (!toSay->isEmpty() && classroom.isJoined()) {
                             const QString text = std::exchange(*toSay, QString());
                             QTimer::singleShot(0, &panel, [&panel, text] { panel.chat().acSendTextMessage(text); });
                         }
                     });
    // Hands and speakers as they change: "status NAME hand 1001 microphone 4" (a raised hand as the
    // server numbers it, 1000 + its place in the queue) or "status NAME motion N microphone M".
    auto lastStates = std::make_shared<std::map<int, std::pair<int, int>>>();
    QObject::connect(&panel, &veltrin::ClassroomSidePanel::participantsRefreshed, &panel, [&panel, lastStates] {
        constexpr int kServerHandBase = 1000;
        for (const veltrin::TUserItem& user : panel.participants().users()) {
            const bool hand = user.statusPack.isHand();
            const int motion = hand ? kServerHandBase + user.statusPack.MotionIndex : user.statusPack.MotionStatus;
            const std::pair<int, int> state{motion, user.statusPack.Mike_Status};
            auto [it, added] = lastStates->try_emplace(user.UID, state);
            if (!added && it->second == state) continue;
            it->second = state;
            veltrin::logf("automation: status %s %s %d microphone %d", user.FullName.c_str(), hand ? "hand" : "motion",
                          state.first, state.second);
        }
    });
    QObject::connect(&panel, &veltrin::ClassroomSidePanel::chatLineAdded, &panel, [&panel] {
        if (panel.chat().chatLog().empty()) return;
        const veltrin::TTextMessage& line = panel.chat().chatLog().back();
        // As much as a row shows: a hostile peer's megabyte names would otherwise cost the log, not the chat.
        const QString name = QString::fromStdString(line.NameToUse).left(veltrin::ChatRowLimits::kNameCharacters);
        const QString text = QString::fromStdString(line.Text)
                                 .left(veltrin::ChatRowLimits::kMessageCharacters)
                                 .trimmed()
                                 .replace(QLatin1Char('\n'), QLatin1String("\\n"));
        veltrin::logf("automation: chat %s: %s", qPrintable(name), qPrintable(text));
    });
    // The title label (where a recording's player shows its status) and the board's object count
    // as they change: "title Reached the end.", "board objects 1 last type 3".
    auto* watcher = new QTimer(&panel);
    auto lastTitle = std::make_shared<QString>();
    auto lastObjects = std::make_shared<std::size_t>(0);
    QObject::connect(watcher, &QTimer::timeout, &panel, [&classroom, lastTitle, lastObjects] {
        if (const veltrin::ClassroomView* view = classroom.classroomView()) {
            const QString title = view->classroomName();
            if (title != *lastTitle) {
                *lastTitle = title;
                veltrin::logf("automation: title %s", qPrintable(title));
            }
        }
        const veltrin::WhiteboardFeature* board = classroom.whiteboard();
        if (board == nullptr || board->canvas() == nullptr) return;
        const auto& objects = board->canvas()->objects().objects();
        if (objects.size() == *lastObjects) return;
        *lastObjects = objects.size();
        veltrin::logf("automation: board objects %zu last type %d", objects.size(),
                      objects.empty() ? -1 : static_cast<int>(objects.back()->FTyp));
    });
    watcher->start(100);
    veltrin::automateScreenShare(classroom);
}

// Video in an unattended run: VELTRIN_AUTOMATION_WEBCAM starts the own webcam once video is
// allowed; VELTRIN_AUTOMATION_WATCH (a participant's full name) watches that participant as soon
// as their video is on. Once a second every video window's picture, as drawn, is read back and
// logged (the test pattern's frame number and whether it is upright) and, with
// VELTRIN_AUTOMATION_SHOTS (a folder), saved; with VELTRIN_AUTOMATION_WEBCAM_SECONDS the own video
// window is closed after that many seconds. Toasts are logged as they appear.
void observeVideoForAutomation(veltrin::ClassroomViewController& classroom) {
    veltrin::ClassroomSidePanel& panel = classroom.sidePanel();
    auto startWebcam = std::make_shared<bool>(qEnvironmentVariableIsSet("VELTRIN_AUTOMATION_WEBCAM"));
    auto watch = std::make_shared<QString>(qEnvironmentVariable("VELTRIN_AUTOMATION_WATCH"));
    QObject::connect(&panel, &veltrin::ClassroomSidePanel::participantsRefreshed, &panel,
                     [&classroom, &panel, startWebcam, watch] {
                         if (!classroom.isJoined()) return;
                         if (*startWebcam && panel.participants().videoAllowed()) {
                             *startWebcam = false;
                             veltrin::logLine("automation: starting the webcam");
                             QTimer::singleShot(0, &panel, [&classroom] {
                                 classroom.performMenuCommand(veltrin::MenuTag::StartMyWebcam);
                             });
                         }
                         if (watch->isEmpty()) return;
                         for (const veltrin::TUserItem& user : panel.participants().users()) {
                             if (QString::fromStdString(user.FullName) != *watch || user.statusPack.Video_Status != 4)
                                 continue;
                             watch->clear();
                             veltrin::logf("automation: watching %s", user.FullName.c_str());
                             const int uid = user.UID;
                             QTimer::singleShot(0, &panel, [&classroom, uid] {
                                 classroom.features().video().StartVideoFromUser(uid);
                             });
                         }
                     });
    auto* poll = new QTimer(&panel);
    auto lastToast = std::make_shared<QString>();
    auto shot = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, &panel, [lastToast] {
        for (QWidget* top : QApplication::topLevelWidgets())
            for (auto* toast : top->findChildren<QLabel*>(QStringLiteral("toast")))
                if (toast->isVisible() && toast->text() != *lastToast) {
                    *lastToast = toast->text();
                    veltrin::logf("automation: toast %s", qPrintable(*lastToast));
                }
    });
    poll->start(100);
    auto* reader = new QTimer(&panel);
    const int ownSeconds = qEnvironmentVariableIntValue("VELTRIN_AUTOMATION_WEBCAM_SECONDS");
    auto ownShown = std::make_shared<int>(0);
    auto open = std::make_shared<QStringList>();
    QObject::connect(reader, &QTimer::timeout, &panel, [&classroom, shot, ownSeconds, ownShown, open] {
        const QString folder = qEnvironmentVariable("VELTRIN_AUTOMATION_SHOTS");
        veltrin::VideoFeature& video = classroom.features().video();
        QStringList titles;
        for (veltrin::VCVideoWindowController* w : video.windows()) {
            titles << w->windowTitle();
            if (!w->videoView()->hasPicture()) continue;
            const QImage image = w->videoView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QImage inner = image.copy(image.rect().adjusted(5, 5, -5, -5));
            const auto reading = veltrin::video::pattern::readTopDownRgb32(
                reinterpret_cast<const std::uint32_t*>(inner.constBits()), inner.width(), inner.height(),
                static_cast<int>(inner.bytesPerLine() / 4));
            if (reading)
                veltrin::logf("automation: video window \"%s\" frame %u upright %d", qPrintable(w->windowTitle()),
                              reading->frameNo, reading->upright() ? 1 : 0);
            if (!folder.isEmpty())
                image.save(QStringLiteral("%1/video-%2-%3.png").arg(folder).arg(w->UserId()).arg((*shot)++), "PNG");
        }
        for (const QString& t : *open)
            if (!titles.contains(t)) veltrin::logf("automation: video window \"%s\" closed", qPrintable(t));
        *open = titles;
        // The user closing the own video window is what stops the own webcam.
        veltrin::VCVideoWindowController* own = video.videocap() ? video.windowFor(video.videocap()) : nullptr;
        if (own && ownSeconds > 0 && ++*ownShown >= ownSeconds) {
            *ownShown = 0;
            veltrin::logLine("automation: closing the own video window");
            own->close();
        }
    });
    reader->start(1000);
}

// A desktop session that ends (log-out, shut-down) ends its programs with SIGTERM, a terminal with
// SIGINT or SIGHUP. The client then quits as if its window were closed, so that its session ends
// and takes its files along; the handler only writes a byte that the event loop reads. A second
// signal ends the process at once, should quitting hang.
int quitSignalSocket[2] = {-1, -1};

void quitOnSignal(int number) {
    const char byte = 1;
    (void)!::write(quitSignalSocket[1], &byte, 1);
    ::signal(number, SIG_DFL);
}

void quitOnTerminationSignals(QObject& context) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, quitSignalSocket) != 0) return;
    auto* notifier = new QSocketNotifier(quitSignalSocket[0], QSocketNotifier::Read, &context);
    QObject::connect(notifier, &QSocketNotifier::activated, &context, [] {
        char byte = 0;
        (void)!::read(quitSignalSocket[0], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action {};
    action.sa_handler = quitOnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(number, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer sinceStart;
    sinceStart.start();
    veltrin::prepareWebEngine();
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrin"));
    QCoreApplication::setApplicationName(QStringLiteral("Veltrin"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VELTRIN_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("veltrin"));
    quitOnTerminationSignals(app);

    const veltrin::CommandLine commandLine = veltrin::parseCommandLine(QCoreApplication::arguments());
    if (!commandLine.error.isEmpty()) {
        std::fprintf(stderr, "veltrin: %s\n%s", qPrintable(commandLine.error),
                     qPrintable(veltrin::commandLineUsage()));
        return 2;
    }
    const bool screenshot = !commandLine.screenshotPath.isEmpty();
    veltrin::logDebugf("resources: %s", qPrintable(veltrin::resourceRoot()));

    // A screenshot run is self-contained: it neither hands over to nor serves another instance.
    veltrin::SingleInstance instance(veltrin::SingleInstance::defaultServerName());
    if (!screenshot) {
        if (veltrin::SingleInstance::sendToRunning(veltrin::SingleInstance::defaultServerName(),
                                                   commandLine.launchArgument))
            return 0;
        instance.listen();
    }

    // Threads that end connections and open the audio channel away from the main thread; they
    // outlive every classroom.
    veltrin::Workers workers;
    veltrin::AppDelegate::Options options;
    // The classroom a screenshot waits for.
    QPointer<veltrin::ClassroomViewController> latestClassroom;
    options.classroomFactory = [&workers, &latestClassroom](const veltrin::ClassroomContext& context)
        -> std::unique_ptr<veltrin::Classroom> {
        auto classroom = std::make_unique<veltrin::ClassroomViewController>(context, workers);
        latestClassroom = classroom.get();
        if (qEnvironmentVariableIsSet("VELTRIN_AUTOMATION")) {
            observeForAutomation(*classroom);
            observeVideoForAutomation(*classroom);
            veltrin::automateLibrary(*classroom);
        }
        return classroom;
    };
    // PortAudio stays initialised from start to quit; devices come and go inside that. The first
    // initialisation enumerates every device, which can take seconds: it runs beside the event loop.
    std::unique_ptr<veltrin::audio::PortAudioSession> audioSession;
    std::thread audioStarter;
    options.startAudioDevices = [&audioSession, &audioStarter] {
        audioStarter = std::thread([&audioSession] { audioSession = std::make_unique<veltrin::audio::PortAudioSession>(); });
    };
    options.stopAudioDevices = [&audioSession, &audioStarter] {
        if (audioStarter.joinable()) audioStarter.join();
        audioSession.reset();
    };
    options.listAudioDevices = [](bool input) {
        std::vector<veltrin::audio::AudioDeviceEntry> entries;
        veltrin::audio::EnumAudioDevices(entries, input, !input, true);
        std::vector<veltrin::SettingsChoice> choices;
        for (const auto& e : entries) choices.push_back({e.tag, QString::fromStdString(e.title)});
        return choices;
    };
    std::unique_ptr<veltrin::AutomatedUserInterface> automated;
    if (const auto answer = veltrin::AutomatedUserInterface::fromEnvironment()) {
        automated = std::make_unique<veltrin::AutomatedUserInterface>(*answer);
        options.ui = automated.get();
    }
    veltrin::startLatencyProbeFromEnvironment(app);
    auto delegateOwner = std::make_unique<veltrin::AppDelegate>(std::move(options));
    veltrin::AppDelegate& delegate = *delegateOwner;
    QObject::connect(&instance, &veltrin::SingleInstance::argumentReceived, &delegate,
                     &veltrin::AppDelegate::receiveHandOver);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate,
                     [&delegate] { delegate.applicationWillTerminate(); });

    if (qEnvironmentVariableIsSet("VELTRIN_AUTOMATION_RECONNECT")) {
        if (auto* button = delegate.mainWindow().welcome().findChild<QPushButton*>(QStringLiteral("welcomeReconnect")))
            new ReconnectWhenOffered(*button);
    }
    delegate.applicationDidFinishLaunching();
    if (!commandLine.launchArgument.isEmpty()) {
        // Handled from the event loop, like a link the desktop delivers to a running instance.
        QTimer::singleShot(0, &delegate,
                           [&delegate, argument = commandLine.launchArgument] { delegate.handleLaunchArgument(argument); });
    }
    std::function<bool()> classroomReady;
    if (commandLine.launchArgument.startsWith(QLatin1String("vcc8join:"), Qt::CaseInsensitive)) {
        classroomReady = [&latestClassroom] {
            const veltrin::ClassroomViewController* c = latestClassroom.data();
            return c != nullptr && c->isJoined() && c->whiteboard()->listedBoards() > 0 &&
                   c->whiteboard()->displayCount() > 0;
        };
    }
    const int status =
        screenshot ? runScreenshot(delegate.mainWindow(), commandLine.screenshotPath, classroomReady, sinceStart)
                   : QApplication::exec();
    // Close the classroom while the event loop can still serve its connection threads.
    delegateOwner.reset();
    if (!veltrin::waitForWorkers(workers, 10000)) veltrin::logLine("background work still running at quit");
    // Quitting before the delegate said goodbye (the screenshot run) still ends PortAudio.
    if (audioStarter.joinable()) audioStarter.join();
    audioSession.reset();
    return status;
}
