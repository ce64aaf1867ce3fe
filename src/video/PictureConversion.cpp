/*
 * Converts pictures between three layouts: the 32-bit camera layout, the channel's bottom-up
 * 24-bit BGR and top-down 32-bit pixels for display. It also resizes BGR pictures. Each function
 * is a plain loop over rows and pixels, with no shared state.
 */
#include "video/PictureConversion.h"

namespace veltrin::video {

std::size_t Convert32bitTo24bit(const std::uint8_t* data32, std::size_t len32, std::size_t stride32,
                                std::uint8_t* data24, std::size_t len24, int width, int height, bool vflip) {
    if (width < 1 || height < 1 || !data32 || !data24) return 0;
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    // The last row needs only w × 4 bytes, not a full stride, so a buffer that ends right after
    // the last pixel is accepted. For example, 160 × 120 with a stride of 640 needs 640 × 119 +
    // 640 = 76 800 bytes.
    if (stride32 < w * 4 || len32 < stride32 * (h - 1) + w * 4 || len24 < w * h * 3) return 0;
    for (std::size_t r = 0; r < h; ++r) {
        const std::uint8_t* src = data32 + r * stride32;
        std::uint8_t* dst = data24 + (vflip ? h - 1 - r : r) * w * 3;
        for (std::size_t c = 0; c < w; ++c, src += 4, dst += 3) {
            // Byte 0 (alpha) is dropped; bytes 3, 2 and 1 give B, G and R.
            dst[0] = src[3];
            dst[1] = src[2];
            dst[2] = src[1];
        }
    }
    return w * h * 3;
}

void BottomUpBgrToTopDownRgb32(const std::uint8_t* bgr, int width, int height, std::uint32_t* out) {
    const auto w = static_cast<std::size_t>(width);
    for (int y = 0; y < height; ++y) {
        // Output row y reads source row height − 1 − y, which turns bottom-up into top-down.
        const std::uint8_t* src = bgr + static_cast<std::size_t>(height - 1 - y) * w * 3;
        std::uint32_t* dst = out + static_cast<std::size_t>(y) * w;
        for (std::size_t x = 0; x < w; ++x, src += 3)
            dst[x] = 0xFF000000u | (std::uint32_t{src[2]} << 16) | (std::uint32_t{src[1]} << 8) | src[0];
    }
}

void ScaleBgrNearest(const std::uint8_t* bgr, int sw, int sh, std::vector<std::uint8_t>& out, int dw, int dh) {
    out.clear();
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    out.resize(static_cast<std::size_t>(dw) * static_cast<std::size_t>(dh) * 3);
    for (int y = 0; y < dh; ++y) {
        // Integer division picks the source row at or before the scaled position. Doubling 120
        // rows to 240 maps row 5 to 5 × 120 / 240 = 2.
        const std::size_t sy = static_cast<std::size_t>(y) * static_cast<std::size_t>(sh) / static_cast<std::size_t>(dh);
        const std::uint8_t* row = bgr + sy * static_cast<std::size_t>(sw) * 3;
        std::uint8_t* to = out.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(dw) * 3;
        for (int x = 0; x < dw; ++x) {
            const std::size_t sx = static_cast<std::size_t>(x) * static_cast<std::size_t>(sw) / static_cast<std::size_t>(dw);
            to[x * 3] = row[sx * 3];
            to[x * 3 + 1] = row[sx * 3 + 1];
            to[x * 3 + 2] = row[sx * 3 + 2];
        }
    }
}

}  // namespace veltrin::video
