// A watched video stream from a hostile server: while the client watches another participant's
// test pattern, the peer puts frames of its own into the stream: random bytes as H.264, pictures
// whose size changes from frame to frame up to the largest the encoder makes, sizes that lie, and
// frames split into single bytes or batched by hundreds. Rows that must leave the video running
// end when a later frame of the real stream is shown upright (see HostileCase.h for the rest).

#include <random>

#include "tests/hostile/HostileCase.h"
#include "video/H264Encoder.h"
#include "video/TestPattern.h"
#include "wire/CommandIds.h"

namespace veltrin::testing {
namespace {

constexpr std::uint32_t kOther = HostileSession::kOtherUid;


// A video frame as the server relays it: the 13-byte frame packet and the data, whose size the
// packet declares as `declared` (the data's own size unless given).
QByteArray videoFrame(const QByteArray& data, bool key, std::uint32_t frameNo,
                      std::optional<std::uint32_t> declared = std::nullopt) {
    const QByteArray packet = QByteArray(1, key ? '\x01' : '\x00') +
                              le32(declared.value_or(static_cast<std::uint32_t>(data.size()))) + le32(0) + le32(frameNo);
    return frame(cmd::VideoFrame, kOther, packet + data);
}

// Key frames of the test pattern encoded at `width` x `height`.
QByteArray encodedPattern(int width, int height, int frames) {
    video::EncoderSettings settings;
    settings.width = width;
    settings.height = height;
    settings.keyFrameInterval = 1;
    settings.tuning = video::EncoderTuning::Fastest;
    auto encoder = video::H264Encoder::create(settings);
    if (!encoder) return {};
    QByteArray out;
    std::vector<std::uint8_t> bgra;
    std::vector<std::uint8_t> bgr;
    for (int i = 0; i < frames; ++i) {
        video::pattern::render32(static_cast<std::uint32_t>(i), width, height, bgra);
        // A, R, G, B in memory to B, G, R.
        bgr.resize(std::size_t(width) * std::size_t(height) * 3);
        for (std::size_t p = 0; p < std::size_t(width) * std::size_t(height); ++p)
            for (std::size_t c = 0; c < 3; ++c) bgr[p * 3 + c] = bgra[p * 4 + 3 - c];
        const auto packet = encoder->encode(bgr, width, height);
        out += videoFrame(QByteArray(reinterpret_cast<const char*>(packet.data.data()), qsizetype(packet.data.size())),
                          packet.keyFrame, 90000 + static_cast<std::uint32_t>(i));
    }
    return out;
}

QByteArray randomBytes(std::mt19937& random, int size) {
    QByteArray bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// The bytes are built by now: the case's measures start here.
void send(HostileSession& s, const QByteArray& bytes) {
    s.startMeasuring();
    ASSERT_TRUE(s.peer().inject(selector::Video, bytes));
}

const HostileCase kVideoCases[] = {
    // ---- sizes
    {"SizeZeroAndPacketSizesPastThePayload", Outcome::CarriesOn,
     [](HostileSession& s) {
         const QByteArray some(100, '\x42');
         send(s, frame(cmd::VideoFrame, kOther) + frame(cmd::VideoFrame, kOther, QByteArray(5, '\x01')) +
                     videoFrame(some, true, 1, 0x7FFFFFFF) + videoFrame(some, true, 2, 0xFFFFFFFF) +
                     videoFrame(some, false, 3, 101) + videoFrame({}, true, 4));
     }},
    {"Size7FFFFFFFEndsTheVideo", Outcome::VideoLost,
     [](HostileSession& s) { send(s, frameWithSize(cmd::VideoFrame, kOther, 0x7FFFFFFFu, QByteArray(64, 'x'))); }},
    {"SizeFFFFFFFFEndsTheVideo", Outcome::VideoLost,
     [](HostileSession& s) { send(s, frameWithSize(cmd::VideoFrame, kOther, 0xFFFFFFFFu, QByteArray(64, 'x'))); }},
    // ---- framing
    {"FramesSplitIntoSingleBytes", Outcome::CarriesOn,
     [](HostileSession& s) { ASSERT_TRUE(s.peer().dribble(selector::Video, encodedPattern(160, 120, 2), 1, 1)); }},
    {"FramesBatchedByHundreds", Outcome::CarriesOn,
     [](HostileSession& s) {
         const QByteArray one = encodedPattern(160, 120, 1);
         QByteArray batch;
         for (int i = 0; i < 300; ++i) batch += one;
         send(s, batch);
     }},
    // ---- content
    {"RandomBytesAsH264", Outcome::CarriesOn,
     [](HostileSession& s) {
         std::mt19937 random(264);
         QByteArray frames;
         for (int i = 0; i < 60; ++i) frames += videoFrame(randomBytes(random, 50 + int(random() % 20000)), i % 5 == 0, 500 + std::uint32_t(i));
         // Start codes with random units behind them, the way a decoder meets a damaged stream.
         for (int i = 0; i < 60; ++i)
             frames += videoFrame(QByteArray("\x00\x00\x00\x01", 4) + char(0x65 + (i % 3)) + randomBytes(random, 3000), true, 600 + std::uint32_t(i));
         send(s, frames);
     }},
    {"PictureSizeChangingUpToTheLargest", Outcome::CarriesOn,
     [](HostileSession& s) {
         send(s, encodedPattern(640, 480, 2) + encodedPattern(2, 2, 2) + encodedPattern(1920, 1080, 1) +
                     encodedPattern(4096, 4096, 1) + encodedPattern(4096, 2, 1) + encodedPattern(320, 240, 2));
     }},
};

class VideoChannel : public ::testing::TestWithParam<HostileCase> {};

TEST_P(VideoChannel, Case) { runHostileCase(GetParam(), Channel::Video); }

INSTANTIATE_TEST_SUITE_P(Hostile, VideoChannel, ::testing::ValuesIn(kVideoCases), caseName);

}  // namespace
}  // namespace veltrin::testing
