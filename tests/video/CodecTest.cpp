#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "video/H264Decoder.h"
#include "video/H264Encoder.h"
#include "video/PictureConversion.h"
#include "video/TestPattern.h"

namespace veltrin::video {
namespace {

// A picture of the test pattern as the camera hands it to the connector: bottom-up BGR.
std::vector<std::uint8_t> patternPicture(std::uint32_t frameNo, int width, int height) {
    std::vector<std::uint8_t> argb;
    pattern::render32(frameNo, width, height, argb);
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(width * height * 3));
    EXPECT_EQ(Convert32bitTo24bit(argb.data(), argb.size(), static_cast<std::size_t>(width) * 4, bgr.data(),
                                  bgr.size(), width, height, true),
              bgr.size());
    return bgr;
}

TEST(Convert32bitTo24bit, TwoByTwoFrameComesOutBottomUpAsBgr) {
    // Rows [P0 P1] [P2 P3], each pixel A, R, G, B.
    const std::uint8_t frame[] = {0xA0, 0x01, 0x02, 0x03, 0xA1, 0x11, 0x12, 0x13,
                                  0xA2, 0x21, 0x22, 0x23, 0xA3, 0x31, 0x32, 0x33};
    std::uint8_t out[12 + 1];
    out[12] = 0xEE;
    ASSERT_EQ(Convert32bitTo24bit(frame, sizeof frame, 8, out, 12, 2, 2, true), 12u);
    const std::uint8_t expected[] = {0x23, 0x22, 0x21, 0x33, 0x32, 0x31, 0x03, 0x02, 0x01, 0x13, 0x12, 0x11};
    EXPECT_EQ(std::vector<std::uint8_t>(out, out + 12), std::vector<std::uint8_t>(expected, expected + 12));
    EXPECT_EQ(out[12], 0xEE);

    // Without the flip the rows keep their order.
    ASSERT_EQ(Convert32bitTo24bit(frame, sizeof frame, 8, out, 12, 2, 2, false), 12u);
    EXPECT_EQ(out[0], 0x03);
    EXPECT_EQ(out[6], 0x23);
}

TEST(Convert32bitTo24bit, OddWidthPaddedRowsAndShortBuffers) {
    // 3 × 2 with rows padded to 16 bytes, as camera frames often are.
    std::vector<std::uint8_t> frame(32, 0x55);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            std::uint8_t* p = &frame[static_cast<std::size_t>(r * 16 + c * 4)];
            p[0] = 0xFF;
            p[1] = static_cast<std::uint8_t>(r);
            p[2] = static_cast<std::uint8_t>(c);
            p[3] = 0x77;
        }
    std::vector<std::uint8_t> out(18);
    ASSERT_EQ(Convert32bitTo24bit(frame.data(), frame.size(), 16, out.data(), out.size(), 3, 2, true), 18u);
    // Bottom row first: row 1, columns 0..2, as B, G, R.
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 9),
              (std::vector<std::uint8_t>{0x77, 0, 1, 0x77, 1, 1, 0x77, 2, 1}));
    EXPECT_EQ(out[9 + 2], 0);  // then row 0

    EXPECT_EQ(Convert32bitTo24bit(frame.data(), 27, 16, out.data(), out.size(), 3, 2, true), 0u);
    EXPECT_EQ(Convert32bitTo24bit(frame.data(), frame.size(), 16, out.data(), 17, 3, 2, true), 0u);
    EXPECT_EQ(Convert32bitTo24bit(frame.data(), frame.size(), 8, out.data(), out.size(), 3, 2, true), 0u);
    EXPECT_EQ(Convert32bitTo24bit(frame.data(), frame.size(), 16, out.data(), out.size(), 0, 2, true), 0u);
}

TEST(H264Codec, EveryFrameGivesItsPacketAtOnceWithKeyFramesEveryFifth) {
    auto encoder = H264Encoder::create({160, 120, 96, false, 15, 5});
    ASSERT_TRUE(encoder);
    auto decoder = H264Decoder::create(160, 120);
    ASSERT_TRUE(decoder);
    for (std::uint32_t n = 0; n < 31; ++n) {
        const auto picture = patternPicture(n, 160, 120);
        const H264Encoder::Packet packet = encoder->encode(picture, 160, 120);
        ASSERT_FALSE(packet.data.empty()) << "frame " << n << " held back";
        EXPECT_EQ(packet.keyFrame, n % 5 == 0) << "frame " << n;
        // The decoder too hands each picture out with its own packet.
        const auto decoded = decoder->decode(packet.data);
        ASSERT_EQ(decoded.size(), picture.size()) << "frame " << n;
    }
}

TEST(H264Codec, DecodedPicturesKeepTheirColoursFrameNumbersAndRowOrder) {
    for (const auto& [w, h] : {std::pair{160, 120}, std::pair{320, 240}, std::pair{640, 480}}) {
        auto encoder = H264Encoder::create({w, h, 96, false, 15, 5});
        auto decoder = H264Decoder::create(w, h);
        ASSERT_TRUE(encoder && decoder);
        for (std::uint32_t n = 0; n < 12; ++n) {
            const std::uint32_t frameNo = 1000 + n * 37;
            const auto packet = encoder->encode(patternPicture(frameNo, w, h), w, h);
            const auto decoded = decoder->decode(packet.data);
            ASSERT_FALSE(decoded.empty());
            // Read as the bottom-up picture it was: row order survives the coding.
            const auto reading = pattern::readBottomUpBgr(decoded, w, h);
            ASSERT_TRUE(reading);
            EXPECT_TRUE(reading->upright()) << w << "x" << h << " frame " << n;
            EXPECT_EQ(reading->frameNo, frameNo) << w << "x" << h;
        }
    }
}

TEST(H264Codec, TheStreamCarriesPicturesUpsideDown) {
    // Decoded with no knowledge of the channel, the stream's first row is the picture's bottom row:
    // the top-left of the coded image is the pattern's bottom-left (blue).
    auto encoder = H264Encoder::create({160, 120, 96, false, 15, 5});
    auto decoder = H264Decoder::create(160, 120);
    const auto packet = encoder->encode(patternPicture(0, 160, 120), 160, 120);
    const auto decoded = decoder->decode(packet.data);
    ASSERT_FALSE(decoded.empty());
    const std::uint8_t* firstRowPixel = &decoded[(10 * 160 + 20) * 3];  // row 10, column 20
    EXPECT_GT(firstRowPixel[0], 180);  // B
    EXPECT_LT(firstRowPixel[2], 80);   // R
}

// Kilobits per second of ten seconds (150 frames) of the pattern at 160 × 120, with noise of up to
// ±amplitude added to every byte, as a dim camera adds it.
double tenSecondsKbit(int amplitude) {
    auto encoder = H264Encoder::create({160, 120, 96, false, 15, 5});
    std::uint32_t x = 7;
    std::size_t bytes = 0;
    for (std::uint32_t n = 0; n < 150; ++n) {
        auto picture = patternPicture(n, 160, 120);
        if (amplitude > 0)
            for (auto& b : picture) {
                x = x * 1664525u + 1013904223u;
                const int v = b + static_cast<int>((x >> 16) % static_cast<std::uint32_t>(2 * amplitude + 1)) - amplitude;
                b = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
            }
        bytes += encoder->encode(picture, 160, 120).data.size();
    }
    return static_cast<double>(bytes) * 8 / 10 / 1000;
}

TEST(H264Codec, TenSecondsOfPatternKeepToTheChannelsBitRate) {
    // The encoder aims at 57.6 kbit/s (a buffer of 86.4 kbit) within quantisers 25..32. The plain
    // pattern is flat colour: at quantiser 25, the best quality allowed, it needs far less than the
    // budget, and the rate control must not pad it. A noisy picture needs about the budget: the
    // average of ten seconds stays within a quarter of it (a key frame every 5 frames makes the
    // short-term rate swing, ten seconds evens that out).
    const double plain = tenSecondsKbit(0);
    const double noisy = tenSecondsKbit(32);
    RecordProperty("plain_kbit_per_s", std::to_string(plain));
    RecordProperty("noisy_kbit_per_s", std::to_string(noisy));
    EXPECT_GT(plain, 5.0);
    EXPECT_LT(plain, 57.6);
    EXPECT_GT(noisy, 57.6 * 0.75);
    EXPECT_LT(noisy, 57.6 * 1.25);
}

TEST(H264Codec, PicturesOfAnotherSizeAreScaledToTheEncodersAndDecodersSize) {
    auto encoder = H264Encoder::create({320, 240, 96, false, 15, 5});
    ASSERT_TRUE(encoder);
    // A camera that delivers 640 × 480 instead of 320 × 240.
    const auto packet = encoder->encode(patternPicture(77, 640, 480), 640, 480);
    ASSERT_FALSE(packet.data.empty());
    // A decoder told 160 × 120 gets a 320 × 240 stream: it scales into the announced size.
    auto decoder = H264Decoder::create(160, 120);
    const auto decoded = decoder->decode(packet.data);
    ASSERT_EQ(decoded.size(), 160u * 120 * 3);
    const auto reading = pattern::readBottomUpBgr(decoded, 160, 120);
    ASSERT_TRUE(reading);
    EXPECT_TRUE(reading->upright());
    EXPECT_EQ(reading->frameNo, 77u);
    EXPECT_TRUE(encoder->encode(std::vector<std::uint8_t>(10), 640, 480).data.empty());
}

TEST(H264Codec, RefusesImpossibleSizesAndSurvivesGarbage) {
    EXPECT_FALSE(H264Decoder::create(0, 120));
    EXPECT_FALSE(H264Decoder::create(160, 0));
    EXPECT_FALSE(H264Decoder::create(4097, 16));
    EXPECT_FALSE(H264Decoder::create(-5, 16));
    EXPECT_TRUE(H264Decoder::create(1, 1));
    EXPECT_FALSE(H264Encoder::create({0, 120, 96, false, 15, 5}));
    EXPECT_FALSE(H264Encoder::create({160, 120, 96, false, 0, 5}));

    auto decoder = H264Decoder::create(160, 120);
    std::vector<std::uint8_t> junk(5000);
    std::uint32_t x = 12345;
    for (int round = 0; round < 50; ++round) {
        for (auto& b : junk) {
            x = x * 1103515245u + 12345u;
            b = static_cast<std::uint8_t>(x >> 24);
        }
        if (round % 2) junk[0] = 0, junk[1] = 0, junk[2] = 1;  // looks like a start code
        const auto out = decoder->decode(junk);
        EXPECT_TRUE(out.empty() || out.size() == 160u * 120 * 3);
    }
    // And a real stream afterwards still decodes from its key frame.
    auto encoder = H264Encoder::create({160, 120, 96, false, 15, 5});
    const auto packet = encoder->encode(patternPicture(5, 160, 120), 160, 120);
    const auto decoded = decoder->decode(packet.data);
    ASSERT_FALSE(decoded.empty());
    EXPECT_EQ(pattern::readBottomUpBgr(decoded, 160, 120)->frameNo, 5u);
}

}  // namespace
}  // namespace veltrin::video

namespace veltrin::video {
namespace {

// A camera delivering another size than asked: the own window's picture is resized by nearest
// pixel, rows kept in order (bottom-up stays bottom-up).
TEST(ScaleBgrNearest, ResizesKeepingRowOrderAndRefusesEmptySizes) {
    // 2 x 2: bottom row red, blue; top row green, white (bottom-up BGR).
    const std::vector<std::uint8_t> small{0, 0, 255, 255, 0, 0, 0, 255, 0, 255, 255, 255};
    std::vector<std::uint8_t> big;
    ScaleBgrNearest(small.data(), 2, 2, big, 4, 4);
    ASSERT_EQ(big.size(), 4u * 4u * 3u);
    auto pixel = [&](int x, int y) { return std::vector<std::uint8_t>(big.begin() + (y * 4 + x) * 3, big.begin() + (y * 4 + x) * 3 + 3); };
    EXPECT_EQ(pixel(0, 0), (std::vector<std::uint8_t>{0, 0, 255}));
    EXPECT_EQ(pixel(3, 1), (std::vector<std::uint8_t>{255, 0, 0}));
    EXPECT_EQ(pixel(1, 2), (std::vector<std::uint8_t>{0, 255, 0}));
    EXPECT_EQ(pixel(3, 3), (std::vector<std::uint8_t>{255, 255, 255}));

    std::vector<std::uint8_t> one;
    ScaleBgrNearest(big.data(), 4, 4, one, 1, 1);
    EXPECT_EQ(one, (std::vector<std::uint8_t>{0, 0, 255}));
    ScaleBgrNearest(big.data(), 4, 4, one, 0, 3);
    EXPECT_TRUE(one.empty());
}

}  // namespace
}  // namespace veltrin::video
