/*
 * Draws the test picture as 32-bit pixels and reads it back by averaging fixed sample areas.
 * colourAt is the single place that lays out the picture, and it shares bandTop, bandBottom and
 * barTop with read, so the writer and the reader place the band and the bar on the same rows. read
 * works through a Sampler that returns top-down RGB for any pixel. This lets readBottomUpBgr and
 * readTopDownRgb32 share one reader across two memory layouts.
 */
#include "video/TestPattern.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace veltrin::video::pattern {

namespace {

struct Rgb8 {
    std::uint8_t r, g, b;
};

// The band of frame-number cells: the middle eighth of the height, the whole width.
int bandTop(int height) { return height / 2 - height / 16; }
// For a height of 120, the band runs from row 60 − 7 = 53 up to row 60 + 7 = 67, exclusive, and
// the bar strip starts at row 120 − 15 = 105.
int bandBottom(int height) { return height / 2 + height / 16; }
// The bar's strip: the bottom eighth.
int barTop(int height) { return height - height / 8; }

Rgb8 colourAt(std::uint32_t frameNo, int x, int y, int width, int height) {
    if (y >= bandTop(height) && y < bandBottom(height)) {
        // The band is checked before the bar and the quadrants, so it wins. At a width of 160 each
        // of the 16 cells is 10 pixels wide; x = 25 falls in cell 2, which shows bit 13 of
        // frameNo.
        const int cell = x * kBits / width;
        const bool one = (frameNo >> (kBits - 1 - cell)) & 1u;
        return one ? Rgb8{255, 255, 255} : Rgb8{0, 0, 0};
    }
    if (y >= barTop(height)) {
        const int barWidth = std::max(1, width / 16);
        // The bar moves half its width plus one each frame, taken modulo the width. At a width of
        // 160 the bar is 10 pixels wide, and frame 3 puts it at 3 × 6 = 18. Near the right edge
        // the bar is cut off rather than wrapped.
        const int barX = static_cast<int>((frameNo * static_cast<std::uint32_t>(barWidth / 2 + 1)) %
                                          static_cast<std::uint32_t>(width));
        if (x >= barX && x < barX + barWidth) return {128, 128, 128};
    }
    const bool left = x < width / 2;
    const bool top = y < height / 2;
    if (top) return left ? Rgb8{255, 0, 0} : Rgb8{0, 255, 0};
    return left ? Rgb8{0, 0, 255} : Rgb8{255, 255, 255};
}

using Sampler = std::function<Reading::Rgb(int x, int y)>;  // top-down coordinates

Reading::Rgb mean(const Sampler& at, int x0, int y0, int x1, int y1) {
    long r = 0, g = 0, b = 0, n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Reading::Rgb p = at(x, y);
            r += p.r;
            g += p.g;
            b += p.b;
            ++n;
        }
    // An empty area gives black instead of a division by zero.
    if (n == 0) return {};
    return {static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n)};
}

std::optional<Reading> read(const Sampler& at, int width, int height) {
    // Below 32 pixels a side the sample areas would shrink to nothing.
    if (width < 32 || height < 32) return std::nullopt;
    Reading out;
    // Inner parts of each quadrant, clear of the band, the bar and the quadrant edges that the
    // codec smears.
    const int qw = width / 2, qh = height / 2;
    // For 160 × 120, the top areas cover rows 15..46 and the bottom ones rows 74..98, each at x
    // 20..60 or 100..140. This leaves margins to the band (53..67) and to the bar (from 105).
    const int topY0 = qh / 4, topY1 = bandTop(height) - qh / 8;
    const int botY0 = bandBottom(height) + qh / 8, botY1 = barTop(height) - qh / 8;
    out.topLeft = mean(at, qw / 4, topY0, qw * 3 / 4, topY1);
    out.topRight = mean(at, qw + qw / 4, topY0, qw + qw * 3 / 4, topY1);
    out.bottomLeft = mean(at, qw / 4, botY0, qw * 3 / 4, botY1);
    out.bottomRight = mean(at, qw + qw / 4, botY0, qw + qw * 3 / 4, botY1);

    // Only the middle half of the band's rows is sampled: for a height of 120, rows 56..64 out of
    // 53..67. The max below keeps at least one row when the band is very thin.
    const int y0 = bandTop(height) + (bandBottom(height) - bandTop(height)) / 4;
    const int y1 = bandBottom(height) - (bandBottom(height) - bandTop(height)) / 4;
    std::uint32_t frameNo = 0;
    for (int cell = 0; cell < kBits; ++cell) {
        const int cx0 = cell * width / kBits, cx1 = (cell + 1) * width / kBits;
        const int inset = (cx1 - cx0) / 4;
        const Reading::Rgb m = mean(at, cx0 + inset, y0, cx1 - inset, std::max(y1, y0 + 1));
        // Luma weights of 0.3, 0.6 and 0.1 are applied; a cell whose luma is at least 128 reads as
        // a 1.
        const int luma = (m.r * 3 + m.g * 6 + m.b) / 10;
        // Bits enter from the right, so the leftmost cell ends up as the highest bit, as colourAt
        // draws it.
        frameNo = (frameNo << 1) | (luma >= 128 ? 1u : 0u);
    }
    out.frameNo = frameNo;
    return out;
}

bool near(const Reading::Rgb& c, int r, int g, int b) {
    // A quadrant passes when each channel is within 64 of the expected value.
    return std::abs(c.r - r) <= 64 && std::abs(c.g - g) <= 64 && std::abs(c.b - b) <= 64;
}

}  // namespace

void render32(std::uint32_t frameNo, int width, int height, std::vector<std::uint8_t>& out) {
    out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    std::uint8_t* p = out.data();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x, p += 4) {
            const Rgb8 c = colourAt(frameNo, x, y, width, height);
            // Bytes are written as A, R, G, B with alpha always 255, the layout
            // Convert32bitTo24bit expects.
            p[0] = 255;
            p[1] = c.r;
            p[2] = c.g;
            p[3] = c.b;
        }
}

bool Reading::upright() const {
    return near(topLeft, 255, 0, 0) && near(topRight, 0, 255, 0) && near(bottomLeft, 0, 0, 255) &&
           near(bottomRight, 255, 255, 255);
}

std::optional<Reading> readBottomUpBgr(std::span<const std::uint8_t> bgr, int width, int height) {
    if (width < 1 || height < 1 ||
        bgr.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3)
        return std::nullopt;
    return read(
        [&](int x, int y) {
            // Top-down y maps to stored row height − 1 − y, and the stored B, G, R come back as R,
            // G, B.
            const std::uint8_t* p =
                bgr.data() + (static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) +
                              static_cast<std::size_t>(x)) * 3;
            return Reading::Rgb{p[2], p[1], p[0]};
        },
        width, height);
}

std::optional<Reading> readTopDownRgb32(const std::uint32_t* pixels, int width, int height, int stride) {
    // stride counts pixels, not bytes; it may exceed width when rows are padded.
    if (!pixels || width < 1 || height < 1 || stride < width) return std::nullopt;
    return read(
        [&](int x, int y) {
            const std::uint32_t v = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(stride) +
                                           static_cast<std::size_t>(x)];
            return Reading::Rgb{static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                                static_cast<int>(v & 0xFF)};
        },
        width, height);
}

}  // namespace veltrin::video::pattern
