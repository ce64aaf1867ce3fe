#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace veltrin::share {

// What a share looks like on the wire and how big its picture may get.
inline constexpr std::uint8_t kPixelFormatBgr24 = 6;  // what this client sends
inline constexpr int kPiecesPerLine = 5;
inline constexpr int kFrameInterval = 250;            // milliseconds between snapshots
inline constexpr int kMaxTargetWidth = 1600;
inline constexpr int kBodyHeadSize = 13;              // format byte, W, H, P
inline constexpr int kPieceHeadSize = 12;             // y, j, n

// A viewer never builds a picture past these, whatever a description claims.
inline constexpr std::int64_t kMaxPictureSide = 16384;
inline constexpr std::int64_t kMaxPictureBytes = std::int64_t{256} << 20;

// Bytes per transmitted pixel of a pixel format code: 3 → 1 (palette), 5 → 2 (5-6-5), 6 → 3
// (B, G, R); 4 and every other code → 4 (read, never painted).
int planeSizeOf(std::uint8_t pixelFormat);
bool isPaintedPlaneSize(int planeSize);

// Piece j of a row of width W cut into P pieces: every piece ⌊W/P⌋ wide but the last, which takes
// the rest. P must be in 1..W.
struct Piece {
    int start = 0;
    int width = 0;
};
inline Piece pieceOf(int width, int pieces, int j) {
    const int step = width / pieces;
    return {j * step, j == pieces - 1 ? width - (pieces - 1) * step : step};
}

// The transmitted size for a display of w × h at slider quality q (1 best .. 4 lowest): the
// display divided by q, but never wider than 1600.
struct TargetSize {
    double scale = 1;
    int width = 0;
    int height = 0;
};
TargetSize targetSizeFor(int displayWidth, int displayHeight, int quality);

// The fixed 256-colour palette of plane size 1, as 0xRRGGBB.
const std::array<std::uint32_t, 256>& palette();

// Inflated body size a share of this picture and pieces per line can need at most: the head and,
// per row, every piece's head and every pixel. Nothing when the size is outside the bounds above.
std::optional<std::size_t> maxBodySize(int width, int height, int piecesPerLine, int planeSize);

}  // namespace veltrin::share
