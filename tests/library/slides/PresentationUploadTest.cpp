/*
 * Tests uploadPdfAsSlides, which turns each PDF page into a JPEG slide, sends it through a
 * SlideSink, and then sends a summary file. RecordingSink stands in for the server: it reads back
 * each file it is handed and answers with a scripted result. makePdf draws test documents with
 * Qt's PDF writer. The fixture builds a PresentationJob that points at temporary folders and
 * records the progress callbacks, so tests can check what was sent, in which order and with which
 * codes, and that the work folder is emptied afterwards. One test compares slides against pdftoppm
 * and another uses qpdf, so both programs must be on the path.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <vector>

#include "library/slides/PresentationUpload.h"

namespace veltrin {
namespace {

// One upload as the sink saw it: the file name without its folder, its full content, and every
// argument passed to upload.
struct SentFile {
    std::string name;
    QByteArray bytes;
    std::string comment;
    std::string group;
    int docType;
    std::int32_t custom;
    bool disconnect;
};

// Keeps what would have gone to the server, and answers each upload from a script.
class RecordingSink : public SlideSink {
public:
    std::vector<SentFile> sent;
    // The default answer is 0 for every file; tests replace it to fail or to cancel on chosen
    // uploads.
    std::function<int(const SentFile&)> result = [](const SentFile&) { return 0; };

    int upload(const std::string& path, const std::string& comment, const std::string& group, int docType,
               std::int32_t custom, bool disconnectOnEnd) override {
        // The file is read during the call, because the work folder is expected to be empty once
        // uploadPdfAsSlides returns.
        QFile f(QString::fromStdString(path));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path;
        sent.push_back({QFileInfo(f).fileName().toStdString(), f.readAll(), comment, group, docType, custom,
                        disconnectOnEnd});
        // The script sees the entry just recorded, so it can pick out an upload by custom and
        // docType.
        return result(sent.back());
    }
};

// A PDF of `pages` pages of the given size in points, each with a coloured block and its number,
// leaving the corners blank.
QString makePdf(const QString& path, int pages, QSizeF points) {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(points, QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // At 72 dpi one painter unit is one point, so the rectangles below are in the page's own
    // points.
    writer.setResolution(72);
    QPainter p(&writer);
    for (int i = 0; i < pages; ++i) {
        if (i > 0) writer.newPage();
        // The block covers the middle 60%, so a 720×540 page keeps a blank margin of 144 points at
        // left and right and 108 at top and bottom; the corner checks rely on that.
        const QRectF area(points.width() * 0.2, points.height() * 0.2, points.width() * 0.6, points.height() * 0.6);
        // The hue steps by 100 degrees per page (0, 100, 200), so neighbouring pages differ in
        // colour.
        p.fillRect(area, QColor::fromHsv(i * 100 % 360, 200, 200));
        p.setPen(Qt::black);
        QFont font;
        font.setPixelSize(static_cast<int>(points.height() / 8));
        p.setFont(font);
        p.drawText(area, Qt::AlignCenter, QStringLiteral("Page %1").arg(i + 1));
    }
    p.end();
    return path;
}

class PresentationUploadTest : public ::testing::Test {
protected:
    // With quality 0 a 720×540 page gives a 720×540 slide, as the first test checks. The comment
    // and group are arbitrary values that are checked verbatim on every upload.
    PresentationJob job(const QString& pdf, int quality = 0) {
        PresentationJob j;
        j.pdfPath = pdf;
        j.workFolder = work.path();
        j.comment = "Pres_7_1001_5";
        j.group = "maths";
        j.quality = quality;
        // Every progress value is appended, so tests can compare the whole sequence.
        j.progress = [this](int p) { progress.push_back(p); };
        return j;
    }
    QString file(const QString& name) const { return files.filePath(name); }

    QTemporaryDir files;
    QTemporaryDir work;
    RecordingSink sink;
    std::vector<int> progress;
};

TEST_F(PresentationUploadTest, ThreePagesBecomeThreeSlidesAndASummary) {
    const QString pdf = makePdf(file("lesson.pdf"), 3, {720, 540});
    EXPECT_EQ(uploadPdfAsSlides(job(pdf), sink), 0);
    ASSERT_EQ(sink.sent.size(), 4u);
    for (int i = 0; i < 3; ++i) {
        const SentFile& s = sink.sent[static_cast<std::size_t>(i)];
        EXPECT_EQ(s.name, "Slide_" + std::to_string(i + 1) + ".jpg");
        EXPECT_EQ(s.docType, 5);
        // custom carries the zero-based page index.
        EXPECT_EQ(s.custom, i);
        EXPECT_FALSE(s.disconnect);
        EXPECT_EQ(s.comment, "Pres_7_1001_5");
        EXPECT_EQ(s.group, "maths");
        const QImage slide = QImage::fromData(s.bytes, "JPEG");
        EXPECT_EQ(slide.size(), QSize(720, 540));
        // Rendered onto white, not onto the library's transparent (black in a JPEG) page.
        for (const QPoint corner : {QPoint(2, 2), QPoint(717, 537)}) {
            EXPECT_GT(qGray(slide.pixel(corner)), 245) << "slide " << i + 1;
        }
    }
    // The summary keeps the PDF's own name but holds only a marker text. It has docType 4, custom
    // equal to the page count, and the disconnect flag set, so it is the last upload.
    EXPECT_EQ(sink.sent[3].name, "lesson.pdf");
    EXPECT_EQ(sink.sent[3].bytes, QByteArray("[Presentation]"));
    EXPECT_EQ(sink.sent[3].docType, 4);
    EXPECT_EQ(sink.sent[3].custom, 3);
    EXPECT_TRUE(sink.sent[3].disconnect);
    // Five values: a start at 0, then four equal steps of 25 up to 100.
    EXPECT_EQ(progress, (std::vector<int>{0, 25, 50, 75, 100}));
    // Slides are written into the work folder and must all be removed once sent.
    EXPECT_TRUE(QDir(work.path()).isEmpty());
}

TEST_F(PresentationUploadTest, QualityWidensNarrowPagesOnly) {
    EXPECT_EQ(uploadPdfAsSlides(job(makePdf(file("a.pdf"), 1, {720, 540}), 1024), sink), 0);
    // Quality 1024 widens a 720-point page to 1024 pixels and keeps the aspect: 540 × 1024 / 720 =
    // 768.
    EXPECT_EQ(QImage::fromData(sink.sent.at(0).bytes, "JPEG").size(), QSize(1024, 768));
    sink.sent.clear();
    EXPECT_EQ(uploadPdfAsSlides(job(makePdf(file("b.pdf"), 1, {1200, 900}), 1024), sink), 0);
    // A page already wider than the quality value stays at its own size, 1200×900.
    EXPECT_EQ(QImage::fromData(sink.sent.at(0).bytes, "JPEG").size(), QSize(1200, 900));

    // Page sizes are the file's claim; the picture stays within bounds whatever they say.
    for (const QSizeF huge : {QSizeF(200000, 1000), QSizeF(14000, 14000), QSizeF(3000, 3000)}) {
        // 14000×14000 at 4 bytes a pixel would be 784,000,000 bytes, above the 268,435,456 of 256
        // MiB, so such a page must come back shrunk.
        const QSize s = slidePixelSize(huge, 0);
        EXPECT_LE(s.width(), 16384);
        EXPECT_LE(s.height(), 16384);
        EXPECT_LE(double(s.width()) * s.height() * 4, 256.0 * 1024 * 1024);
        EXPECT_GT(s.width(), 0);
    }
    // 3000×3000 at 4 bytes is 36,000,000 bytes, within both bounds, so it comes back unchanged.
    EXPECT_EQ(slidePixelSize({3000, 3000}, 0), QSize(3000, 3000));
}

TEST_F(PresentationUploadTest, SlidesMatchAnIndependentRenderer) {
    const QString pdf = makePdf(file("lesson.pdf"), 2, {720, 540});
    // Quality 800 makes the slides 800×600, which the reference renderer is then told to match
    // exactly.
    ASSERT_EQ(uploadPdfAsSlides(job(pdf, 800), sink), 0);
    for (int page = 1; page <= 2; ++page) {
        const QImage ours = QImage::fromData(sink.sent.at(static_cast<std::size_t>(page - 1)).bytes, "JPEG")
                                .convertToFormat(QImage::Format_RGB32);
        const QString prefix = files.filePath(QStringLiteral("ref%1").arg(page));
        // pdftoppm renders only this page, into a single file named prefix plus .png, scaled to
        // our slide's exact pixel size.
        const int rc = QProcess::execute(
            QStringLiteral("pdftoppm"),
            {QStringLiteral("-png"), QStringLiteral("-singlefile"), QStringLiteral("-f"), QString::number(page),
             QStringLiteral("-l"), QString::number(page), QStringLiteral("-scale-to-x"),
             QString::number(ours.width()), QStringLiteral("-scale-to-y"), QString::number(ours.height()), pdf,
             prefix});
        ASSERT_EQ(rc, 0);
        const QImage ref = QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(ref.size(), ours.size());
        // Both draw the same shapes; what differs is anti-aliasing of edges and glyphs and the JPEG's
        // own loss. A mean difference of a few levels allows for those, while a blank, shifted,
        // black-grounded or wrongly scaled page differs by tens of levels.
        double sum = 0;
        for (int y = 0; y < ours.height(); ++y) {
            for (int x = 0; x < ours.width(); ++x) {
                const QRgb a = ours.pixel(x, y), b = ref.pixel(x, y);
                sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            }
        }
        // Mean absolute difference per colour channel over all pixels, on the 0–255 scale.
        const double mean = sum / (3.0 * ours.width() * ours.height());
        EXPECT_LT(mean, 4.0) << "page " << page;
        // Records the measured mean in the test report, so the margin under 4 can be watched.
        RecordProperty("meanDifferencePage" + std::to_string(page), std::to_string(mean));
    }
}

TEST_F(PresentationUploadTest, UnreadableFilesAreRefusedBeforeAnyUpload) {
    QImage png(20, 20, QImage::Format_RGB32);
    png.fill(Qt::red);
    // A PNG saved under a .pdf name, so the extension alone must not be enough.
    png.save(file("picture.pdf"), "PNG");
    // A zero-byte file.
    QFile(file("empty.pdf")).open(QIODevice::WriteOnly);
    // A document whose page tree is empty.
    QFile zero(file("zero.pdf"));
    zero.open(QIODevice::WriteOnly);
    zero.write("%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n2 0 obj<</Type/Pages/Kids[]/Count 0>>endobj\n"
               "trailer<</Root 1 0 R>>\n%%EOF\n");
    zero.close();
    const QString good = makePdf(file("good.pdf"), 3, {720, 540});
    QFile::copy(good, file("cut.pdf"));
    QFile cut(file("cut.pdf"));
    // Keeping only the first third drops the end of the file, where a PDF keeps its trailer.
    cut.resize(cut.size() / 3);
    // qpdf writes an encrypted copy of the good file that needs the user password to open.
    ASSERT_EQ(QProcess::execute(QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), QStringLiteral("user"),
                                                        QStringLiteral("owner"), QStringLiteral("256"),
                                                        QStringLiteral("--"), good, file("locked.pdf")}),
              0);
    // missing.pdf is never created, so it covers a path that does not exist.
    for (const char* name : {"picture.pdf", "empty.pdf", "zero.pdf", "cut.pdf", "locked.pdf", "missing.pdf"}) {
        EXPECT_EQ(uploadPdfAsSlides(job(file(QString::fromLatin1(name))), sink), kInvalidPdf) << name;
    }
    // All six are refused before anything is sent.
    EXPECT_TRUE(sink.sent.empty());
}

TEST_F(PresentationUploadTest, AFailedSlideStillSendsTheRestButNoSummary) {
    // Only the upload of the second slide fails, answering 5.
    sink.result = [](const SentFile& s) { return s.custom == 1 && s.docType == 5 ? 5 : 0; };
    // The failure code is returned and the third slide is still sent, but no summary follows, so
    // there are three uploads in all.
    EXPECT_EQ(uploadPdfAsSlides(job(makePdf(file("lesson.pdf"), 3, {720, 540})), sink), 5);
    ASSERT_EQ(sink.sent.size(), 3u);
    EXPECT_EQ(sink.sent[2].name, "Slide_3.jpg");
    EXPECT_TRUE(QDir(work.path()).isEmpty());
}

TEST_F(PresentationUploadTest, CancelStopsAfterTheCurrentPage) {
    std::atomic<bool> cancel{false};
    PresentationJob j = job(makePdf(file("lesson.pdf"), 3, {720, 540}));
    j.cancel = &cancel;
    // The first upload sets cancel, so no later page is sent.
    sink.result = [&](const SentFile&) {
        cancel = true;
        return 0;
    };
    bool cancelled = false;
    // A cancelled run still returns 0; the flag is how the caller tells it apart.
    EXPECT_EQ(uploadPdfAsSlides(j, sink, &cancelled), 0);
    EXPECT_TRUE(cancelled);
    // Only the first slide went out, and no summary.
    EXPECT_EQ(sink.sent.size(), 1u);
    EXPECT_TRUE(QDir(work.path()).isEmpty());
}

TEST(PresentationName, CountsSecondsFrom2001) {
    // The name joins the two numbers with the seconds counted from the test's base time, so the
    // base plus 5 ends in _5.
    EXPECT_EQ(presentationName(7, 1001, 978307200 + 5), "Pres_7_1001_5");
}

}  // namespace
}  // namespace veltrin
