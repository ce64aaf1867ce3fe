// Polls and the guided browser, measured as a user meets them. A plain timing program rather than
// a Google Benchmark fixture: the controllers need a QApplication and live sessions.
//
// Usage: veltrin_bench_rooms answers           5,000 poll answers into the results: the time per
//                                               answer of the first and the last 1,000
//        veltrin_bench_rooms join lazy|created  time from the classroom's creation to joined and the
//                                               RSS after it, the web engine untouched or started
//                                               with the classroom
//        veltrin_bench_rooms follow [N]         a moderator's announced page until the attendee's
//                                               view has loaded it, against the attendee loading
//                                               the same kind of page itself (medians of N)

#include <QApplication>
#include <QElapsedTimer>
#include <QWebEngineView>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "classroom/ClassroomViewController.h"
#include "classroom/browser/BrowserFeature.h"
#include "classroom/browser/WebEngineView.h"
#include "classroom/polls/PollFeature.h"
#include "tests/classroom/FakeShell.h"
#include "tests/support/PageServer.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TestRooms.h"

using namespace veltrin;
using namespace veltrin::testing;
using namespace std::chrono_literals;

namespace {

double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

long rssKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

std::unique_ptr<ClassroomViewController> controllerFor(FakeShell& shell, int port, const char* user) {
    SessionParameters& s = shell.session;
    s.Host = QStringLiteral("127.0.0.1");
    s.Port1 = port;
    s.Port2 = s.Port3 = closedPort();
    s.UserName = s.Password = QString::fromLatin1(user);
    s.RoomID = 1001;
    return std::make_unique<ClassroomViewController>(shell.context(), shell.workers);
}

// Waits for the next loadFinished of the guided view of `c` (made on demand).
bool waitForLoad(ClassroomViewController& c, const std::function<void()>& start) {
    BrowserFeature& browser = c.features().browser();
    bool loaded = false;
    QMetaObject::Connection connection;
    auto hook = [&] {
        if (auto* view = qobject_cast<QWebEngineView*>(browser.webView()->widget()))
            connection = QObject::connect(view, &QWebEngineView::loadFinished, view, [&](bool) { loaded = true; });
    };
    if (browser.webViewCreated()) hook();
    start();
    if (!connection) hook();
    const bool ok = waitUntil([&] { return loaded; }, 30s);
    QObject::disconnect(connection);
    return ok;
}

int runAnswers() {
    FakeShell shell;
    FeatureContext feature(shell);
    feature.context.clientRecord().UID = 101;
    for (int uid = 200; uid < 230; ++uid) {
        TUserItem u;
        u.UID = uid;
        u.FullName = "Participant " + std::to_string(uid);
        feature.participants.Safe_AddUserItem(u);
    }
    PollFeature polls(feature.context, nullptr);
    constexpr int kAnswers = 5000;
    std::vector<double> microseconds;
    QElapsedTimer timer;
    for (int i = 0; i < kAnswers; ++i) {
        timer.start();
        polls.Safe_ShowPollResultFromUser(200 + i % 30, 1 + i % 26);
        microseconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1000.0);
    }
    const std::vector<double> first(microseconds.begin(), microseconds.begin() + 1000);
    const std::vector<double> last(microseconds.end() - 1000, microseconds.end());
    std::printf("poll answers: %d rows; median per answer: first 1000 %.1f us, last 1000 %.1f us, ratio %.2f\n",
                static_cast<int>(polls.resultsWindow()->results().size()), medianOf(first), medianOf(last),
                medianOf(last) / medianOf(first));
    return 0;
}

int runJoin(bool created) {
    ServerProcess server;
    if (!server.start(1, {QStringLiteral("--rooms"), writeTempFile(QString::fromLatin1(kTestRooms))})) return 1;
    FakeShell shell;
    // From the classroom's creation: an engine made with the window is paid for before the join.
    QElapsedTimer timer;
    timer.start();
    auto c = controllerFor(shell, server.port(), "teacher");
    if (created && !waitForLoad(*c, [&] { c->features().browser()._navigateToUrl(QStringLiteral("about:blank")); })) return 1;
    c->Connect();
    if (!waitUntil([&] { return c->isJoined(); }, 30s)) return 1;
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    std::printf("join %s: %.1f ms to joined, RSS %ld KiB, web engine %s\n", created ? "created" : "lazy", ms, rssKiB(),
                c->features().browser().webViewCreated() ? "started" : "not started");
    c.reset();
    return 0;
}

int runFollow(int rounds) {
    PageServer pages(std::map<std::string, std::string>{{"/p", "<html><body><h1>Page</h1></body></html>"}});
    ServerProcess server;
    if (!server.start(1, {QStringLiteral("--rooms"), writeTempFile(QString::fromLatin1(kTestRooms))})) return 1;
    FakeShell teacherShell, studentShell;
    auto teacher = controllerFor(teacherShell, server.port(), "teacher");
    auto student = controllerFor(studentShell, server.port(), "student1");
    teacher->Connect();
    student->Connect();
    if (!waitUntil([&] { return teacher->isJoined() && student->isJoined(); }, 30s)) return 1;
    // A first load starts the engines; it is not counted.
    if (!waitForLoad(*student, [&] { student->features().browser()._navigateToUrl(QString::fromStdString(pages.url("/p?warm"))); })) return 1;
    std::vector<double> announced, direct;
    QElapsedTimer timer;
    for (int i = 0; i < rounds; ++i) {
        const QString a = QString::fromStdString(pages.url("/p?a" + std::to_string(i)));
        const QString d = QString::fromStdString(pages.url("/p?d" + std::to_string(i)));
        timer.start();
        if (!waitForLoad(*student, [&] { teacher->features().browser().InitiateNavigationToUrl(a, true); })) return 1;
        announced.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        timer.start();
        if (!waitForLoad(*student, [&] { student->features().browser()._navigateToUrl(d); })) return 1;
        direct.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    std::printf("follow: median of %d: announced %.1f ms, direct %.1f ms, ratio %.2f\n", rounds, medianOf(announced),
                medianOf(direct), medianOf(announced) / medianOf(direct));
    teacher.reset();
    student.reset();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    prepareWebEngine();
    QApplication app(argc, argv);
    const std::string mode = argc > 1 ? argv[1] : "answers";
    if (mode == "answers") return runAnswers();
    if (mode == "join") return runJoin(argc > 2 && std::strcmp(argv[2], "created") == 0);
    if (mode == "follow") return runFollow(argc > 2 ? std::max(1, std::atoi(argv[2])) : 20);
    std::fprintf(stderr, "usage: veltrin_bench_rooms answers | join lazy|created | follow [N]\n");
    return 2;
}
