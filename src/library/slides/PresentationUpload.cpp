/*
 * Converts a PDF into uploaded slides. Each page is sized by slidePixelSize, rendered by PdfPages,
 * written as a JPEG in the work folder, handed to the SlideSink and deleted. A summary file
 * follows only when every slide succeeded. presentationName builds the server folder name from a
 * time offset.
 */
#include "library/slides/PresentationUpload.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <cmath>

#include "library/slides/PdfPages.h"
#include "wire/Log.h"

namespace veltrin {

namespace {

constexpr int kMaxSide = 16384;
constexpr double kMaxPixelBytes = 256.0 * 1024 * 1024;
// A now of 978307260 with uid 7 and room 2 gives "Pres_7_2_60".
constexpr std::time_t kSecondsFrom1970To2001 = 978307200;
constexpr int kSlideDocType = 5;
constexpr int kSummaryDocType = 4;
constexpr int kSlideWriteFailed = 17;

}  // namespace

std::string presentationName(std::int32_t uid, std::int32_t roomIndex, std::time_t now) {
    return "Pres_" + std::to_string(uid) + "_" + std::to_string(roomIndex) + "_" +
           std::to_string(static_cast<long>(now - kSecondsFrom1970To2001));
}

QSize slidePixelSize(QSizeF points, int quality) {
    // Quality 1200 on a 600 by 800 page gives scale 2 and 1200 by 1600; a quality at or under the
    // width keeps the page's points.
    const double scale = quality != 0 && quality > points.width() ? quality / points.width() : 1.0;
    double w = std::trunc(points.width() * scale);
    double h = std::trunc(points.height() * scale);
    // A page's size is the file's claim: keep the picture within what can be held and encoded.
    double fit = std::min({1.0, kMaxSide / w, kMaxSide / h});
    // 4 bytes a pixel; the square root shrinks both sides by the same factor so the area fits.
    if (w * fit * h * fit * 4 > kMaxPixelBytes) fit = std::sqrt(kMaxPixelBytes / (w * h * 4));
    if (fit < 1.0) {
        w = std::floor(w * fit);
        h = std::floor(h * fit);
    }
    return {std::max(1, static_cast<int>(w)), std::max(1, static_cast<int>(h))};
}

int uploadPdfAsSlides(const PresentationJob& job, SlideSink& sink, bool* cancelled) {
    if (cancelled) *cancelled = false;
    auto report = [&](int percent) {
        if (job.progress) job.progress(percent);
    };
    report(0);
    PdfPages pdf;
    if (!pdf.open(job.pdfPath) || pdf.pageCount() < 1) return kInvalidPdf;
    const QSizeF first = pdf.pagePointSize(0);
    // The first page's size later stands in for pages whose size is not positive, so it must be
    // valid itself.
    if (!(first.width() > 0) || !(first.height() > 0)) return kInvalidPdf;

    const int n = pdf.pageCount();
    const QDir folder(job.workFolder);
    int total = 0;
    for (int i = 0; i < n; ++i) {
        QSizeF points = pdf.pagePointSize(i);
        if (!(points.width() > 0) || !(points.height() > 0)) points = first;
        const QImage page = pdf.render(i, slidePixelSize(points, job.quality));
        if (page.isNull()) logLine("Error when rendering PDF page");
        const QString path = folder.filePath(QStringLiteral("Slide_%1.jpg").arg(i + 1));
        QImageWriter writer(path, "jpeg");
        if (!page.isNull() && writer.write(page)) {
            // Failed uploads' codes add up; a slide that cannot be written sets total to 17 in
            // place of the sum so far, and the loop goes on.
            total += sink.upload(path.toStdString(), job.comment, job.group, kSlideDocType, i, false);
            QFile::remove(path);
        } else {
            QFile::remove(path);
            total = kSlideWriteFailed;
        }
        // With 3 pages, progress goes 25, 50, 75, and the summary's upload brings 100.
        report(static_cast<int>((i + 1) * 100.0 / (n + 1)));
        if (job.cancel && job.cancel->load()) {
            if (cancelled) *cancelled = true;
            return 0;
        }
    }
    if (total != 0) return total;
    const QString summary = folder.filePath(QFileInfo(job.pdfPath).fileName());
    QFile file(summary);
    // The summary holds just the 14 bytes "[Presentation]"; NewOnly refuses a name that already
    // exists.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write("[Presentation]") != 14) {
        file.remove();
        return kSlideWriteFailed;
    }
    file.close();
    // The last upload disconnects; its answer alone is returned.
    total = sink.upload(summary.toStdString(), job.comment, job.group, kSummaryDocType, n, true);
    QFile::remove(summary);
    report(100);
    return total;
}

}  // namespace veltrin
