// From a click on the presentation bar's Next to the slide's board shown on another participant's
// canvas: two real classrooms in one process on the reference server. New slides go through the
// server's slide launch (a new board with the picture); slides seen before switch to their board.
// Prints the median and the largest of each kind.
//
//   build/bench/veltrin_bench_slide_switch [pages]

#include <QApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "classroom/ClassroomFeatures.h"
#include "classroom/ClassroomViewController.h"
#include "classroom/library/LibraryDesktop.h"
#include "classroom/library/LibraryFeature.h"
#include "classroom/library/PresentationSlides.h"
#include "classroom/whiteboard/WhiteboardFeature.h"
#include "tests/classroom/FakeShell.h"
#include "tests/support/ServerProcess.h"

using namespace veltrin;
using namespace veltrin::testing;
using Clock = std::chrono::steady_clock;

namespace {

// Stands in for the file dialog and the desktop: an upload picks whatever `path` holds, downloads
// go to the system temp folder and opening a file does nothing.
class Pick final : public LibraryDesktop {
public:
    std::optional<QString> selectFileToUpload(const QStringList&) override { return path; }
    QString downloadsFolder() override { return QDir::tempPath(); }
    void openFile(const QString&) override {}
    QString path;
};

// Joins room 1001 on the local server as `user`, with that name as the password too. It blocks in
// waitUntil until the controller reports itself joined and its whiteboard has a canvas, so callers
// can use the board at once.
std::unique_ptr<ClassroomViewController> join(FakeShell& shell, int port, const char* user) {
    SessionParameters& s = shell.session;
    s.Host = QStringLiteral("127.0.0.1");
    s.Port1 = port;
    s.Port2 = s.Port3 = closedPort();
    s.UserName = s.Password = QString::fromLatin1(user);
    s.RoomID = 1001;
    auto c = std::make_unique<ClassroomViewController>(shell.context(), shell.workers);
    c->Connect();
    waitUntil([&] { return c->isJoined() && c->whiteboard()->canvas(); });
    return c;
}

// Takes the samples by value so sorting leaves the caller's vector alone. The median is the
// element at size/2, which is the upper middle for even counts (index 2 of 4 samples).
void report(const char* what, std::vector<double> ms) {
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    std::printf("%-34s n=%zu median %.1f ms, max %.1f ms\n", what, ms.size(), ms[ms.size() / 2], ms.back());
}

}  // namespace

int main(int argc, char** argv) {
    // The platform must be set before the QApplication is made, so the bench runs without a
    // screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int pages = argc > 1 ? std::atoi(argv[1]) : 10;
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("deck.pdf"));
    {
        QPdfWriter writer(pdf);
        writer.setPageSize(QPageSize(QSizeF(720, 540), QPageSize::Point));
        writer.setResolution(72);
        QPainter p(&writer);
        for (int i = 0; i < pages; ++i) {
            if (i > 0) writer.newPage();
            // Each page gets its own hue, i × 37 mod 360, so pages 0, 1 and 2 get 0, 37 and 74.
            p.fillRect(QRectF(60, 60, 600, 420), QColor::fromHsv(i * 37 % 360, 200, 220));
            p.drawText(QRectF(60, 60, 600, 420), Qt::AlignCenter, QStringLiteral("Slide %1").arg(i + 1));
        }
    }
    ServerProcess server;
    if (!server.start(1, {QStringLiteral("--library"), dir.filePath(QStringLiteral("store"))})) {
        std::fprintf(stderr, "server: %s\n", qPrintable(server.error()));
        return 1;
    }
    FakeShell teacherShell, studentShell;
    auto teacher = join(teacherShell, server.port(), "teacher");
    auto student = join(studentShell, server.port(), "student1");
    auto pick = std::make_unique<Pick>();
    pick->path = pdf;
    teacher->features().setLibraryDesktop(std::move(pick));
    LibraryFeature& library = teacher->features().library();
    library.acPresentations();
    library.acUploadNew(LibraryKind::Presentations);
    // Waits up to 60 s for the library to stop uploading and list exactly one presentation;
    // otherwise the bench ends with status 1.
    if (!waitUntil([&] { return !library.uploading() && library.entries(LibraryKind::Presentations).size() == 1; },
                   std::chrono::seconds(60))) {
        std::fprintf(stderr, "upload did not finish\n");
        return 1;
    }
    library.acLaunchResource(LibraryKind::Presentations, 0);
    PresentationSlides& slides = teacher->features().slides();
    WhiteboardFeature& board = *student->whiteboard();
    // The student's board counts as showing a slide only when its title matches that slide's page
    // name for deck.pdf and the board has loaded.
    auto shows = [&](int slide) {
        const auto& b = board.boards().board();
        return b.Title == PresentationSlides::pageName(slide, "deck.pdf") && b.BoardLoaded;
    };
    waitUntil([&] { return shows(1); });

    std::vector<double> fresh, again;
    for (int pass = 0; pass < 2; ++pass) {
        for (int slide = 2; slide <= pages; ++slide) {
            // Taking displayCount before the click means the wait ends only after the student's
            // canvas has displayed a board again, not on a title that already matched.
            const int before = board.displayCount();
            const auto start = Clock::now();
            slides.acPresNav_Next();
            const bool ok = waitUntil([&] { return shows(slide) && board.displayCount() > before; });
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            // A slide that times out in waitUntil leaves no sample. The first pass fills `fresh`;
            // the second, over slides already seen, fills `again`.
            if (ok) (pass == 0 ? fresh : again).push_back(ms);
        }
        // Pages count from 0 and slides from 1, so page 0 is slide 1. The wait makes each pass
        // start from the first slide on the student's canvas.
        slides.acPresNav_Page(0);
        waitUntil([&] { return shows(1); });
    }
    report("next slide, new board (160 -> 156)", fresh);
    report("next slide, its board again (82)", again);
    student.reset();
    teacher.reset();
    return 0;
}
