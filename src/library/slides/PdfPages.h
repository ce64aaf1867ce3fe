#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>
#include <memory>

class QPdfDocument;

namespace veltrin {

// The one place the PDF library is used: a document's pages, their size in points and each page
// drawn at a given size on a white ground. Lives on one thread (it is a QObject underneath).
class PdfPages {
public:
    PdfPages();
    PdfPages(const PdfPages&) = delete;
    PdfPages& operator=(const PdfPages&) = delete;
    ~PdfPages();

    // False for a file that is missing, not a PDF, damaged or protected by a password.
    bool open(const QString& path);
    int pageCount() const;
    QSizeF pagePointSize(int page) const;
    // The page scaled to `size` pixels, composited onto white (the library draws onto a
    // transparent page, which a JPEG would show as black). A null image when rendering failed.
    QImage render(int page, QSize size) const;

private:
    std::unique_ptr<QPdfDocument> document_;
};

}  // namespace veltrin
