/*
 * Exports stored boards to PDF and checks the result with the poppler tools pdfinfo and pdftoppm,
 * run as separate processes; the tests are skipped when the tools are not on the path. Boards are
 * stored through BoardFiles in a temporary directory and exported from the listed files. pdfinfo's
 * text is matched for page count, size, title and creator. Rasterized pages are compared with
 * BoardPdfExport::renderPage of each board read back from its file.
 */
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "BoardTestSupport.h"
#include "whiteboard/boards/BoardFiles.h"
#include "whiteboard/boards/BoardPdfExport.h"

namespace veltrin::wb::test {
namespace {

// Gives an empty string when the tool does not finish within 30 seconds or exits non-zero, so the
// regex checks that follow fail instead of hanging; only standard output is kept.
QString runTool(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Mean absolute difference per channel, 0-255.
double meanDifference(const QImage& a, const QImage& b) {
    // Both images are converted to RGB32 so pixel() yields comparable values whatever format each
    // came in; the loops walk only the size of a, so b must be at least as large.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    // Divides by three channels times the pixel count: identical images give 0, and a black page
    // against a white one gives 255.
    return sum / (3.0 * x.width() * x.height());
}

TEST(BoardPdfExportTest, TwoBoardsBecomeTwoPagesThatLookLikeTheBoards) {
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
    if (pdfinfo.isEmpty() || pdftoppm.isEmpty()) GTEST_SKIP() << "poppler-utils are not installed";

    QTemporaryDir dir;
    const BoardFiles files(dir.path());
    BoardState first;
    first.Index = 1;
    first.BoardLoaded = true;
    PaintObjectList firstObjects(1);
    firstObjects.append(std::make_shared<TPaintObject>(rectangle(1, 1, 100)));
    firstObjects.append(std::make_shared<TPaintObject>(stroke(1, 2)));
    BoardState second;
    second.Index = 2;
    second.BoardLoaded = true;
    // The second board is 800 x 600 with a background picture, yet every page of the set is
    // expected at 1024 x 768; pdfinfo reports the first page only, so the rasterized sizes below
    // cover the second.
    second.OriginalW = 800;
    second.OriginalH = 600;
    second.FHasBgImage = true;
    second.ImageType = 2;
    second.setBackground(quarterImage(800, 600));
    PaintObjectList secondObjects(2);
    ASSERT_TRUE(files.store(first, firstObjects));
    ASSERT_TRUE(files.store(second, secondObjects));

    const QString pdf = dir.filePath(QStringLiteral("set.pdf"));
    ASSERT_TRUE(BoardPdfExport::exportBoardFiles(pdf, files.listFiles()));

    const QString info = runTool(pdfinfo, {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+1024 x 768 pts")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Title:\\s+Veltrin Whiteboard Set")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Creator:\\s+Veltrin 8")))) << info.toStdString();

    const QString prefix = dir.filePath(QStringLiteral("page"));
    // At 72 dpi one point becomes one pixel, so a 1024 x 768 pt page rasterizes to 1024 x 768
    // pixels; pdftoppm writes one PNG per page, named from the prefix and the page number.
    runTool(pdftoppm, {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"), pdf, prefix});
    const QImage page1(prefix + QStringLiteral("-1.png"));
    const QImage page2(prefix + QStringLiteral("-2.png"));
    ASSERT_EQ(page1.size(), QSize(1024, 768));
    ASSERT_EQ(page2.size(), QSize(1024, 768));
    BoardState back;
    PaintObjectList backObjects;
    ASSERT_TRUE(BoardFiles::loadFile(files.pathFor(1), back, backObjects));
    // The reference is rendered from the board as read back from its file, so the check covers
    // storing and loading as well as export; a mean under 3 of 255 allows small per-pixel
    // differences.
    EXPECT_LT(meanDifference(page1, BoardPdfExport::renderPage(back, backObjects)), 3.0);
    ASSERT_TRUE(BoardFiles::loadFile(files.pathFor(2), back, backObjects));
    const QImage expected2 = BoardPdfExport::renderPage(back, backObjects);
    EXPECT_LT(meanDifference(page2, expected2), 3.0);
    // The two pages differ, so the comparison tells them apart.
    EXPECT_GT(meanDifference(page1, expected2), 20.0);
}

// One board exported on its own takes a page of the board's own size, as the canvas shows it.
TEST(BoardPdfExportTest, TheCurrentBoardTakesAPageOfItsOwnSize) {
    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdfinfo.isEmpty()) GTEST_SKIP() << "poppler-utils are not installed";
    struct Case {
        int width, height;
        const char* pageSize;
    };
    // Width and height become the page size in points, one to one; 20000 is held to 14400, which
    // is 200 inches at 72 points an inch, and a zero or negative side becomes 1.
    const Case cases[] = {
        {800, 600, "800 x 600 pts"},
        {1600, 1200, "1600 x 1200 pts"},
        {500, 2000, "500 x 2000 pts"},
        {1024, 768, "1024 x 768 pts"},
        // Sizes no reader takes still give a page.
        {20000, 600, "14400 x 600 pts"},
        {0, -5, "1 x 1 pts"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        BoardState board;
        board.BoardLoaded = true;
        board.OriginalW = c.width;
        board.OriginalH = c.height;
        PaintObjectList objects(1);
        objects.append(std::make_shared<TPaintObject>(rectangle(1, 1, 100)));
        // The name carries the size, so each case writes its own file, for example board-0x-5.pdf.
        const QString pdf = dir.filePath(QStringLiteral("board-%1x%2.pdf").arg(c.width).arg(c.height));
        ASSERT_TRUE(BoardPdfExport::exportBoard(pdf, board, objects));
        const QString info = runTool(pdfinfo, {pdf});
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
        EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+") + QLatin1String(c.pageSize))))
            << c.width << "x" << c.height << ": " << info.toStdString();
    }
}

}  // namespace
}  // namespace veltrin::wb::test
