/*
 * Keeps a viewer's copy of a shared picture as RGBA, four bytes per pixel, and paints frames into
 * it. applyFrame inflates a body into inflated_, sized for the largest body the share allows.
 * applyBody then overwrites or XORs pixels piece by piece. Palette shares also keep their indexes
 * in indexes_. keyBody turns the current picture back into an uncompressed body in the share's
 * pixel format.
 */
#include "screenshare/codec/SharePicture.h"

#include "screenshare/codec/FrameEncoder.h"
#include "screenshare/codec/ShareGeometry.h"

namespace veltrin::share {

namespace {

std::uint32_t getInt(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

// Input is B, G, R per pixel; output is R, G, B, 255. In XOR mode only the colour bytes are XORed,
// and alpha is set again.
template <bool Xor>
void paste24(std::uint8_t* out, const std::uint8_t* in, int n) {
    for (int i = 0; i < n; ++i, out += 4, in += 3) {
        if constexpr (Xor) {
            out[0] ^= in[2];
            out[1] ^= in[1];
            out[2] ^= in[0];
        } else {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
        out[3] = 255;
    }
}

// Each 5-6-5 value is little-endian. A channel is widened by repeating its top bits in the low
// ones: r5 31 gives 248 + 7 = 255, and 16 gives 128 + 4 = 132. The two parts occupy separate bits,
// so XORing widened channels equals widening the XORed value.
template <bool Xor>
void paste16(std::uint8_t* out, const std::uint8_t* in, int n) {
    for (int i = 0; i < n; ++i, out += 4, in += 2) {
        const unsigned v = unsigned{in[0]} | unsigned{in[1]} << 8;
        const unsigned r5 = v >> 11 & 31, g6 = v >> 5 & 63, b5 = v & 31;
        const auto r = static_cast<std::uint8_t>(r5 * 8 + r5 / 4);
        const auto g = static_cast<std::uint8_t>(g6 * 4 + g6 / 16);
        const auto b = static_cast<std::uint8_t>(b5 * 8 + b5 / 4);
        if constexpr (Xor) {
            out[0] ^= r;
            out[1] ^= g;
            out[2] ^= b;
        } else {
            out[0] = r;
            out[1] = g;
            out[2] = b;
        }
        out[3] = 255;
    }
}

// The XOR is applied to the stored palette index, and the colour is looked up again. XORing
// colours would not give the colour of the XORed index.
template <bool Xor>
void paste8(std::uint8_t* out, std::uint8_t* index, const std::uint8_t* in, int n) {
    const auto& colours = palette();
    for (int i = 0; i < n; ++i, out += 4) {
        if constexpr (Xor)
            index[i] ^= in[i];
        else
            index[i] = in[i];
        const std::uint32_t c = colours[index[i]];
        out[0] = static_cast<std::uint8_t>(c >> 16);
        out[1] = static_cast<std::uint8_t>(c >> 8);
        out[2] = static_cast<std::uint8_t>(c);
        out[3] = 255;
    }
}

}  // namespace

std::unique_ptr<SharePicture> SharePicture::create(const TAppShareStruct& share) {
    const int planeSize = planeSizeOf(share.PixFrmt);
    const auto maxBody = maxBodySize(share.TargetWidth, share.TargetHeight, share.PiecesPerLine, planeSize);
    // The share's size, pieces and pixel format are checked against the bounds before any buffer
    // is allocated.
    if (!maxBody) return nullptr;
    return std::unique_ptr<SharePicture>(new SharePicture(share, *maxBody));
}

// The picture starts all zero. indexes_ exists only for plane size 1.
SharePicture::SharePicture(const TAppShareStruct& share, std::size_t maxBody)
    : pixelFormat_(share.PixFrmt),
      width_(share.TargetWidth),
      height_(share.TargetHeight),
      planeSize_(planeSizeOf(share.PixFrmt)),
      pieces_(share.PiecesPerLine),
      rgba_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4, 0),
      indexes_(planeSize_ == 1 ? static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) : 0, 0),
      inflated_(maxBody) {}

SharePicture::Outcome SharePicture::applyFrame(bool xorFrame, std::span<const std::uint8_t> compressed) {
    const std::ptrdiff_t n = deflater_.inflate(compressed, inflated_);
    // A damaged stream, or one that would inflate past the largest possible body, leaves the
    // picture untouched.
    if (n < 0) return Outcome::Dropped;
    return applyBody(xorFrame, std::span<const std::uint8_t>(inflated_.data(), static_cast<std::size_t>(n)));
}

SharePicture::Outcome SharePicture::applyBody(bool xorFrame, std::span<const std::uint8_t> body) {
    if (body.size() < static_cast<std::size_t>(kBodyHeadSize)) return Outcome::Dropped;
    const std::uint32_t w = getInt(body.data() + 1);
    const std::uint32_t h = getInt(body.data() + 5);
    const std::uint32_t pieces = getInt(body.data() + 9);
    // A body of another size would paste at the wrong places: it belongs to no picture of ours.
    if (w != static_cast<std::uint32_t>(width_) || h != static_cast<std::uint32_t>(height_)) return Outcome::Dropped;
    // Piece starts use the body's own piece count, which must be in 1..W.
    if (pieces < 1 || pieces > w) return Outcome::Dropped;
    const int P = static_cast<int>(pieces);
    const int step = width_ / P;
    const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    const std::size_t ps = static_cast<std::size_t>(planeSize_);
    std::size_t at = kBodyHeadSize;
    // Pieces are pasted as they are read, so on Cut the pieces before the bad one stay painted. A
    // body of the head alone answers Painted with nothing changed.
    while (at < body.size()) {
        if (body.size() - at < static_cast<std::size_t>(kPieceHeadSize)) return Outcome::Cut;
        const std::uint32_t y = getInt(body.data() + at);
        const std::uint32_t j = getInt(body.data() + at + 4);
        const std::uint32_t n = getInt(body.data() + at + 8);
        at += kPieceHeadSize;
        if (n < 1 || n > w || j >= pieces || y >= h) return Outcome::Cut;
        // A piece starts at j × ⌊W/P⌋ in its row. For example, W 1,600 and P 5 put piece 4 of row
        // 2 at pixel 3,200 + 1,280 = 4,480.
        const std::size_t first = static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                                  static_cast<std::size_t>(j) * static_cast<std::size_t>(step);
        if (first + n > pixels) return Outcome::Cut;
        const std::size_t bytes = static_cast<std::size_t>(n) * ps;
        if (body.size() - at < bytes) return Outcome::Cut;
        const std::uint8_t* in = body.data() + at;
        std::uint8_t* out = rgba_.data() + first * 4;
        const int count = static_cast<int>(n);
        switch (planeSize_) {
        case 3:
            xorFrame ? paste24<true>(out, in, count) : paste24<false>(out, in, count);
            break;
        case 2:
            xorFrame ? paste16<true>(out, in, count) : paste16<false>(out, in, count);
            break;
        case 1:
            xorFrame ? paste8<true>(out, indexes_.data() + first, in, count)
                     : paste8<false>(out, indexes_.data() + first, in, count);
            break;
        default:
            break;  // read, never painted
        }
        at += bytes;
    }
    return Outcome::Painted;
}

Bytes SharePicture::keyBody() const {
    Bytes body;
    // Plane sizes that are never painted give an empty body. Otherwise every piece is written,
    // none skipped, so the body repaints the whole picture on its own.
    if (!isPaintedPlaneSize(planeSize_)) return body;
    const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    std::vector<std::uint8_t> plane;
    if (planeSize_ == 1) {
        plane = indexes_;
    } else {
        plane.resize(pixels * static_cast<std::size_t>(planeSize_));
        for (std::size_t i = 0; i < pixels; ++i) {
            const std::uint8_t* c = rgba_.data() + i * 4;
            if (planeSize_ == 3) {
                plane[i * 3] = c[2];
                plane[i * 3 + 1] = c[1];
                plane[i * 3 + 2] = c[0];
            } else {
                // The widening keeps each channel's top bits, so taking them back is exact.
                const unsigned v = unsigned{c[0]} >> 3 << 11 | unsigned{c[1]} >> 2 << 5 | unsigned{c[2]} >> 3;
                // Stored little-endian. For example, a red channel of 132 gives 132 >> 3 = 16, the
                // value it was widened from.
                plane[i * 2] = static_cast<std::uint8_t>(v);
                plane[i * 2 + 1] = static_cast<std::uint8_t>(v >> 8);
            }
        }
    }
    // The share's own pieces per line: the viewers' inflate buffers are sized by it.
    packPlaneBody(plane, planeSize_, pixelFormat_, width_, height_, pieces_, false, body);
    return body;
}

}  // namespace veltrin::share
