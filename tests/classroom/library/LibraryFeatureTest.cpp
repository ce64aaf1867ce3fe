/*
 * Exercises the library feature, which lists shared documents, web links and presentations,
 * together with the slide navigation and presentation bar built on it. A fixture ties a fake
 * shell, a feature context whose connection writes into a CommandBuffer, a board list and a
 * recording desktop to one PresentationSlides and one LibraryFeature. Tests call the feature's
 * actions, feed it server lists through its Safe_ entry points, and then decode the buffered bytes
 * into header-and-payload frames to check command ids and payloads. Toasts, message boxes, file
 * picks and opened paths are recorded by the fakes for the same checks.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <map>

#include "classroom/library/LibraryDesktop.h"
#include "classroom/library/LibraryFeature.h"
#include "classroom/library/LibraryWindow.h"
#include "classroom/library/PresentationBar.h"
#include "classroom/library/PresentationSlides.h"
#include "core/Resources.h"
#include "session/OutgoingCommands.h"
#include "tests/classroom/FakeShell.h"
#include "whiteboard/boards/BoardList.h"
#include "wire/CommandIds.h"
#include "wire/TCommand.h"
#include "wire/VCTools.h"
#include <QToolButton>

namespace veltrin {
namespace {

using testing::FakeShell;
using testing::FeatureContext;

struct SentFrame {
    TCommand header;
    Bytes payload;
};

// Splits the buffered bytes into frames by decoding a TCommand header and then taking DataSize
// payload bytes. A tail shorter than one header ends the loop and is ignored.
std::vector<SentFrame> framesOf(const Bytes& data) {
    std::vector<SentFrame> out;
    std::size_t at = 0;
    while (at + TCommand::kSize <= data.size()) {
        SentFrame f{TCommand::decode(&data[at]), {}};
        at += TCommand::kSize;
        f.payload.assign(data.begin() + static_cast<std::ptrdiff_t>(at),
                         data.begin() + static_cast<std::ptrdiff_t>(at + f.header.DataSize));
        at += f.header.DataSize;
        out.push_back(std::move(f));
    }
    return out;
}

// Records every desktop request and answers from fields the test sets: pick is the chosen upload
// file, or none for a cancel.
class RecordingDesktop final : public LibraryDesktop {
public:
    std::optional<QString> selectFileToUpload(const QStringList& types) override {
        asked << types.join(QLatin1Char(','));
        return pick;
    }
    QString downloadsFolder() override { return folder; }
    void openFile(const QString& path) override { opened << path; }

    std::optional<QString> pick;
    QString folder;
    QStringList asked;
    QStringList opened;
};

class LibraryFeatureTest : public ::testing::Test {
protected:
    // The client record's uid 101 and room 1001 match the CommandBuffer, and user type 1000 starts
    // every test with full rights.
    LibraryFeatureTest() {
        fc.context.setConnectionSource([this] { return &sent; });
        fc.context.setToastDisplay([this](const std::string& text, double) { toasts.push_back(text); });
        fc.context.clientRecord().UID = 101;
        fc.context.clientRecord().RoomIndex = 1001;
        fc.context.clientRecord().FullName = "Terry Teacher";
        setRole(1000);
    }
    // User type 0 also takes away whiteboard access, which is what blocks slide navigation for
    // attendees.
    void setRole(int userType) {
        fc.context.setOwnUserType(userType);
        fc.participants.setBoardAllowed(userType != 0);
    }
    // Returns the frames sent so far and empties the buffer, so each check sees only what the last
    // actions sent.
    std::vector<SentFrame> take() {
        auto frames = framesOf(sent.data());
        sent.take();
        return frames;
    }
    // The slide count travels in CustomData and the slide folder in Comment1.
    static TFileInfo1 presentation(std::int32_t id, const std::string& name, std::int32_t slides,
                                   const std::string& folder) {
        TFileInfo1 p;
        p.ID = id;
        p.FileName = name;
        p.CustomData = slides;
        p.Comment1 = folder;
        p.FileType = ".pdf";
        p.UploadUser = "Terry Teacher";
        return p;
    }

    FakeShell shell;
    FeatureContext fc{shell};
    CommandBuffer sent{101, 1001};
    std::vector<std::string> toasts;
    wb::BoardList boards;
    RecordingDesktop desktop;
    PresentationSlides slides{fc.context, [this] { return &boards; }};
    LibraryFeature library{fc.context, desktop, slides, nullptr};
};

TEST_F(LibraryFeatureTest, SlideLaunchClampsNamesAndReusesBoards) {
    const auto p = PresentationSlides::fromEntry(presentation(17, "Intro", 12, "pres_17"));
    // A page name for slide 3 of "Intro" is always 18 characters, and slide paths use a backslash
    // separator and a one-based slide number.
    EXPECT_EQ(PresentationSlides::pageName(3, "Intro").size(), 18u);
    EXPECT_EQ(PresentationSlides::slidePath("pres_17", 3), "pres_17\\Slide_3.jpg");

    int marksCleared = 0;
    slides.setMarksClearer([&] { ++marksCleared; });
    // Launching a slide sends exactly one LaunchSlideX frame with a 57-byte payload and clears the
    // content-done marks once.
    slides.LaunchSlide(p, 3);
    EXPECT_EQ(marksCleared, 1) << "a launched slide starts a new round of content-done marks";
    auto frames = take();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].header.CommandID, cmd::LaunchSlideX);
    EXPECT_EQ(frames[0].header.DataSize, 57u);

    // Slide 0 is below the range: the current slide becomes 1, the selected page 0 (zero-based)
    // and a "First Slide" toast appears.
    slides.LaunchSlide(p, 0);
    EXPECT_EQ(toasts.back(), "First Slide");
    EXPECT_EQ(slides.CurrentSlideNo(), 1);
    EXPECT_EQ(slides.selectedPage(), 0);
    EXPECT_EQ(slides.pageEntries().size(), 12);
    EXPECT_EQ(slides.label(), QStringLiteral(" of 12 of file Intro"));
    take();

    // At slide 12 of 12, Next shows "Last Slide" and stays at 12, yet two frames were sent in all,
    // the second again a LaunchSlideX.
    slides.LaunchSlide(p, 12);
    slides.acPresNav_Next();
    EXPECT_EQ(toasts.back(), "Last Slide");
    EXPECT_EQ(slides.CurrentSlideNo(), 12);
    frames = take();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[1].header.CommandID, cmd::LaunchSlideX);

    // A board made from slide 12 is in the list: the room is switched to it, nothing is created.
    boards.add(PresentationSlides::pageName(12, "Intro"), 5);
    // Page 11 is zero-based, so it targets slide 12, whose board exists with id 5; only
    // SetActiveBoard is sent, carrying 5 as its first int.
    slides.acPresNav_Page(11);
    frames = take();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].header.CommandID, cmd::SetActiveBoard);
    MemoryInputStream in{std::span<const std::uint8_t>(frames[0].payload)};
    EXPECT_EQ(VCTools::readInt(in), 5);

    // Attendees without the whiteboard do not navigate.
    setRole(0);
    // With no whiteboard access nothing is sent and the bar stays hidden.
    slides.acPresNav_Previous();
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(slides.barVisible());
}

TEST_F(LibraryFeatureTest, TheBarShowsTheSlideAndNavigates) {
    // The bar follows the slides object: hidden until a presentation is shown and launched, then
    // filled with one page entry per slide.
    PresentationBar bar(slides);
    EXPECT_TRUE(bar.isHidden());
    slides.ShowPresentatoinBar(PresentationSlides::fromEntry(presentation(17, "lesson.pdf", 3, "Pres_1")));
    slides.LaunchSlide(PresentationSlides::fromEntry(presentation(17, "lesson.pdf", 3, "Pres_1")), 0);
    EXPECT_FALSE(bar.isHidden());
    EXPECT_EQ(bar.pageSelector()->count(), 3);
    EXPECT_EQ(bar.pageSelector()->currentText(), QStringLiteral("Page 1"));
    EXPECT_EQ(bar.label()->text(), QStringLiteral(" of 3 of file lesson.pdf"));
    take();
    // A click on the bar's next button moves to slide 2, updates the page selector and sends one
    // frame.
    QTest::mouseClick(bar.next(), Qt::LeftButton);
    EXPECT_EQ(slides.CurrentSlideNo(), 2);
    EXPECT_EQ(bar.pageSelector()->currentText(), QStringLiteral("Page 2"));
    ASSERT_EQ(take().size(), 1u);
}

TEST_F(LibraryFeatureTest, ListsFillOpenedWindowsOnly) {
    std::vector<TFileInfo> docs(2);
    docs[0].FileName = "a.pdf";
    docs[0].FileType = ".PDF";
    docs[0].FileSize = 4096;
    docs[0].UploadUser = "Terry Teacher";
    docs[1].FileName = "b.bin";
    // Lists that arrive before their window was opened are dropped, so only opened windows are
    // filled.
    library.Safe_LoadSharedDocs(docs);
    EXPECT_TRUE(library.entries(LibraryKind::Documents).empty());  // never opened

    // Opening the documents window asks the server for the list with one LoadSharedDocs frame.
    library.acFileLibrary();
    auto frames = take();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].header.CommandID, cmd::LoadSharedDocs);
    library.Safe_LoadSharedDocs(docs);
    LibraryWindow* w = library.window(LibraryKind::Documents);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->table()->rowCount(), 2);
    // 4096 bytes show as "4 KB" under the name, and the teacher role keeps the delete column
    // visible.
    EXPECT_EQ(w->table()->item(0, LibraryWindow::NameColumn)->text(),
              QStringLiteral("a.pdf\nUploaded by Terry Teacher, Size: 4 KB"));
    EXPECT_FALSE(w->table()->isColumnHidden(LibraryWindow::DeleteColumn));
    // Icon lookup ignores the extension's case, and web types only get their own icon when the
    // second argument is true.
    EXPECT_EQ(libraryIconName(".PDF", true), QStringLiteral("fi_pdf.png"));
    EXPECT_EQ(libraryIconName(".html", true), QStringLiteral("fi_www.png"));
    EXPECT_EQ(libraryIconName(".html", false), QStringLiteral("fi_any.png"));
    EXPECT_EQ(libraryIconName(".pptx", false), QStringLiteral("fi_ppt.png"));

    // Presentations: the view switches to the whiteboard and the list is asked for with no tag.
    library.acPresentations();
    frames = take();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].header.CommandID, cmd::SetCurrentView);
    EXPECT_EQ(frames[1].header.CommandID, cmd::LoadPresentations);
    LibraryWindow* pw = library.window(LibraryKind::Presentations);
    EXPECT_EQ(pw->noFilesPanel()->isVisibleTo(pw), true);
    library.Safe_LoadPresentations({presentation(3, "lesson.pdf", 3, "P")});
    EXPECT_EQ(pw->table()->item(0, 0)->text(), QStringLiteral("lesson.pdf\n3 pages, Uploaded by Terry Teacher"));
    pw->tagEdit()->setText(QStringLiteral("week"));
    // Each key in the tag field sends a new list request; its payload starts with an int, then the
    // tag text "weeks".
    QTest::keyClick(pw->tagEdit(), Qt::Key_S);
    frames = take();
    ASSERT_FALSE(frames.empty());
    MemoryInputStream in{std::span<const std::uint8_t>(frames.back().payload)};
    VCTools::readInt(in);
    EXPECT_EQ(VCTools::readStringIntSize(in), "weeks");
}

// Each type's icon is a generated picture of its own, and it is what a row shows.
TEST_F(LibraryFeatureTest, EveryFileTypeIconIsAGeneratedPictureTheRowsShow) {
    // These thirteen types, including an empty one and an upper-case one, map to six distinct icon
    // files, as the map size below checks.
    const std::vector<std::string> types = {".pdf", ".doc", ".docx", ".ppt", ".pptx", ".txt", ".www",
                                            "www",  ".htm", ".html", ".bin", "",      ".PDF"};
    std::vector<TFileInfo> docs;
    std::map<QString, QImage> pictures;
    for (const std::string& type : types) {
        const QString name = libraryIconName(type, true);
        docs.emplace_back().FileName = "file" + type;
        docs.back().FileType = type;
        // An icon already checked is only checked once, but every type still gets a row.
        if (pictures.count(name) != 0) continue;
        const QString path = resourcePath(ResourceFolder::Icons, name);
        ASSERT_FALSE(path.isEmpty()) << name.toStdString() << " missing under " << resourceRoot().toStdString();
        QImageReader reader(path);
        EXPECT_EQ(reader.format(), "png") << name.toStdString();
        const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
        // Each icon must be a 32 by 32 PNG with a transparent corner and must differ from every
        // icon checked before it.
        ASSERT_EQ(image.size(), QSize(32, 32)) << name.toStdString();
        // Drawn on a transparent ground, not a filled square.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << name.toStdString();
        for (const auto& [other, picture] : pictures) EXPECT_NE(picture, image) << name.toStdString() << " looks like " << other.toStdString();
        pictures[name] = image;
    }
    EXPECT_EQ(pictures.size(), 6u);

    library.acFileLibrary();
    library.Safe_LoadSharedDocs(docs);
    LibraryWindow* w = library.window(LibraryKind::Documents);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->table()->rowCount(), static_cast<int>(types.size()));
    // Every row's icon, drawn at 32 by 32, must equal the file's picture, so the rows use the
    // generated icons.
    for (int row = 0; row < w->table()->rowCount(); ++row) {
        const QString name = libraryIconName(types[static_cast<std::size_t>(row)], true);
        const QImage shown = w->table()->item(row, LibraryWindow::NameColumn)->icon().pixmap(QSize(32, 32)).toImage();
        EXPECT_EQ(shown.convertToFormat(QImage::Format_ARGB32), pictures[name]) << types[static_cast<std::size_t>(row)];
    }
    // For a look by eye: VELTRIN_TEST_SHOTS names a folder for a picture of the list.
    if (const QString shots = qEnvironmentVariable("VELTRIN_TEST_SHOTS"); !shots.isEmpty()) {
        // The height gives 44 pixels per row plus 90, so the whole list fits in the picture.
        w->resize(560, 44 * static_cast<int>(types.size()) + 90);
        w->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(shots + QStringLiteral("/library-icons.png")));
    }
}

TEST_F(LibraryFeatureTest, ALongListStaysWhole) {
    library.acFileLibrary();
    // Twenty thousand entries must all become rows; none are dropped or paged.
    std::vector<TFileInfo> many(20000);
    for (std::size_t i = 0; i < many.size(); ++i) many[i].FileName = "file" + std::to_string(i) + ".txt";
    library.Safe_LoadSharedDocs(many);
    EXPECT_EQ(library.window(LibraryKind::Documents)->table()->rowCount(), 20000);
    // An index equal to the row count is past the end, so no transfer starts.
    library.acLaunchResource(LibraryKind::Documents, 20000);  // one past the end: nothing happens
    EXPECT_EQ(library.runningTransfers(), 0u);
}

TEST_F(LibraryFeatureTest, AttendeesSeeNoDeleteAndDeletionAsksFirst) {
    library.acFileLibrary();
    std::vector<TFileInfo> docs(1);
    docs[0].ID = 9;
    docs[0].FileName = "a.pdf";
    library.Safe_LoadSharedDocs(docs);
    take();
    // The fake shell answers message boxes with the button at index shell.ui.answer.
    shell.ui.answer = 0;  // "No"
    library.acDeleteResource(LibraryKind::Documents, 0);
    ASSERT_EQ(shell.ui.boxes.size(), 1u);
    EXPECT_EQ(shell.ui.boxes[0].title, QStringLiteral("Delete This Resource?"));
    EXPECT_EQ(shell.ui.boxes[0].buttons, (QStringList{QStringLiteral("No"), QStringLiteral("Yes, Delete")}));
    // Choosing "No" sends nothing.
    EXPECT_TRUE(take().empty());
    shell.ui.answer = 1;
    // Choosing "Yes, Delete" sends the delete and then a fresh LoadSharedDocs request so the list
    // reloads.
    library.acDeleteResource(LibraryKind::Documents, 0);
    auto frames = take();
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].header.CommandID, cmd::DeleteResourceType0);
    EXPECT_EQ(frames[1].header.CommandID, cmd::LoadSharedDocs);

    // As an attendee the delete column is hidden, deleting asks nothing (the box count stays 2)
    // and an index past the list sends nothing.
    setRole(0);
    library.Safe_LoadSharedDocs(docs);
    EXPECT_TRUE(library.window(LibraryKind::Documents)->table()->isColumnHidden(LibraryWindow::DeleteColumn));
    library.acDeleteResource(LibraryKind::Documents, 0);
    EXPECT_EQ(shell.ui.boxes.size(), 2u);
    library.acDeleteResource(LibraryKind::Documents, 7);  // past the list
    EXPECT_TRUE(take().empty());
}

TEST_F(LibraryFeatureTest, LaunchingEachKind) {
    std::vector<QString> navigated;
    // The browser's address is blank, and navigation is recorded instead of performed.
    library.setBrowser([] { return QStringLiteral("  "); }, [&](const QString& url) { navigated.push_back(url); });
    library.acWebViewLibrary();
    TFileInfo bare, secure;
    bare.FileName = "example.org/lesson";
    secure.FileName = "see https://example.org";
    library.Safe_LoadInternetLinks({bare, secure});
    library.acLaunchResource(LibraryKind::WebLinks, 0);
    library.acLaunchResource(LibraryKind::WebLinks, 1);
    EXPECT_EQ(navigated, (std::vector<QString>{QStringLiteral("http://example.org/lesson"),
                                                QStringLiteral("see https://example.org")}));
    take();
    // Adding a web link takes the browser's address; a blank one shows a toast and sends nothing.
    library.acUploadNew(LibraryKind::WebLinks);
    EXPECT_EQ(toasts.back(), "No URL available in the address bar.");
    EXPECT_TRUE(take().empty());

    library.acPresentations();
    library.Safe_LoadPresentations({presentation(3, "lesson.pdf", 3, "Pres_1")});
    take();
    // Launching a presentation row starts it at slide 1 with one LaunchSlideX frame and hides the
    // library window.
    library.acLaunchResource(LibraryKind::Presentations, 0);
    EXPECT_EQ(slides.CurrentPresentationId(), 3);
    EXPECT_EQ(slides.CurrentSlideNo(), 1);
    const auto frames = take();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].header.CommandID, cmd::LaunchSlideX);
    EXPECT_TRUE(library.window(LibraryKind::Presentations)->isHidden());
}

TEST_F(LibraryFeatureTest, UploadsRefuseNonAsciiNamesAndOpenRequestsNeedAKnownSender) {
    // A picked file whose name has a non-ASCII letter is refused with a message box before any
    // transfer begins.
    desktop.pick = QStringLiteral("/tmp/Le\u00e7on.pdf");
    library.acUploadNew(LibraryKind::Documents);
    ASSERT_EQ(shell.ui.boxes.size(), 1u);
    EXPECT_EQ(shell.ui.boxes[0].title, QStringLiteral("Unsupported Name of File"));
    EXPECT_EQ(library.runningTransfers(), 0u);

    // An open request from uid 555, which no participant has, is dropped without asking the user.
    library.Safe_DisplayDocOpenRequest("a.pdf", 555, "");  // nobody of that uid
    EXPECT_EQ(shell.ui.boxes.size(), 1u);
}

}  // namespace
}  // namespace veltrin
