#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include <QImage>

#include "wire/Streams.h"

namespace veltrin::wb {

// Image encoding and decoding for whiteboard payloads, bounded so that a hostile header cannot make
// the decoder allocate without limit.
class ImageCodec {
public:
    ImageCodec() = delete;

    // Encoded images above this many bytes are not accepted from the wire.
    static constexpr std::size_t kMaxEncodedBytes = 64u << 20;
    // Decoded images above this many pixels are refused before decoding (16384 x 16384 is 1 GiB).
    static constexpr std::int64_t kMaxPixels = 8192LL * 8192LL;
    // The decoder's own allocation ceiling, in megabytes.
    static constexpr int kAllocationLimitMb = 512;
    // What one decoded picture may keep, counted at four bytes a pixel (the display formats): a
    // 4096 x 4096 picture. Larger ones are scaled down to fit as they are decoded; a board shows
    // them no larger than its own size anyway.
    static constexpr std::size_t kMaxDecodedBytes = 64u << 20;
    static constexpr std::int64_t kDisplayBytesPerPixel = 4;

    static constexpr std::int32_t kJpeg = 1;
    static constexpr std::int32_t kPng = 2;

    // PNG for type 2, JPEG for anything else. Empty when the image cannot be encoded.
    static Bytes encode(const QImage& image, std::int32_t dataType);
    // Decodes by content (the declared type is not trusted). Nothing for bytes that are no image,
    // or an image whose declared size is implausible (the log says which). Pictures of more than
    // `maxDecodedBytes` come scaled down, keeping their proportions; those with more than 8 bits a
    // channel come converted to a 32-bit format.
    static std::optional<QImage> decode(std::span<const std::uint8_t> bytes,
                                        std::size_t maxDecodedBytes = kMaxDecodedBytes);

    // The largest size of the same proportions within `maxDecodedBytes`; `size` itself when it fits.
    static QSize sizeWithinBudget(QSize size, std::size_t maxDecodedBytes = kMaxDecodedBytes);
};

}  // namespace veltrin::wb
