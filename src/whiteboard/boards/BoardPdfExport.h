#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include "whiteboard/PaintObjectList.h"
#include "whiteboard/boards/BoardState.h"

namespace veltrin::wb {

// PDF documents of boards, drawn by the board renderer. A board exported alone takes a page of its
// own size in points, as the canvas shows it; a set of boards takes one 1024 x 768 point page per
// board, each board fitted into its page.
class BoardPdfExport {
public:
    BoardPdfExport() = delete;

    static constexpr int kPageWidth = 1024;
    static constexpr int kPageHeight = 768;
    static constexpr int kMaxPagePoints = 14400;
    static QString title() { return QStringLiteral("Veltrin Whiteboard Set"); }
    static QString creator() { return QStringLiteral("Veltrin 8"); }

    // The page of a board exported alone.
    static QSize pageSizeOf(const BoardState& board);

    static bool exportBoard(const QString& pdfPath, const BoardState& board, const PaintObjectList& objects);
    // Each board file in the order given, read into a fresh off-screen canvas. Files that cannot
    // be read are left out; false when no page could be written or the PDF cannot be created.
    static bool exportBoardFiles(const QString& pdfPath, const QStringList& boardFiles);

    // What one page of a set shows, as an image of the page's size (for previews and comparison).
    static QImage renderPage(const BoardState& board, const PaintObjectList& objects);
};

}  // namespace veltrin::wb
