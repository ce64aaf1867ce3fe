// PDF to slides at quality 800 beside pdftoppm at the same width, in one run, on the manuals the
// test packages install (or the PDFs given as arguments). Prints per document the median wall time
// of three runs of each, their ratio, and our resident set after the first pages and at its
// largest (flat in the page count when one page is in memory at a time) beside pdftoppm's peak.
//
//   build/bench/veltrin_bench_slides [file.pdf ...]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/BenchRss.h"
#include "library/slides/PresentationUpload.h"

using namespace veltrin;
using Clock = std::chrono::steady_clock;

namespace {

class DiscardingSink final : public SlideSink {
public:
    int upload(const std::string&, const std::string&, const std::string&, int, std::int32_t custom, bool) override {
        const long rss = bench::currentRssKiB();
        if (custom == 4) rssAfterFewPages = rss;
        peakRss = std::max(peakRss, rss);
        ++pages;
        return 0;
    }
    long rssAfterFewPages = 0;
    long peakRss = 0;
    int pages = 0;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// pdftoppm -jpeg -scale-to-x 800 -scale-to-y -1: wall seconds and the child's peak RSS in KiB.
std::pair<double, long> runPdftoppm(const QString& pdf, const QString& outDir) {
    const auto start = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        const QByteArray in = pdf.toLocal8Bit();
        const QByteArray out = QDir(outDir).filePath(QStringLiteral("p")).toLocal8Bit();
        execlp("pdftoppm", "pdftoppm", "-jpeg", "-scale-to-x", "800", "-scale-to-y", "-1", in.constData(),
               out.constData(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    return {std::chrono::duration<double>(Clock::now() - start).count(), usage.ru_maxrss};
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir scratch;
    QStringList pdfs;
    for (int i = 1; i < argc; ++i) pdfs << QString::fromLocal8Bit(argv[i]);
    if (pdfs.isEmpty()) {
        const QString manual = scratch.filePath(QStringLiteral("speex-manual.pdf"));
        const QByteArray cmd = "gunzip -c /usr/share/doc/speex/manual.pdf.gz > " + manual.toLocal8Bit();
        if (std::system(cmd.constData()) == 0) pdfs << manual;
        pdfs << QStringLiteral("/usr/share/doc/python-reportlab-doc/reportlab-userguide.pdf");
    }
    std::printf("%-28s %6s %10s %10s %7s %12s %12s %12s\n", "document", "pages", "ours s", "pdftoppm s", "ratio",
                "rss@5 MiB", "rss max MiB", "ppm max MiB");
    for (const QString& pdf : pdfs) {
        std::vector<double> ours, theirs;
        long rssFew = 0, rssMax = 0, ppmMax = 0;
        int pages = 0;
        for (int run = 0; run < 3; ++run) {
            QTemporaryDir work(scratch.filePath(QStringLiteral("w-XXXXXX")));
            PresentationJob job;
            job.pdfPath = pdf;
            job.workFolder = work.path();
            job.quality = 800;
            DiscardingSink sink;
            const auto start = Clock::now();
            const int result = uploadPdfAsSlides(job, sink);
            ours.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            if (result != 0) std::fprintf(stderr, "conversion of %s answered %d\n", qPrintable(pdf), result);
            rssFew = sink.rssAfterFewPages;
            rssMax = std::max(rssMax, sink.peakRss);
            pages = sink.pages - 1;

            QTemporaryDir out(scratch.filePath(QStringLiteral("p-XXXXXX")));
            const auto [seconds, rss] = runPdftoppm(pdf, out.path());
            theirs.push_back(seconds);
            ppmMax = std::max(ppmMax, rss);
        }
        const double a = median(ours), b = median(theirs);
        std::printf("%-28s %6d %10.2f %10.2f %7.2f %12.1f %12.1f %12.1f\n",
                    qPrintable(QFileInfo(pdf).fileName().left(28)), pages, a, b, a / b, rssFew / 1024.0,
                    rssMax / 1024.0, ppmMax / 1024.0);
    }
    return 0;
}
