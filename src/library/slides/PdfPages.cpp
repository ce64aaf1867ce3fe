/*
 * Wraps one QPdfDocument: open loads a file, and render draws a page and flattens it onto an
 * opaque white image.
 */
#include "library/slides/PdfPages.h"

#include <QPainter>
#include <QPdfDocument>

namespace veltrin {

PdfPages::PdfPages() : document_(std::make_unique<QPdfDocument>()) {}

PdfPages::~PdfPages() = default;

bool PdfPages::open(const QString& path) {
    // A load without error can still leave the document not Ready; both must hold.
    return document_->load(path) == QPdfDocument::Error::None && document_->status() == QPdfDocument::Status::Ready;
}

int PdfPages::pageCount() const { return document_->pageCount(); }

QSizeF PdfPages::pagePointSize(int page) const { return document_->pagePointSize(page); }

QImage PdfPages::render(int page, QSize size) const {
    const QImage drawn = document_->render(page, size);
    if (drawn.isNull()) return {};
    // RGB32 carries no alpha, so the transparent parts become white.
    QImage white(drawn.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    QPainter painter(&white);
    painter.drawImage(0, 0, drawn);
    painter.end();
    return white;
}

}  // namespace veltrin
