#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace veltrin::video {

// H.264 decoding into 24-bit BGR pictures of the size the stream announced (libavcodec's H.264
// decoder, libswscale). Only H.264 is ever tried: the data comes from the network and is never
// probed for another format. The decoder refuses pictures past kMaxSide² pixels; a picture of
// another size than announced (a new sequence header mid-stream) is scaled into the announced size,
// so the picture handed on always has the size its window expects.
class H264Decoder {
public:
    static constexpr int kMaxSide = 4096;

    // Nothing for sizes outside 1..kMaxSide or when the codec cannot be opened.
    static std::unique_ptr<H264Decoder> create(int width, int height);
    ~H264Decoder();
    H264Decoder(const H264Decoder&) = delete;
    H264Decoder& operator=(const H264Decoder&) = delete;

    // Decodes one frame's data. The picture (width × height × 3 bytes, rows in the stream's
    // order) stays valid until the next call; empty when no picture came out.
    std::span<const std::uint8_t> decode(std::span<const std::uint8_t> data);

    int width() const;
    int height() const;

private:
    struct State;
    explicit H264Decoder(std::unique_ptr<State> state);
    std::unique_ptr<State> d_;
};

}  // namespace veltrin::video
