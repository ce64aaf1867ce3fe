#pragma once

#include <QSize>
#include <QSizeF>
#include <QString>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace veltrin {

// Result of a conversion whose file is no PDF the library can read (or has no pages).
inline constexpr int kInvalidPdf = -100;

// Where the slides of one upload go. The real one is a FileUploader kept connected between slides;
// answers the upload's result code.
class SlideSink {
public:
    virtual ~SlideSink() = default;
    virtual int upload(const std::string& path, const std::string& comment, const std::string& group, int docType,
                       std::int32_t custom, bool disconnectOnEnd) = 0;
};

// "Pres_<uid>_<room>_<seconds since 1 January 2001 UTC>": the presentation's folder on the server.
std::string presentationName(std::int32_t uid, std::int32_t roomIndex, std::time_t now);

// The picture size of a page of `points` at quality Q: Q / width when Q is set and wider than
// the page, else the page's own size in points; then shrunk to fit 16384 pixels a side and
// 256 MiB of pixels.
QSize slidePixelSize(QSizeF points, int quality);

struct PresentationJob {
    QString pdfPath;
    QString workFolder;    // a private folder of this upload; slides and summary are made here
    std::string comment;   // the presentation name
    std::string group;     // the tag
    int quality = 0;       // SlideUploadQuality
    std::function<void(int percent)> progress;  // on the converting thread
    const std::atomic<bool>* cancel = nullptr;  // checked after each page
};

// Turns a PDF into one JPEG slide per page, uploaded as each is made (type 5, custom data = the
// page's index), then the "[Presentation]" summary named like the PDF (type 4, custom data = the
// page count). One page is in memory at a time. Answers 0, kInvalidPdf, 17 when a slide could not
// be written, or the sum of the failed uploads' codes (the summary is then not sent). A cancelled
// job stops after its current page and answers 0 without a summary; `cancelled` says so.
int uploadPdfAsSlides(const PresentationJob& job, SlideSink& sink, bool* cancelled = nullptr);

}  // namespace veltrin
