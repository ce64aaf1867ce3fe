#include "video/PictureConversion.h"

namespace veltrin::video {

std::size_t Convert32bitTo24bit(const std::uint8_t* data32, std::size_t len32, std::size_t stride32,
                                std::uint8_t* data24, std::size_t len24, int width, int height, bool vflip) {
    if (width < 1 || height < 1 || !data32 || !data24) return 0;
    const auto w = static_cast<std::size_t>(width);
    const auto h = static_cast<std::size_t>(height);
    if (stride32 < w * 4 || len32 < stride32 * (h - 1) + w * 4 || len24 < w * h * 3) return 0;
    for (std::size_t r = 0; r < h; ++r) {
        const std::uint8_t* src = data32 + r * stride32;
        std::uint8_t* dst = data24 + (vflip ? h - 1 - r : r) * w * 3;
        for (std::size_t c = 0; c < w; ++c, src += 4, dst += 3) {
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
        const std::uint8_t* src = bgr + static_cast<std::size_t>(height - 1 - y) * w * 3;
        std::uint32_t* dst = out + static_cast<std::size_t>(y) * w;
        for (std::size_t x = 0; x < w; ++x, src += 3)
            dst[x] = 0xFF000000u | (std::uint32_t{src[2]} << 16) | (std::uint32_t{src[1]} << 8) | src[0];
    }
}

}  // namespace veltrin::video
