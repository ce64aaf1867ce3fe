// The library between real classroom controllers in one process and the reference server: a
// presentation uploaded by the moderator, listed for the attendee, launched and paged through on
// both, and a document launched into both users' Downloads.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QToolButton>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include "classroom/ClassroomFeatures.h"
#include "classroom/ClassroomViewController.h"
#include "classroom/whiteboard/BoardControlsBar.h"
#include "classroom/library/LibraryDesktop.h"
#include "classroom/library/LibraryFeature.h"
#include "classroom/library/LibraryWindow.h"
#include "classroom/library/PresentationSlides.h"
#include "classroom/whiteboard/WhiteboardFeature.h"
#include "core/MenuRules.h"
#include "tests/classroom/FakeShell.h"
#include "tests/classroom/JoinDemoRoom.h"
#include "tests/support/ServerProcess.h"
#include "wire/CommandIds.h"

namespace veltrin::testing {
namespace {

// Two accounts and one room, written to a temporary file and passed to the server with --rooms.
// The teacher's uid=101 is the uid that launchesFrom(101) counts commands for.
constexpr char kRooms[] =
    "account teacher teacher 1000 \"Terry Teacher\" uid=101\n"
    "account student1 student1 0 \"Sam Student\" uid=102\n"
    "room 1001 \"Demo Classroom\" mikes=2\n";

// Desktop double for the library. It offers `pick` as the file chosen for upload and reports the
// person's own temporary downloads folder. It records each path it is asked to open instead of
// opening it.
class PickingDesktop final : public LibraryDesktop {
public:
    explicit PickingDesktop(QString downloads) : downloads_(std::move(downloads)) {}
    std::optional<QString> selectFileToUpload(const QStringList&) override { return pick; }
    QString downloadsFolder() override { return downloads_; }
    void openFile(const QString& path) override { opened << path; }
    // Set by a test before acUploadNew; left empty, the upload dialog answers with no file.
    std::optional<QString> pick;
    // Every path passed to openFile, in call order; the document test waits for exactly one per
    // person.
    QStringList opened;

private:
    QString downloads_;
};

// One in-process classroom client: fake shell, private downloads directory and controller.
// `desktop` points at the PickingDesktop that the controller's features own after join, so it is
// usable only while `controller` lives.
struct Person {
    FakeShell shell;
    QTemporaryDir downloads;
    PickingDesktop* desktop = nullptr;
    std::unique_ptr<ClassroomViewController> controller;
    LibraryFeature& library() { return controller->features().library(); }
    PresentationSlides& slides() { return controller->features().slides(); }
    WhiteboardFeature& board() { return *controller->whiteboard(); }
};

// Writes a landscape PDF of `pages` pages, 720×540 points, each with a coloured rectangle and
// "Slide N". The hue i*110 mod 360 gives 0, 110, 220, 330 for the first four pages. The path is
// returned so it can be assigned straight to `pick`.
QString makePdf(const QString& path, int pages) {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(720, 540), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At 72 dpi one painter unit is one point, so the 520×340 rectangle at (100,100) sits inside
    // the 720×540 page.
    writer.setResolution(72);
    QPainter p(&writer);
    for (int i = 0; i < pages; ++i) {
        // The writer starts on its first page, so a new page is begun only from the second slide
        // on.
        if (i > 0) writer.newPage();
        p.fillRect(QRectF(100, 100, 520, 340), QColor::fromHsv(i * 110 % 360, 220, 230));
        QFont font;
        font.setPixelSize(60);
        p.setFont(font);
        p.drawText(QRectF(100, 100, 520, 340), Qt::AlignCenter, QStringLiteral("Slide %1").arg(i + 1));
    }
    return path;
}

// Each test gets a fresh server, library store and file directory, with the teacher and student
// both joined before the test body runs.
class LibraryTogether : public ::testing::Test {
protected:
    void SetUp() override {
        // The library store is an empty temporary directory per test, which is why each test can
        // wait for exactly one listed entry.
        ASSERT_TRUE(server.start(1, {QStringLiteral("--rooms"), writeTempFile(QString::fromLatin1(kRooms)),
                                     QStringLiteral("--library"), store.path()}))
            << server.error().toStdString();
        join(teacher, "teacher");
        join(student, "student1");
    }
    void TearDown() override {
        // Both controllers are torn down here, before any fixture member is destroyed, so both
        // clients leave while the server process is still running.
        for (Person* p : {&teacher, &student}) p->controller.reset();
    }
    // Connects the user, then swaps in the picking desktop before waiting. The wait needs a board
    // canvas as well as the join, because later steps read and drive the whiteboard.
    void join(Person& p, const char* user) {
        p.controller = joinDemoRoom(p.shell, server.port(), user);
        auto desktop = std::make_unique<PickingDesktop>(p.downloads.path());
        // The raw pointer is taken before ownership moves to the features, so the test can still
        // set `pick` and read `opened`.
        p.desktop = desktop.get();
        p.controller->features().setLibraryDesktop(std::move(desktop));
        ASSERT_TRUE(waitUntil([&] { return p.controller->isJoined() && p.board().canvas(); }));
    }
    // Counts the LaunchSlideX commands the server logged from `uid`; each bool comparison adds 0
    // or 1.
    int launchesFrom(int uid) {
        int n = 0;
        for (int c : server.commandsFrom(uid)) n += c == cmd::LaunchSlideX;
        return n;
    }
    // A slide counts as shown only when the current board has the expected title, is loaded and
    // has its background image. A title alone could arrive before the picture.
    static bool showsSlide(Person& p, const std::string& title) {
        return waitUntil([&] {
            const auto& b = p.board().boards().board();
            return b.Title == title && b.BoardLoaded && b.FHasBgImage;
        });
    }

    // Declared before `server`, so the server is destroyed and stopped before its library
    // directory is removed.
    QTemporaryDir store;
    // Holds the source files the teacher's desktop offers for upload.
    QTemporaryDir files;
    ServerProcess server;
    Person teacher;
    Person student;
};

TEST_F(LibraryTogether, APresentationGoesUpAndIsPagedThroughOnBoth) {
    // Three pages, so there are pages to move forward to and back from.
    teacher.desktop->pick = makePdf(files.filePath(QStringLiteral("lesson.pdf")), 3);
    teacher.library().acPresentations();
    teacher.library().acUploadNew(LibraryKind::Presentations);
    // A PDF upload is given up to 30 seconds. An empty box list afterwards shows the teacher got
    // no error message.
    ASSERT_TRUE(waitUntil([&] { return !teacher.library().uploading(); }, std::chrono::seconds(30)));
    ASSERT_TRUE(waitUntil([&] { return teacher.library().entries(LibraryKind::Presentations).size() == 1; }));
    EXPECT_TRUE(teacher.shell.ui.boxes.empty());

    student.library().acPresentations();
    // The attendee lists the presentations separately and must see the teacher's upload, with its
    // page count (3) carried in CustomData.
    ASSERT_TRUE(waitUntil([&] { return student.library().entries(LibraryKind::Presentations).size() == 1; }));
    const TFileInfo1& listed = student.library().entries(LibraryKind::Presentations)[0].info;
    EXPECT_EQ(listed.FileName, "lesson.pdf");
    EXPECT_EQ(listed.CustomData, 3);
    // Screenshot of the attendee's list for inspection only; nothing is asserted on it.
    student.library().window(LibraryKind::Presentations)->grab().save(
        QDir::temp().filePath(QStringLiteral("veltrin-library-window.png")));

    // Launching entry 0 must bring page 1 to both users, not just the one who launched.
    teacher.library().acLaunchResource(LibraryKind::Presentations, 0);
    ASSERT_TRUE(showsSlide(teacher, "   Page 1 of lesson.pdf"));
    ASSERT_TRUE(showsSlide(student, "   Page 1 of lesson.pdf"));
    const auto& slide1 = student.board().boards().board();
    // 720-point pages at the default upload quality of 800.
    EXPECT_EQ(QSize(slide1.OriginalW, slide1.OriginalH), QSize(800, 600));
    // The board index is copied now, because `slide1` refers to whichever board is current and
    // changes with paging.
    const std::int32_t firstBoard = slide1.Index;

    // Next launches page 2 as a second slide, so the teacher has sent two launches in total.
    teacher.slides().acPresNav_Next();
    ASSERT_TRUE(showsSlide(student, "   Page 2 of lesson.pdf"));
    ASSERT_TRUE(showsSlide(teacher, "   Page 2 of lesson.pdf"));
    EXPECT_EQ(launchesFrom(101), 2);

    // Back to the first page: its board is still there, so the room switches to it.
    teacher.slides().acPresNav_Page(0);
    // Returning to page 0 must make the first board current again on both sides.
    ASSERT_TRUE(waitUntil([&] {
        return student.board().MyBoardIndex() == firstBoard && teacher.board().MyBoardIndex() == firstBoard;
    }));
    ASSERT_TRUE(showsSlide(teacher, "   Page 1 of lesson.pdf"));
    ASSERT_TRUE(showsSlide(student, "   Page 1 of lesson.pdf"));
    // Still two launches: the return re-used the existing board instead of launching page 1 again.
    EXPECT_EQ(launchesFrom(101), 2);
    // The search runs backwards from the newest command to the last LaunchSlideX. It expects a
    // SetActiveBoard among the commands sent after that launch; when none is found, find returns
    // `lastLaunch`.
    const auto fromTeacher = server.commandsFrom(101);
    const auto lastLaunch = std::find(fromTeacher.rbegin(), fromTeacher.rend(), cmd::LaunchSlideX);
    EXPECT_NE(std::find(fromTeacher.rbegin(), lastLaunch, cmd::SetActiveBoard), lastLaunch);

    // Screenshot of the teacher's view for inspection only.
    const QImage shot = teacher.controller->view()->grab().toImage();
    shot.save(QDir::temp().filePath(QStringLiteral("veltrin-library-slide.png")));
}

TEST_F(LibraryTogether, ALaunchedDocumentLandsInBothDownloads) {
    // 200000 non-uniform bytes (byte i is i*13 mod 256, e.g. i=20 gives 4), so a dropped or
    // shifted block would change the comparison.
    QByteArray content(200000, '\0');
    for (int i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 13);
    QFile source(files.filePath(QStringLiteral("worksheet.pdf")));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    source.write(content);
    source.close();
    // The attendee already has a file of that name: it stays as it is.
    QFile mine(QDir(student.downloads.path()).filePath(QStringLiteral("worksheet.pdf")));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write("mine");
    mine.close();

    // The documents list is opened before uploading, as with presentations.
    teacher.desktop->pick = source.fileName();
    teacher.library().acFileLibrary();
    teacher.library().acUploadNew(LibraryKind::Documents);
    ASSERT_TRUE(waitUntil([&] { return teacher.library().entries(LibraryKind::Documents).size() == 1; }));

    student.shell.ui.answer = 0;  // "Yes" to the open request
    teacher.library().acLaunchResource(LibraryKind::Documents, 0);
    // Each side must receive one openFile call. The teacher's happens without a prompt; the
    // student's follows the answered box.
    ASSERT_TRUE(waitUntil([&] { return teacher.desktop->opened.size() == 1 && student.desktop->opened.size() == 1; }));
    ASSERT_FALSE(student.shell.ui.boxes.empty());
    EXPECT_EQ(student.shell.ui.boxes[0].title, QStringLiteral("Document Open Request"));
    EXPECT_EQ(student.shell.ui.boxes[0].text,
              QStringLiteral("Terry Teacher requests you to open the following file worksheet.pdf.\n\nIf you trust "
                             "Terry Teacher please click Yes, otherwise click Cancel."));
    // Both copies must be byte-identical to the source and must land in that person's own
    // downloads folder.
    for (Person* p : {&teacher, &student}) {
        QFile got(p->desktop->opened[0]);
        ASSERT_TRUE(got.open(QIODevice::ReadOnly));
        EXPECT_EQ(got.readAll(), content);
        EXPECT_EQ(QFileInfo(got).absolutePath(), QDir(p->downloads.path()).absolutePath());
    }
    // The name was already taken, so the attendee's copy gets " (1)" before the extension.
    EXPECT_EQ(QFileInfo(student.desktop->opened[0]).fileName(), QStringLiteral("worksheet (1).pdf"));
    QFile again(mine.fileName());
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    EXPECT_EQ(again.readAll(), QByteArray("mine"));
}

TEST_F(LibraryTogether, TheCurrentBoardIsStoredAsAOneSlidePresentation) {
    // The board must be loaded before there is anything to store.
    ASSERT_TRUE(waitUntil([&] { return teacher.board().boards().board().BoardLoaded; }));
    // The board controls' Store button, which does what menu item 14 does.
    QToolButton* store = teacher.board().controls()->storeBoardButton();
    // The button is enabled only once the moderator's controls are.
    ASSERT_TRUE(waitUntil([&] { return store->isEnabled(); })) << "the moderator's board controls are enabled";
    store->click();
    student.library().acPresentations();
    // The upload takes its own connection: the list is asked for again now and then until it shows,
    // each answer given time to arrive before the next request empties the list again.
    QElapsedTimer sinceReload;
    // Drives the periodic reload below: a reload is sent at most every 300 ms.
    sinceReload.start();
    ASSERT_TRUE(waitUntil([&] {
        if (student.library().entries(LibraryKind::Presentations).size() == 1) return true;
        if (sinceReload.elapsed() > 300) {
            student.library().acReload(LibraryKind::Presentations);
            sinceReload.restart();
        }
        return false;
    }));
    const TFileInfo1& stored = student.library().entries(LibraryKind::Presentations)[0].info;
    // A stored board is listed under "Stored Whiteboards" as one page. Its name starts with the
    // 22-character prefix, and the rest of the name is left unchecked.
    EXPECT_EQ(stored.GroupName, "Stored Whiteboards");
    EXPECT_EQ(stored.CustomData, 1);
    EXPECT_EQ(QString::fromStdString(stored.FileName).left(22), QStringLiteral("Whiteboard Snapshot - "));
    // The teacher fetches its own list before launching, since acLaunchResource picks by index
    // from it.
    teacher.library().acPresentations();
    ASSERT_TRUE(waitUntil([&] { return teacher.library().entries(LibraryKind::Presentations).size() == 1; }));
    teacher.library().acLaunchResource(LibraryKind::Presentations, 0);
    // The slide title is built from the stored file name, as with an uploaded PDF.
    ASSERT_TRUE(showsSlide(student, "   Page 1 of " + stored.FileName));
}

TEST_F(LibraryTogether, ClosingTheClassroomMidUploadEndsTheTransfer) {
    // Forty pages keep the upload running long enough to close the classroom while it is still
    // under way.
    teacher.desktop->pick = makePdf(files.filePath(QStringLiteral("long.pdf")), 40);
    teacher.library().acPresentations();
    teacher.library().acUploadNew(LibraryKind::Presentations);
    // Progress above zero shows the transfer has started; exactly one transfer is then running.
    ASSERT_TRUE(waitUntil([&] { return teacher.library().uploadProgress() > 0; }));
    EXPECT_EQ(teacher.library().runningTransfers(), 1u);
    teacher.controller.reset();  // joins the upload thread
    // After the teacher's controller is gone, the attendee is still in the room.
    ASSERT_TRUE(waitUntil([&] { return student.controller->isJoined(); }));
}

}  // namespace
}  // namespace veltrin::testing
