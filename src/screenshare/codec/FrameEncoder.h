#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "screenshare/codec/Deflater.h"
#include "screenshare/codec/ShareGeometry.h"
#include "wire/AppShareRecords.h"

namespace veltrin::share {

// An uncompressed body from 32-bit pixel values (R in bits 0–7, G 8–15, B 16–23; alpha ignored),
// each written as B, G, R: the head, then every piece of every row; with `skipUnchanged` the
// pieces whose pixels are all zero (an XOR frame's unchanged pieces) are left out. P in 1..W.
void packBody24(const std::uint32_t* values, int width, int height, int pieces, bool skipUnchanged, Bytes& out);

// The same from pixels already in their transmitted form, `planeSize` bytes each.
void packPlaneBody(std::span<const std::uint8_t> plane, int planeSize, std::uint8_t pixelFormat, int width, int height,
                   int pieces, bool skipUnchanged, Bytes& out);

// The sharer's side of one share: frame 0 is the snapshot as it is, every later frame its XOR
// against the last snapshot sent, packed and compressed. Skipped snapshots are simply not given
// to it, so the chain stays intact. One thread at a time.
class FrameEncoder {
public:
    explicit FrameEncoder(int piecesPerLine = kPiecesPerLine, int level = Deflater::kDefaultLevel);

    // Encodes the snapshot (width × height values, rows top to bottom) as the next frame; fills
    // `header` and answers the compressed body, valid until the next call. A snapshot of another
    // size than the previous one is XORed against black.
    std::span<const std::uint8_t> encode(std::span<const std::uint32_t> snapshot, int width, int height,
                                         TAppShareFrame& header);

    // The next frame is frame 0 again, a key frame.
    void restart();
    int frameCount() const { return frameCount_; }
    // The uncompressed body of the last frame.
    const Bytes& lastBody() const { return body_; }

private:
    int pieces_;
    Deflater deflater_;
    int frameCount_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> previous_;
    std::vector<std::uint32_t> xored_;
    Bytes body_;
    Bytes packed_;
    // The frame of a still screen, made once per width, height and pieces.
    std::array<int, 3> stillFor_{};
    Bytes stillBody_;
    Bytes stillPacked_;
};

}  // namespace veltrin::share
