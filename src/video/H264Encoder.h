#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace veltrin::video {

// How the encoder is tuned. Classroom is the channel's own table of settings (57.6 kbit/s for a
// 96 kbit budget, small quantiser range, one reference, no B-frames); Fastest is x264's
// quickest preset, kept for comparing the CPU cost of the two.
enum class EncoderTuning { Classroom, Fastest };

struct EncoderSettings {
    int width = 160;
    int height = 120;
    int kbit = 96;
    bool constantQuality = false;
    int frameRate = 15;
    int keyFrameInterval = 5;
    EncoderTuning tuning = EncoderTuning::Classroom;
};

// H.264 encoding of 24-bit BGR pictures (libavcodec with x264, libswscale for the colour
// conversion). Every picture handed in gives its packet back at once: a live picture held back
// for look-ahead would be seen late by every viewer.
//
// Pictures are taken row for row as they lie in memory; a bottom-up picture is therefore coded
// upside down, and decoders hand it back the same way.
class H264Encoder {
public:
    struct Packet {
        std::span<const std::uint8_t> data;  // valid until the next encode or release
        bool keyFrame = false;
    };

    // Nothing when the codec cannot be opened with these settings: sizes outside 2..4096, an
    // odd size (4:2:0 halves both), a frame rate below 1.
    static std::unique_ptr<H264Encoder> create(const EncoderSettings& settings);
    ~H264Encoder();
    H264Encoder(const H264Encoder&) = delete;
    H264Encoder& operator=(const H264Encoder&) = delete;

    // Encodes one picture of width × height (BGR, 3 bytes a pixel, no row padding). A picture of
    // another size than the encoder's is scaled to it. An empty packet means nothing came out
    // (an error, or a picture too short for its size).
    Packet encode(std::span<const std::uint8_t> bgr, int width, int height);

    int width() const;
    int height() const;

private:
    struct State;
    explicit H264Encoder(std::unique_ptr<State> state);
    std::unique_ptr<State> d_;
};

}  // namespace veltrin::video
