/*
 * Builds the uncompressed body of a share frame and chains frames into a stream. A body is a
 * 13-byte head (a format byte, then W, H and P as little-endian 32-bit values). After it come, row
 * by row, the pieces sent, each a 12-byte head of y, j and n followed by its pixels. FrameEncoder
 * keeps the last snapshot in previous_ and XORs each new one against it. It packs the result with
 * packBody24 and compresses it, reusing its buffers between calls.
 */
#include "screenshare/codec/FrameEncoder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace veltrin::share {

namespace {

// Little-endian: for example, 1,600 is written as 0x40, 0x06, 0x00, 0x00.
std::uint8_t* putInt(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
    return p + 4;
}

std::uint8_t* putHead(std::uint8_t* p, std::uint8_t format, int width, int height, int pieces) {
    *p++ = format;
    p = putInt(p, static_cast<std::uint32_t>(width));
    p = putInt(p, static_cast<std::uint32_t>(height));
    return putInt(p, static_cast<std::uint32_t>(pieces));
}

std::uint8_t* putPieceHead(std::uint8_t* p, int y, int j, int n) {
    p = putInt(p, static_cast<std::uint32_t>(y));
    p = putInt(p, static_cast<std::uint32_t>(j));
    return putInt(p, static_cast<std::uint32_t>(n));
}

}  // namespace

void packBody24(const std::uint32_t* values, int width, int height, int pieces, bool skipUnchanged, Bytes& out) {
    const auto bound = maxBodySize(width, height, pieces, 3);
    // Sized to the bound first, then trimmed to what was written. out stays empty when the size is
    // outside the bounds.
    out.resize(bound ? *bound : 0);
    if (!bound) return;
    std::uint8_t* p = putHead(out.data(), kPixelFormatBgr24, width, height, pieces);
    for (int y = 0; y < height; ++y) {
        const std::uint32_t* row = values + static_cast<std::ptrdiff_t>(y) * width;
        for (int j = 0; j < pieces; ++j) {
            const Piece piece = pieceOf(width, pieces, j);
            const std::uint32_t* px = row + piece.start;
            if (skipUnchanged) {
                std::uint32_t any = 0;
                for (int i = 0; i < piece.width; ++i) any |= px[i];
                // The mask leaves alpha out, so a piece whose pixels differ only in alpha counts
                // as unchanged and is not sent.
                if ((any & 0x00FFFFFFu) == 0) continue;
            }
            p = putPieceHead(p, y, j, piece.width);
            for (int i = 0; i < piece.width; ++i) {
                const std::uint32_t v = px[i];
                // For example, 0x00332211 (R 0x11, G 0x22, B 0x33) is written as 0x33, 0x22, 0x11.
                p[0] = static_cast<std::uint8_t>(v >> 16);
                p[1] = static_cast<std::uint8_t>(v >> 8);
                p[2] = static_cast<std::uint8_t>(v);
                p += 3;
            }
        }
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
}

void packPlaneBody(std::span<const std::uint8_t> plane, int planeSize, std::uint8_t pixelFormat, int width, int height,
                   int pieces, bool skipUnchanged, Bytes& out) {
    const auto bound = maxBodySize(width, height, pieces, planeSize);
    const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(planeSize);
    // out stays empty unless the plane holds `height` rows of width × planeSize bytes.
    out.resize(bound && plane.size() >= stride * static_cast<std::size_t>(height) ? *bound : 0);
    if (out.empty()) return;
    std::uint8_t* p = putHead(out.data(), pixelFormat, width, height, pieces);
    for (int y = 0; y < height; ++y) {
        for (int j = 0; j < pieces; ++j) {
            const Piece piece = pieceOf(width, pieces, j);
            const std::uint8_t* px = plane.data() + static_cast<std::size_t>(y) * stride +
                                     static_cast<std::size_t>(piece.start) * static_cast<std::size_t>(planeSize);
            const std::size_t bytes = static_cast<std::size_t>(piece.width) * static_cast<std::size_t>(planeSize);
            if (skipUnchanged && std::all_of(px, px + bytes, [](std::uint8_t b) { return b == 0; })) continue;
            p = putPieceHead(p, y, j, piece.width);
            std::memcpy(p, px, bytes);
            p += bytes;
        }
    }
    out.resize(static_cast<std::size_t>(p - out.data()));
}

FrameEncoder::FrameEncoder(int piecesPerLine, int level) : pieces_(piecesPerLine), deflater_(level) {}

// The still-screen cache is kept, since it depends only on width, height and pieces.
void FrameEncoder::restart() {
    frameCount_ = 0;
    previous_.clear();
}

std::span<const std::uint8_t> FrameEncoder::encode(std::span<const std::uint32_t> snapshot, int width, int height,
                                                   TAppShareFrame& header) {
    const std::size_t count = static_cast<std::size_t>(std::max(width, 0)) * static_cast<std::size_t>(std::max(height, 0));
    const bool key = frameCount_ == 0;
    // An empty or too short snapshot zeroes the header and answers nothing. It does not advance
    // frameCount_.
    if (snapshot.size() < count || count == 0) {
        packed_.clear();
        header = {};
        return {};
    }
    // After a size change previous_ is all zeros, so the next XOR frame carries the whole
    // snapshot: for example, 0x00332211 XOR 0 stays 0x00332211.
    if (width != width_ || height != height_ || previous_.size() != count) {
        previous_.assign(count, 0);
        width_ = width;
        height_ = height;
    }
    // pieceOf needs P in 1..W, so the configured count is clamped to this snapshot's width.
    const int pieces = std::clamp(pieces_, 1, width);
    if (key) {
        packBody24(snapshot.data(), width, height, pieces, false, body_);
        std::copy_n(snapshot.begin(), count, previous_.begin());
        deflater_.compress(body_, packed_);
    } else if (std::equal(previous_.begin(), previous_.end(), snapshot.begin())) {
        // A still screen: the frame without pieces is the same every time for this size.
        if (stillFor_ != std::array{width, height, pieces}) {
            // With every XOR value zero, packBody24 skips all pieces and the body is the head
            // alone. stillFor_ starts at {0, 0, 0}, which no non-empty snapshot matches. previous_
            // needs no update here.
            xored_.assign(count, 0);
            packBody24(xored_.data(), width, height, pieces, true, stillBody_);
            deflater_.compress(stillBody_, stillPacked_);
            stillFor_ = {width, height, pieces};
        }
        body_ = stillBody_;
        packed_ = stillPacked_;
    } else {
        xored_.resize(count);
        for (std::size_t i = 0; i < count; ++i) xored_[i] = snapshot[i] ^ previous_[i];
        packBody24(xored_.data(), width, height, pieces, true, body_);
        std::copy_n(snapshot.begin(), count, previous_.begin());
        deflater_.compress(body_, packed_);
    }
    header.FrameNo = frameCount_;
    header.KeyFrame = key;
    header.XorFrame = !key;
    // If the compressor could not be set up, packed_ is empty and FrameSize is 0.
    header.FrameSize = static_cast<std::int32_t>(packed_.size());
    header.MsecsOffset = 0;
    ++frameCount_;
    return packed_;
}

}  // namespace veltrin::share
