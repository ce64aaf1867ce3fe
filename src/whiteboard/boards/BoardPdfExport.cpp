#include "whiteboard/boards/BoardPdfExport.h"

#include <algorithm>
#include <memory>

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "whiteboard/BoardRenderer.h"
#include "whiteboard/boards/BoardFiles.h"

namespace veltrin::wb {

namespace {

constexpr QSize kPage(BoardPdfExport::kPageWidth, BoardPdfExport::kPageHeight);

std::unique_ptr<QPdfWriter> makeWriter(const QString& path, QSize page) {
    auto writer = std::make_unique<QPdfWriter>(path);
    writer->setTitle(BoardPdfExport::title());
    writer->setCreator(BoardPdfExport::creator());
    // At 72 dots per inch one device pixel is one point, so the page is drawn in its own units.
    writer->setResolution(72);
    writer->setPageLayout(QPageLayout(QPageSize(QSizeF(page), QPageSize::Point), QPageLayout::Portrait,
                                      QMarginsF(0, 0, 0, 0), QPageLayout::Point));
    return writer;
}

void paintPage(QPainter& painter, QSize page, const BoardState& board, const PaintObjectList& objects) {
    BoardRenderer::paintDirect(painter, page, board.appearance(kFitBoard), objects, nullptr);
}

}  // namespace

QImage BoardPdfExport::renderPage(const BoardState& board, const PaintObjectList& objects) {
    QImage image(kPage, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, kPage, board, objects);
    painter.end();
    return image;
}

QSize BoardPdfExport::pageSizeOf(const BoardState& board) {
    // Readers refuse pages past 200 inches; a board whose size is unusable (it came from the wire or
    // a file) still gets a page, on which it is fitted.
    const auto points = [](std::int32_t size) { return std::clamp(size, 1, kMaxPagePoints); };
    return {points(board.OriginalW), points(board.OriginalH)};
}

bool BoardPdfExport::exportBoard(const QString& pdfPath, const BoardState& board, const PaintObjectList& objects) {
    const QSize page = pageSizeOf(board);
    auto writer = makeWriter(pdfPath, page);
    QPainter painter;
    if (!painter.begin(writer.get())) return false;
    paintPage(painter, page, board, objects);
    return painter.end();
}

bool BoardPdfExport::exportBoardFiles(const QString& pdfPath, const QStringList& boardFiles) {
    auto writer = makeWriter(pdfPath, kPage);
    QPainter painter;
    bool pageOpen = false;
    for (const QString& path : boardFiles) {
        BoardState board;
        PaintObjectList objects;
        if (!BoardFiles::loadFile(path, board, objects)) continue;
        if (!pageOpen) {
            if (!painter.begin(writer.get())) return false;
            pageOpen = true;
        } else {
            writer->newPage();
        }
        paintPage(painter, kPage, board, objects);
    }
    return pageOpen && painter.end();
}

}  // namespace veltrin::wb
