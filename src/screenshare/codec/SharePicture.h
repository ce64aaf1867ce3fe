#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "screenshare/codec/Deflater.h"
#include "wire/AppShareRecords.h"

namespace veltrin::share {

// The picture a share rebuilds from its frames: TargetWidth × TargetHeight pixels of R, G, B, A
// (rows top to bottom), with the palette index of every pixel for plane size 1. Every buffer,
// the inflate buffer included, is allocated once when the share starts and bounded by the picture,
// so a frame from the network never allocates. One thread at a time (the reader's).
class SharePicture {
public:
    // Nothing when the description's picture is empty, wider or taller than 16384 or larger than
    // 256 MiB, or its pieces per line are outside 1..TargetWidth.
    static std::unique_ptr<SharePicture> create(const TAppShareStruct& share);

    enum class Outcome {
        Dropped,  // nothing changed: the body did not inflate or is not of this picture
        Painted,  // every piece was pasted
        Cut,      // a malformed piece ended the frame; the pieces before it stay painted
    };

    // A frame's compressed body.
    Outcome applyFrame(bool xorFrame, std::span<const std::uint8_t> compressed);
    // An inflated body.
    Outcome applyBody(bool xorFrame, std::span<const std::uint8_t> body);

    int width() const { return width_; }
    int height() const { return height_; }
    int planeSize() const { return planeSize_; }
    const std::vector<std::uint8_t>& rgba() const { return rgba_; }
    const std::vector<std::uint8_t>& indexes() const { return indexes_; }

    // The whole picture as an uncompressed key-frame body in the share's own pixel format, so
    // that someone who comes late can start from it; empty for formats that are never painted.
    Bytes keyBody() const;

private:
    SharePicture(const TAppShareStruct& share, std::size_t maxBody);

    std::uint8_t pixelFormat_;
    int width_;
    int height_;
    int planeSize_;
    int pieces_;
    std::vector<std::uint8_t> rgba_;
    std::vector<std::uint8_t> indexes_;
    std::vector<std::uint8_t> inflated_;
    Deflater deflater_;
};

}  // namespace veltrin::share
