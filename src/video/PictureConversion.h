#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace veltrin::video {

// Convert32bitTo24bit:len32:data24:len24:width:height:vflip:
// Turns a width × height frame of 32-bit pixels (bytes A, R, G, B in memory, rows `stride32`
// bytes apart, top row first) into 24-bit pixels B, G, R without row padding. With vflip the
// frame's row r lands on row height − 1 − r: the channel's pictures are bottom-up. Answers the
// bytes written (width × height × 3), or 0 when either buffer is too short for the size.
std::size_t Convert32bitTo24bit(const std::uint8_t* data32, std::size_t len32, std::size_t stride32,
                                std::uint8_t* data24, std::size_t len24, int width, int height, bool vflip);

// A bottom-up 24-bit BGR picture as top-down 32-bit pixels 0xAARRGGBB (alpha 255), the form
// QImage::Format_RGB32 takes. `out` holds width × height pixels.
void BottomUpBgrToTopDownRgb32(const std::uint8_t* bgr, int width, int height, std::uint32_t* out);

// A 24-bit picture of sw × sh pixels resized to dw × dh by picking the nearest pixel, rows kept in
// their order (a bottom-up picture stays bottom-up). `out` becomes dw × dh × 3 bytes; nothing is
// written for an empty size on either side.
void ScaleBgrNearest(const std::uint8_t* bgr, int sw, int sh, std::vector<std::uint8_t>& out, int dw, int dh);

}  // namespace veltrin::video
