#include "whiteboard/boards/BoardSet.h"

#include "whiteboard/boards/BoardPdfExport.h"

// Kept out of BoardSet.cpp: the export draws with the board renderer, which the model does not link.

namespace veltrin::wb {

bool BoardSet::exportCurrentBoard(const QString& pdfPath) {
    return BoardPdfExport::exportBoard(pdfPath, board_, *objects_);
}

bool BoardSet::exportAllBoards(const QString& pdfPath) {
    storeCanvas();
    const bool ok = BoardPdfExport::exportBoardFiles(pdfPath, files_.listFiles());
    if (ok) delegate_.showToast("PDF File Ready", 2);
    return ok;
}

}  // namespace veltrin::wb
