#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace veltrin::video {

// The test picture the test-pattern camera shows, and how to read it back from a received
// picture. Seen upright: red top left, green top right, blue bottom left, white bottom right; a
// band across the middle shows the frame number as kBits black (0) and white (1) cells, the
// highest bit on the left; a grey bar runs along the bottom edge, one step further each frame.
namespace pattern {

inline constexpr int kBits = 16;

// One frame as 32-bit pixels, bytes A, R, G, B in memory, top row first (as a camera gives them).
void render32(std::uint32_t frameNo, int width, int height, std::vector<std::uint8_t>& out);

struct Reading {
    std::uint32_t frameNo = 0;
    // Mean colours (R, G, B) sampled inside each quadrant, away from the band and the bar.
    struct Rgb {
        int r = 0, g = 0, b = 0;
    };
    Rgb topLeft, topRight, bottomLeft, bottomRight;
    // Whether each quadrant is near the colour it should be (each channel within 64).
    bool upright() const;
};

// Reads a bottom-up 24-bit BGR picture (the channel's form).
std::optional<Reading> readBottomUpBgr(std::span<const std::uint8_t> bgr, int width, int height);
// Reads top-down 32-bit pixels 0xAARRGGBB (a screenshot's form), `stride` pixels a row.
std::optional<Reading> readTopDownRgb32(const std::uint32_t* pixels, int width, int height, int stride);

}  // namespace pattern

}  // namespace veltrin::video
