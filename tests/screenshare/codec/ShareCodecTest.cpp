// The frame codec: piece geometry, the target-size rule, the palette and 5-6-5 widening, and
// round trips through packing, compression and the viewer's picture for every painted plane size.
#include <gtest/gtest.h>

#include <random>

#include "screenshare/codec/Deflater.h"
#include "screenshare/codec/FrameEncoder.h"
#include "screenshare/codec/ShareGeometry.h"
#include "screenshare/codec/SharePicture.h"
#include "wire/VCTools.h"

using namespace veltrin;
using namespace veltrin::share;

namespace {

TAppShareStruct describe(int w, int h, std::uint8_t format = kPixelFormatBgr24, int pieces = kPiecesPerLine) {
    TAppShareStruct s;
    s.PixFrmt = format;
    s.TargetWidth = w;
    s.TargetHeight = h;
    s.PiecesPerLine = pieces;
    return s;
}

std::vector<std::uint32_t> randomPicture(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint32_t> v(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (auto& p : v) p = rng() | 0xFF000000u;
    return v;
}

// The RGBA bytes a viewer should hold for these 32-bit values.
std::vector<std::uint8_t> rgbaOf(const std::vector<std::uint32_t>& v) {
    std::vector<std::uint8_t> out;
    for (std::uint32_t p : v) {
        out.push_back(static_cast<std::uint8_t>(p));
        out.push_back(static_cast<std::uint8_t>(p >> 8));
        out.push_back(static_cast<std::uint8_t>(p >> 16));
        out.push_back(255);
    }
    return out;
}

std::uint32_t readInt(const Bytes& b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

}  // namespace

TEST(ShareGeometry, PiecesAndPlaneSizes) {
    // 1602 in five: four of 320 and a last of 322.
    for (int j = 0; j < 4; ++j) EXPECT_EQ(pieceOf(1602, 5, j).width, 320);
    EXPECT_EQ(pieceOf(1602, 5, 4).start, 1280);
    EXPECT_EQ(pieceOf(1602, 5, 4).width, 322);
    // Narrower than the pieces: the first pieces are empty, the last is the whole row.
    EXPECT_EQ(pieceOf(3, 5, 0).width, 0);
    EXPECT_EQ(pieceOf(3, 5, 4).width, 3);

    const std::pair<int, int> formats[] = {{3, 1}, {4, 4}, {5, 2}, {6, 3}, {0, 4}, {7, 4}, {255, 4}};
    for (auto [code, size] : formats) EXPECT_EQ(planeSizeOf(static_cast<std::uint8_t>(code)), size) << code;
}

TEST(ShareGeometry, TargetSizeRule) {
    struct Case {
        int w, h, q;
        double scale;
        int tw, th;
    } cases[] = {
        {2880, 1800, 1, 1.8, 1600, 1000},  // too wide at maximum quality: capped at 1600
        {2880, 1800, 4, 4, 720, 450},
        {1280, 800, 1, 1, 1280, 800},
        {1280, 800, 2, 2, 640, 400},
        {1600, 900, 1, 1, 1600, 900},      // exactly 1600 is not scaled further
        {1601, 900, 3, 3, 533, 300},
    };
    for (const Case& c : cases) {
        const TargetSize t = targetSizeFor(c.w, c.h, c.q);
        EXPECT_DOUBLE_EQ(t.scale, c.scale) << c.w << " q" << c.q;
        EXPECT_EQ(t.width, c.tw) << c.w << " q" << c.q;
        EXPECT_EQ(t.height, c.th) << c.w << " q" << c.q;
    }
}

TEST(ShareGeometry, PaletteEntries) {
    const auto& p = palette();
    EXPECT_EQ(p[0], 0x000000u);
    EXPECT_EQ(p[7], 0xC0C0C0u);
    EXPECT_EQ(p[22], 0xFF7C80u);
    EXPECT_EQ(p[127], 0xFF00CCu);
    EXPECT_EQ(p[233], 0xA50021u);
    EXPECT_EQ(p[246], 0xFFFBF0u);
    EXPECT_EQ(p[249], 0xFF0000u);
    EXPECT_EQ(p[255], 0xFFFFFFu);  // a short table would leave this black
}

TEST(FrameEncoder, KeyThenXorFramesAndStillScreen) {
    const int w = 1602, h = 3;
    FrameEncoder enc;
    const auto pic = randomPicture(w, h, 1);
    TAppShareFrame header;
    auto body = enc.encode(pic, w, h, header);
    EXPECT_EQ(header.FrameNo, 0);
    EXPECT_TRUE(header.KeyFrame);
    EXPECT_FALSE(header.XorFrame);
    EXPECT_EQ(header.MsecsOffset, 0);
    EXPECT_EQ(header.FrameSize, static_cast<std::int32_t>(body.size()));
    // Head, then every piece of every row in order with B, G, R per pixel.
    const Bytes& raw = enc.lastBody();
    ASSERT_EQ(raw.size(), 13u + 3u * (5u * 12u + 1602u * 3u));
    EXPECT_EQ(raw[0], 6);
    EXPECT_EQ(readInt(raw, 1), 1602u);
    EXPECT_EQ(readInt(raw, 5), 3u);
    EXPECT_EQ(readInt(raw, 9), 5u);
    std::size_t at = 13;
    for (std::uint32_t y = 0; y < 3; ++y)
        for (std::uint32_t j = 0; j < 5; ++j) {
            EXPECT_EQ(readInt(raw, at), y);
            EXPECT_EQ(readInt(raw, at + 4), j);
            const std::uint32_t n = readInt(raw, at + 8);
            EXPECT_EQ(n, j == 4 ? 322u : 320u);
            const std::uint32_t first = pic[y * w + j * 320];
            EXPECT_EQ(raw[at + 12], static_cast<std::uint8_t>(first >> 16));
            EXPECT_EQ(raw[at + 13], static_cast<std::uint8_t>(first >> 8));
            EXPECT_EQ(raw[at + 14], static_cast<std::uint8_t>(first));
            at += 12 + n * 3;
        }
    // A still screen: only the head is left, and it compresses to next to nothing.
    body = enc.encode(pic, w, h, header);
    EXPECT_EQ(header.FrameNo, 1);
    EXPECT_FALSE(header.KeyFrame);
    EXPECT_TRUE(header.XorFrame);
    EXPECT_EQ(enc.lastBody().size(), 13u);
    EXPECT_LT(body.size(), 32u);
    // One changed pixel in row 2, piece 3: that piece alone, XORed.
    auto changed = pic;
    changed[2 * w + 3 * 320 + 7] ^= 0x00010203u;
    enc.encode(changed, w, h, header);
    const Bytes& x = enc.lastBody();
    ASSERT_EQ(x.size(), 13u + 12u + 320u * 3u);
    EXPECT_EQ(readInt(x, 13), 2u);
    EXPECT_EQ(readInt(x, 17), 3u);
    EXPECT_EQ(x[25 + 7 * 3], 0x01);  // B of the XOR
    EXPECT_EQ(x[25 + 7 * 3 + 2], 0x03);
    // Alpha changes are not changes.
    auto alphaOnly = changed;
    for (auto& p : alphaOnly) p &= 0x00FFFFFFu;
    enc.encode(alphaOnly, w, h, header);
    EXPECT_EQ(enc.lastBody().size(), 13u);
    // Still again, then back to the first picture: the change is undone by the same piece.
    enc.encode(alphaOnly, w, h, header);
    EXPECT_EQ(enc.lastBody().size(), 13u);
    EXPECT_EQ(header.FrameNo, 4);
    enc.encode(pic, w, h, header);
    ASSERT_EQ(enc.lastBody().size(), 13u + 12u + 320u * 3u);
    EXPECT_EQ(readInt(enc.lastBody(), 13), 2u);
    EXPECT_EQ(readInt(enc.lastBody(), 17), 3u);
    // A new share starts over with a key frame.
    enc.restart();
    enc.encode(pic, w, h, header);
    EXPECT_TRUE(header.KeyFrame);
    EXPECT_EQ(header.FrameNo, 0);
}

// Through compression into a viewer: odd sizes, every frame XORed onto the last, and snapshots
// the sharer skipped (never given to the encoder) break nothing.
TEST(FrameEncoder, ViewerFollowsTheChainAtOddSizes) {
    for (auto [w, h] : {std::pair{1, 1}, {7, 5}, {1602, 3}, {333, 17}}) {
        FrameEncoder enc;
        auto viewer = SharePicture::create(describe(w, h, kPixelFormatBgr24, std::min(w, kPiecesPerLine)));
        ASSERT_TRUE(viewer);
        for (unsigned frame = 0; frame < 5; ++frame) {
            auto pic = randomPicture(w, h, 100 + frame);
            if (frame == 3) continue;  // skipped under back-pressure
            // Leave most of the picture as it was to get XOR frames with pieces left out.
            if (frame > 0)
                for (std::size_t i = 0; i < pic.size() * 3 / 4; ++i) pic[i] = randomPicture(w, h, 100)[i];
            TAppShareFrame header;
            const auto body = enc.encode(pic, w, h, header);
            ASSERT_EQ(viewer->applyFrame(header.XorFrame, body), SharePicture::Outcome::Painted);
            EXPECT_EQ(viewer->rgba(), rgbaOf(pic)) << w << "x" << h << " frame " << frame;
        }
    }
}

// Plane sizes 1 and 2 come from other clients: packed bodies in their pixel form, plain and XOR,
// decode to the palette and the widened 5-6-5 colours, and the server's key body rebuilds them.
TEST(SharePicture, PlaneSizesOneAndTwoRoundTrip) {
    for (auto [w, h] : {std::pair{5, 1}, {11, 7}, {1602, 2}}) {
        for (std::uint8_t format : {std::uint8_t{3}, std::uint8_t{5}}) {
            const int ps = planeSizeOf(format);
            std::mt19937 rng(w * 31u + format);
            const std::size_t bytes = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * static_cast<std::size_t>(ps);
            std::vector<std::uint8_t> plane(bytes), plane2(bytes), x(bytes);
            for (auto& b : plane) b = static_cast<std::uint8_t>(rng());
            plane2 = plane;
            for (std::size_t i = 0; i < bytes; i += 7) plane2[i] = static_cast<std::uint8_t>(rng());
            for (std::size_t i = 0; i < bytes; ++i) x[i] = plane[i] ^ plane2[i];

            auto viewer = SharePicture::create(describe(w, h, format));
            ASSERT_TRUE(viewer);
            Bytes body;
            packPlaneBody(plane, ps, format, w, h, 5 > w ? w : 5, false, body);
            ASSERT_EQ(viewer->applyBody(false, body), SharePicture::Outcome::Painted);
            packPlaneBody(x, ps, format, w, h, 5 > w ? w : 5, true, body);
            ASSERT_EQ(viewer->applyBody(true, body), SharePicture::Outcome::Painted);

            for (std::size_t i = 0; i < static_cast<std::size_t>(w) * static_cast<std::size_t>(h); ++i) {
                std::uint8_t r, g, b;
                if (ps == 1) {
                    ASSERT_EQ(viewer->indexes()[i], plane2[i]);  // indexes XOR, colours do not
                    const std::uint32_t c = palette()[plane2[i]];
                    r = static_cast<std::uint8_t>(c >> 16), g = static_cast<std::uint8_t>(c >> 8), b = static_cast<std::uint8_t>(c);
                } else {
                    const unsigned v = unsigned{plane2[i * 2]} | unsigned{plane2[i * 2 + 1]} << 8;
                    const unsigned r5 = v >> 11, g6 = v >> 5 & 63, b5 = v & 31;
                    r = static_cast<std::uint8_t>(r5 * 8 + r5 / 4), g = static_cast<std::uint8_t>(g6 * 4 + g6 / 16),
                    b = static_cast<std::uint8_t>(b5 * 8 + b5 / 4);
                }
                ASSERT_EQ(viewer->rgba()[i * 4], r) << i;
                ASSERT_EQ(viewer->rgba()[i * 4 + 1], g) << i;
                ASSERT_EQ(viewer->rgba()[i * 4 + 2], b) << i;
                ASSERT_EQ(viewer->rgba()[i * 4 + 3], 255);
            }
            // A late viewer starting from the server's key body sees the same picture.
            auto late = SharePicture::create(describe(w, h, format));
            ASSERT_EQ(late->applyBody(false, viewer->keyBody()), SharePicture::Outcome::Painted);
            EXPECT_EQ(late->rgba(), viewer->rgba());
            EXPECT_EQ(late->indexes(), viewer->indexes());
        }
    }
}

TEST(SharePicture, FiveSixFiveRedIsPureRed) {
    auto viewer = SharePicture::create(describe(1, 1, 5, 1));
    const std::vector<std::uint8_t> plane = {0x00, 0xF8};
    Bytes body;
    packPlaneBody(plane, 2, 5, 1, 1, 1, false, body);
    ASSERT_EQ(viewer->applyBody(false, body), SharePicture::Outcome::Painted);
    EXPECT_EQ(viewer->rgba(), (std::vector<std::uint8_t>{255, 0, 0, 255}));
}

// libdeflate's streams are standard zlib: the wire's zlib reads them, and libdeflate reads zlib's
// level 9 bodies from other clients.
TEST(Deflater, InteroperatesWithZlib) {
    const auto pic = randomPicture(64, 64, 7);
    Bytes raw;
    packBody24(pic.data(), 64, 64, 5, false, raw);
    Deflater d;
    Bytes packed;
    ASSERT_GT(d.compress(raw, packed), 0u);
    EXPECT_EQ(VCTools::decompressBytes(packed.data(), packed.size(), raw.size()), raw);
    Bytes z9;
    VCTools::compressData(raw.data(), raw.size(), 9, z9);
    std::vector<std::uint8_t> out(raw.size());
    EXPECT_EQ(d.inflate(z9, out), static_cast<std::ptrdiff_t>(raw.size()));
    EXPECT_EQ(out, raw);
    // One byte too small a buffer: refused, not overrun.
    std::vector<std::uint8_t> small(raw.size() - 1);
    EXPECT_EQ(d.inflate(z9, small), -1);
}
