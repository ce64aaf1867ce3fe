/*
 * Wraps libdeflate's zlib-format compressor and decompressor in State. Each one is allocated on
 * first use and kept for later calls until the destructor frees it.
 */
#include "screenshare/codec/Deflater.h"

#include <libdeflate.h>

namespace veltrin::share {

struct Deflater::State {
    libdeflate_compressor* compressor = nullptr;
    libdeflate_decompressor* decompressor = nullptr;
    int level = Deflater::kDefaultLevel;
};

Deflater::Deflater(int level) : state_(std::make_unique<State>()) { state_->level = level; }

Deflater::~Deflater() {
    if (state_->compressor) libdeflate_free_compressor(state_->compressor);
    if (state_->decompressor) libdeflate_free_decompressor(state_->decompressor);
}

std::size_t Deflater::compress(std::span<const std::uint8_t> in, Bytes& out) {
    out.clear();
    // A failed allocation leaves the pointer null, so the next call tries again.
    if (!state_->compressor) state_->compressor = libdeflate_alloc_compressor(state_->level);
    if (!state_->compressor) return 0;
    // Sized to libdeflate's worst-case bound for this input, so the stream always fits; the buffer
    // is then trimmed to its real length.
    out.resize(libdeflate_zlib_compress_bound(state_->compressor, in.size()));
    const std::size_t n =
        libdeflate_zlib_compress(state_->compressor, in.data(), in.size(), out.data(), out.size());
    out.resize(n);
    return n;
}

std::ptrdiff_t Deflater::inflate(std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
    if (!state_->decompressor) state_->decompressor = libdeflate_alloc_decompressor();
    if (!state_->decompressor) return -1;
    std::size_t produced = 0;
    const libdeflate_result r = libdeflate_zlib_decompress(state_->decompressor, in.data(), in.size(), out.data(),
                                                           out.size(), &produced);
    // Every failure, including output that would not fit `out`, becomes -1.
    if (r != LIBDEFLATE_SUCCESS) return -1;
    return static_cast<std::ptrdiff_t>(produced);
}

}  // namespace veltrin::share
