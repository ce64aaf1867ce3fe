// What a viewer does with bodies and descriptions at and past every bound: malformed pieces end a
// frame with the earlier pieces painted, bad bodies change nothing, impossible pictures are refused.
#include <gtest/gtest.h>

#include "screenshare/codec/Deflater.h"
#include "screenshare/codec/FrameEncoder.h"
#include "screenshare/codec/ShareGeometry.h"
#include "screenshare/codec/SharePicture.h"
#include "wire/VCTools.h"

using namespace veltrin;
using namespace veltrin::share;

namespace {

// Every test describes a 10 by 4 picture with five pieces per row, so each piece is two pixels
// wide and piece j of a row starts at x = 2 * j; piece 4 of row 3 ends on the last pixel.
constexpr int W = 10, H = 4, P = 5;

// Pieces come before the format here, so describe(W, H, P, 4) asks for format 4.
TAppShareStruct describe(int w, int h, int pieces = P, std::uint8_t format = kPixelFormatBgr24) {
    TAppShareStruct s;
    s.PixFrmt = format;
    s.TargetWidth = w;
    s.TargetHeight = h;
    s.PiecesPerLine = pieces;
    return s;
}

// Appends v least significant byte first, the order of every integer in a body head and a piece
// head.
void putInt(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Builds the 13-byte body head: the leading byte 6 that the encoder also writes, then width,
// height and pieces per line. The defaults agree with describe(), so only a test that passes other
// values makes a head that disagrees with the picture.
Bytes head(std::uint32_t w = W, std::uint32_t h = H, std::uint32_t p = P) {
    Bytes b{6};
    putInt(b, w);
    putInt(b, h);
    putInt(b, p);
    return b;
}

// A piece of n pixels all of one B, G, R value; `pixels` overrides how many are written.
void piece(Bytes& b, std::uint32_t y, std::uint32_t j, std::uint32_t n, std::uint8_t value, int pixels = -1) {
    putInt(b, y);
    putInt(b, j);
    putInt(b, n);
    // With pixels at -1, exactly n three-byte pixels follow the 12-byte piece head; a smaller
    // count makes a piece whose n runs past the end of the body.
    const int count = pixels < 0 ? static_cast<int>(n) : pixels;
    for (int i = 0; i < count * 3; ++i) b.push_back(value);
}

// The red byte of pixel (x, y).
int red(const SharePicture& p, int x, int y) { return p.rgba()[static_cast<std::size_t>(y * p.width() + x) * 4]; }

}  // namespace

TEST(SharePictureBounds, MalformedPiecesEndTheFrameAfterWhatCameBefore) {
    struct Row {
        const char* what;
        std::uint32_t y, j, n;
        int pixels;  // bytes actually present, in pixels; -1 all
        SharePicture::Outcome outcome;
    } rows[] = {
        {"j = P", 0, 5, 2, -1, SharePicture::Outcome::Cut},
        {"y = H", 4, 0, 2, -1, SharePicture::Outcome::Cut},
        {"n = 0", 1, 0, 0, -1, SharePicture::Outcome::Cut},
        {"n = W + 1", 1, 0, 11, -1, SharePicture::Outcome::Cut},
        {"n = W, spilling into the next row", 1, 4, 10, -1, SharePicture::Outcome::Painted},
        {"last pixel at the end", 3, 4, 2, -1, SharePicture::Outcome::Painted},
        {"last pixel past the end", 3, 4, 3, -1, SharePicture::Outcome::Cut},
        {"pixels cut short", 1, 1, 2, 1, SharePicture::Outcome::Cut},
        {"huge n", 0, 0, 0xFFFFFFFFu, 0, SharePicture::Outcome::Cut},
        {"huge y", 0x7FFFFFFFu, 0, 1, -1, SharePicture::Outcome::Cut},
    };
    // Worked case "last pixel past the end": row 3, piece 4 starts at pixel 3 * 10 + 8 = 38, and n
    // = 3 would write pixels 38 to 40 of a 40-pixel picture. With n = 2 it stops at 39 and paints.
    // A run of n = 10 from row 1, piece 4 only reaches pixel 27, so spilling into the next row is
    // allowed.
    for (const Row& r : rows) {
        auto picture = SharePicture::create(describe(W, H));
        Bytes body = head();
        // The good 0x11 piece before each bad one shows that pieces already read stay painted when
        // a later piece ends the frame.
        piece(body, 0, 0, 2, 0x11);  // a good piece first
        piece(body, r.y, r.j, r.n, 0x22, r.pixels);
        EXPECT_EQ(picture->applyBody(false, body), r.outcome) << r.what;
        EXPECT_EQ(red(*picture, 0, 0), 0x11) << r.what;
        EXPECT_EQ(picture->rgba().size(), static_cast<std::size_t>(W * H * 4)) << r.what;
        // Only cut rows are checked, because painted rows legitimately hold 0x22; on a cut, no
        // pixel of the bad piece may have been written, not even partly.
        if (r.outcome == SharePicture::Outcome::Cut) {
            int painted = 0;
            for (std::size_t i = 0; i < picture->rgba().size(); i += 4) painted += picture->rgba()[i] == 0x22;
            EXPECT_EQ(painted, 0) << r.what;
        }
    }
    // A head cut short of a piece head ends the frame too.
    auto picture = SharePicture::create(describe(W, H));
    Bytes body = head();
    piece(body, 0, 0, 2, 0x11);
    // Three bytes where a 12-byte piece head would start.
    body.insert(body.end(), {1, 0, 0});
    EXPECT_EQ(picture->applyBody(false, body), SharePicture::Outcome::Cut);
    // Pixel (1, 0) is the second pixel of the good piece, so the whole piece was written before
    // the cut.
    EXPECT_EQ(red(*picture, 1, 0), 0x11);
}

TEST(SharePictureBounds, BodiesThatBelongToNoPictureAreDropped) {
    struct Row {
        const char* what;
        Bytes body;
    } rows[] = {
        {"shorter than the head", Bytes{6, 10, 0, 0}},
        {"other width", head(W + 1)},
        {"other height", head(W, H - 1)},
        {"P = 0", head(W, H, 0)},
        {"P = W + 1", head(W, H, W + 1)},
    };
    for (Row& r : rows) {
        auto picture = SharePicture::create(describe(W, H));
        // The valid 0x33 piece after each head shows that the body is refused before any piece is
        // read. In the "shorter than the head" row the piece's bytes complete the head: width
        // reads 10, 0, 0 plus the first zero byte of y, and height reads as 0, which is not H.
        piece(r.body, 0, 0, 2, 0x33);
        EXPECT_EQ(picture->applyBody(false, r.body), SharePicture::Outcome::Dropped) << r.what;
        EXPECT_EQ(red(*picture, 0, 0), 0) << r.what;
    }
    // P = W is fine: one pixel per piece.
    auto picture = SharePicture::create(describe(W, H, W));
    Bytes body = head(W, H, W);
    piece(body, 2, 9, 1, 0x44);
    EXPECT_EQ(picture->applyBody(false, body), SharePicture::Outcome::Painted);
    EXPECT_EQ(red(*picture, 9, 2), 0x44);
}

TEST(SharePictureBounds, CompressedBodiesThatFailOrOverflowChangeNothing) {
    Bytes body = head();
    piece(body, 0, 0, 2, 0x55);
    Bytes packed;
    VCTools::compressData(body.data(), body.size(), 9, packed);

    // A truncated stream, a stream with a flipped byte and an empty stream must each be Dropped
    // and leave pixel (0, 0) black.
    auto picture = SharePicture::create(describe(W, H));
    Bytes truncated(packed.begin(), packed.end() - 5);
    EXPECT_EQ(picture->applyFrame(false, truncated), SharePicture::Outcome::Dropped);
    Bytes garbage = packed;
    garbage[2] ^= 0xFF;
    EXPECT_EQ(picture->applyFrame(false, garbage), SharePicture::Outcome::Dropped);
    EXPECT_EQ(picture->applyFrame(false, {}), SharePicture::Outcome::Dropped);
    EXPECT_EQ(red(*picture, 0, 0), 0);

    // More than the largest body this picture can have (every piece of every row) is refused
    // without growing anything.
    const std::size_t largest = *maxBodySize(W, H, P, 3);
    Bytes bomb = head();
    bomb.resize(largest + 1, 0);
    VCTools::compressData(bomb.data(), bomb.size(), 9, packed);
    EXPECT_EQ(picture->applyFrame(false, packed), SharePicture::Outcome::Dropped);
    bomb.resize(largest);
    VCTools::compressData(bomb.data(), bomb.size(), 9, packed);
    EXPECT_NE(picture->applyFrame(false, packed), SharePicture::Outcome::Dropped);

    // The same good body, compressed intact, still paints afterwards, so the failures above left
    // nothing behind.
    VCTools::compressData(body.data(), body.size(), 9, packed);
    EXPECT_EQ(picture->applyFrame(false, packed), SharePicture::Outcome::Painted);
    EXPECT_EQ(red(*picture, 0, 0), 0x55);
}

// XOR pieces apply to a picture that starts black: 0x0F ^ 0 gives 0x0F at (2, 1), the first pixel
// of row 1, piece 1, while alpha stays 255. The same body applied again XORs the red back to 0.
TEST(SharePictureBounds, XorBeforeAnyKeyPaintsOntoBlack) {
    auto picture = SharePicture::create(describe(W, H));
    Bytes body = head();
    piece(body, 1, 1, 2, 0x0F);
    EXPECT_EQ(picture->applyBody(true, body), SharePicture::Outcome::Painted);
    EXPECT_EQ(red(*picture, 2, 1), 0x0F);
    EXPECT_EQ(picture->rgba()[static_cast<std::size_t>(1 * W + 2) * 4 + 3], 255);
    EXPECT_EQ(picture->applyBody(true, body), SharePicture::Outcome::Painted);
    EXPECT_EQ(red(*picture, 2, 1), 0);
}

// Rows pin the bounds: 16384 wide is made and 16385 is not. 16384 * 4097 * 4 bytes of RGBA is
// 65536 bytes over 256 MiB, and 4096 rows would hit it exactly.
TEST(SharePictureBounds, ImpossiblePicturesAreRefused) {
    struct Row {
        const char* what;
        TAppShareStruct share;
        bool made;
    } rows[] = {
        {"empty", describe(0, 10), false},
        {"negative", describe(-5, 10), false},
        {"16384 wide", describe(16384, 1, 5), true},
        {"16385 wide", describe(16385, 1), false},
        {"over 256 MiB", describe(16384, 4097), false},
        {"P = 0", describe(10, 10, 0), false},
        {"P = W + 1", describe(10, 10, 11), false},
        {"1 x 1", describe(1, 1, 1), true},
    };
    // A refused description comes back from create as a null pointer.
    for (const Row& r : rows) EXPECT_EQ(SharePicture::create(r.share) != nullptr, r.made) << r.what;
}

// Pixel formats without a painter still have their pieces read (and skipped) whole.
TEST(SharePictureBounds, UnpaintedFormatsAreReadNotPainted) {
    // Format 4 has a plane size of 4 bytes, so a two-pixel piece carries 8 bytes. These are
    // consumed so that the body ends cleanly as Painted, yet pixel (0, 0) stays black and no key
    // body is kept.
    auto picture = SharePicture::create(describe(W, H, P, 4));
    ASSERT_TRUE(picture);
    Bytes body = head();
    putInt(body, 0);
    putInt(body, 0);
    putInt(body, 2);
    body.insert(body.end(), 8, 0x77);
    EXPECT_EQ(picture->applyBody(false, body), SharePicture::Outcome::Painted);
    EXPECT_EQ(red(*picture, 0, 0), 0);
    EXPECT_TRUE(picture->keyBody().empty());
}
