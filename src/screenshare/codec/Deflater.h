#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "wire/Streams.h"

namespace veltrin::share {

// libdeflate, wrapped: standard zlib streams in and out. One object per thread; it keeps the
// compressor's and decompressor's working memory between frames.
class Deflater {
public:
    // Level 6 packs a screen body in a small fraction of the capture interval and no larger than
    // zlib's level 9 does, which is many times slower on a full picture.
    static constexpr int kDefaultLevel = 6;

    explicit Deflater(int level = kDefaultLevel);
    ~Deflater();
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Replaces `out` with one finished zlib stream of `in`; answers its length (0 only when the
    // compressor could not be set up).
    std::size_t compress(std::span<const std::uint8_t> in, Bytes& out);

    // Inflates one zlib stream into `out`, which must hold everything it may inflate to; answers
    // the inflated length, or -1 for a damaged stream or one that would go past `out`.
    std::ptrdiff_t inflate(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace veltrin::share
