// A shared screen from a hostile server: a share announced by another participant with sizes that
// cannot be allocated or wrap, then frames whose pieces lie outside the picture, whose compressed
// bodies inflate past any plausible picture or stop short, XOR frames before any key frame and
// sizes of zero. See HostileCase.h for what every row must hold.

#include <zlib.h>

#include "tests/hostile/HostileCase.h"
#include "wire/AppShareRecords.h"
#include "wire/CommandIds.h"

namespace veltrin::testing {
namespace {

// Every share announcement and frame below is framed as coming from this other participant, never
// from the client under test.
constexpr std::uint32_t kOther = HostileSession::kOtherUid;


// Builds the announcement of a share by the other participant. Source and target sizes are the
// same and the scale is 1, so each row sets one picture size. `pixelFormat` and `pieces` let the
// rows announce other plane formats or zero pieces per line.
QByteArray shareStart(std::uint32_t width, std::uint32_t height, std::uint8_t pixelFormat = 6, std::int32_t pieces = 5) {
    TAppShareStruct share;
    share.ShareUserId = static_cast<std::int32_t>(kOther);
    share.PixFrmt = pixelFormat;
    share.SourceWidth = static_cast<std::int32_t>(width);
    share.SourceHeight = static_cast<std::int32_t>(height);
    share.TargetWidth = static_cast<std::int32_t>(width);
    share.TargetHeight = static_cast<std::int32_t>(height);
    share.ScaleFactorX = share.ScaleFactorY = 1;
    share.CompressionLevel = 9;
    share.PiecesPerLine = pieces;
    share.FrameInterval = 250;
    share.ShareUserName = "Hostile Sharer";
    share.ShareTitle = "My Screen";
    Bytes md;
    share.writeToMD(md);
    // The written record is followed by one extra byte, 0x01.
    return frame(cmd::AppShareStart, kOther, bytesOf(md) + QByteArray(1, '\x01'));
}

// The inflated body: format byte, W, H, P, then the pieces as given.
QByteArray bodyHead(std::uint32_t width, std::uint32_t height, std::uint32_t pieces, std::uint8_t format = 6) {
    // 13 bytes: one format byte, then width, height and piece count as little-endian 32-bit
    // values. For example, bodyHead(320, 200, 5) gives 1 + 4 + 4 + 4 = 13 bytes.
    return QByteArray(1, char(format)) + le32(width) + le32(height) + le32(pieces);
}
// A 12-byte head of row, piece index and pixel count, with no byte count of its own. The rows pair
// n = 64 with 192 bytes for format 6, 64 for format 3 and 256 for format 4.
QByteArray piece(std::uint32_t y, std::uint32_t j, std::uint32_t n, const QByteArray& pixels) {
    return le32(y) + le32(j) + le32(n) + pixels;
}

// One-shot compress2 at level 9 into a buffer sized by compressBound, the most it can write.
QByteArray deflated(const QByteArray& plain) {
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    QByteArray out(static_cast<qsizetype>(size), '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(plain.constData()),
              static_cast<uLong>(plain.size()), 9);
    // compress2 set `size` to the bytes it really wrote, so the unused tail of the bound is
    // dropped.
    out.truncate(static_cast<qsizetype>(size));
    return out;
}

// `total` zero bytes after `head`, deflated by streaming.
QByteArray deflatedZeros(const QByteArray& head, std::size_t total) {
    z_stream z{};
    deflateInit(&z, 9);
    QByteArray out;
    std::vector<Bytef> zeros(1 << 20, 0), buffer(1 << 20);
    // Feeds one block to deflate. The inner loop runs again whenever the output buffer came back
    // completely full, because deflate may still have output waiting.
    auto pump = [&](const Bytef* data, std::size_t size, int flush) {
        z.next_in = const_cast<Bytef*>(data);
        z.avail_in = static_cast<uInt>(size);
        do {
            z.next_out = buffer.data();
            z.avail_out = static_cast<uInt>(buffer.size());
            deflate(&z, flush);
            out.append(reinterpret_cast<const char*>(buffer.data()), qsizetype(buffer.size() - z.avail_out));
        } while (z.avail_out == 0);
    };
    // The head goes in first without flushing, so it and the zeros form one stream.
    pump(reinterpret_cast<const Bytef*>(head.constData()), std::size_t(head.size()), Z_NO_FLUSH);
    // Zeros go in 1 MiB steps, and only the last step finishes the stream. For 300 << 20 bytes
    // that is 300 steps, the 300th with Z_FINISH.
    for (std::size_t left = total; left > 0;) {
        const std::size_t step = std::min(left, zeros.size());
        left -= step;
        pump(zeros.data(), step, left == 0 ? Z_FINISH : Z_NO_FLUSH);
    }
    deflateEnd(&z);
    return out;
}

// Key and XOR are always opposite. FrameSize is the body's real size unless `declaredSize`
// overrides it.
QByteArray shareFrame(const QByteArray& body, bool xorFrame, std::int32_t frameNo = 0,
                      std::optional<std::uint32_t> declaredSize = std::nullopt) {
    TAppShareFrame header;
    header.FrameNo = frameNo;
    header.KeyFrame = !xorFrame;
    header.XorFrame = xorFrame;
    // The unsigned claim is cast to the signed field: 0x7FFFFFFF stays the largest int32, and
    // 0xFFFFFFFF becomes -1.
    header.FrameSize = static_cast<std::int32_t>(declaredSize.value_or(static_cast<std::uint32_t>(body.size())));
    Bytes md;
    header.writeToMD(md);
    return frame(cmd::AppShareFrame, kOther, bytesOf(md) + body);
}

// A key frame of the whole 320 x 200 picture in B, G, R.
QByteArray keyFrame320() {
    // 200 rows of 5 pieces of 64 pixels cover 320 pixels across. Each piece is 12 + 192 bytes, so
    // the plain body is 13 + 1000 × 204 = 204,013 bytes.
    QByteArray plain = bodyHead(320, 200, 5);
    for (std::uint32_t y = 0; y < 200; ++y)
        for (std::uint32_t j = 0; j < 5; ++j) plain += piece(y, j, 64, QByteArray(64 * 3, '\x40'));
    // Sent as frame 0, a key frame, so the XOR frames that follow have a full picture under them.
    return shareFrame(deflated(plain), false);
}

// The bytes are built by now: the case's measures start here.
void send(HostileSession& s, const QByteArray& bytes) {
    // Measuring starts after every byte is built, so slow building, such as deflating 300 MiB, is
    // never counted against the client.
    s.startMeasuring();
    ASSERT_TRUE(s.peer().inject(selector::Main, bytes));
}

// Every row expects Outcome::CarriesOn and gives no check of its own.
const HostileCase kShareCases[] = {
    {"ZeroSizes", Outcome::CarriesOn,
     [](HostileSession& s) {
         // The 0 × 0 share, then a share of zero pieces per line with a zero-pixel piece, then an
         // empty body and a zero-pixel piece in a normal share.
         send(s, shareStart(0, 0) + shareFrame(deflated(bodyHead(0, 0, 5)), false) +
                     shareStart(320, 200, 6, 0) + shareFrame(deflated(bodyHead(320, 200, 0) + piece(0, 0, 0, {})), false) +
                     shareStart(320, 200) + shareFrame({}, false) + shareFrame(deflated(bodyHead(320, 200, 5) + piece(0, 0, 0, {})), false));
     }},
    {"HugeAndWrappingPictureSizes", Outcome::CarriesOn,
     [](HostileSession& s) {
         // 0x20000001 × 8 = 0x100000008, which is 8 when cut to 32 bits. The 0xFFFFFFFF-wide share
         // gets no frame before the 100,000-square share replaces it. Its piece of 20,000 pixels
         // carries 20,000 × 3 = 60,000 bytes.
         send(s, shareStart(0x7FFFFFFF, 0x7FFFFFFF) + shareFrame(deflated(bodyHead(0x7FFFFFFF, 0x7FFFFFFF, 5)), false) +
                     shareStart(0x20000001, 8) + shareFrame(deflated(bodyHead(0x20000001, 8, 5) + piece(0, 0, 64, QByteArray(192, 'p'))), false) +
                     shareStart(0xFFFFFFFF, 2) + shareStart(100000, 100000) +
                     shareFrame(deflated(bodyHead(100000, 100000, 5) + piece(0, 0, 20000, QByteArray(60000, 'p'))), false));
     }},
    {"PiecesOutsideThePicture", Outcome::CarriesOn,
     [](HostileSession& s) {
         // These pieces follow a valid key frame, so they land as an XOR frame over a real
         // picture.
         QByteArray plain = bodyHead(320, 200, 5);
         plain += piece(200, 0, 64, QByteArray(192, 'a'));         // the row after the last
         plain += piece(0xFFFFFFFF, 0, 64, QByteArray(192, 'b'));  // row -1
         plain += piece(0, 5, 64, QByteArray(192, 'c'));           // the piece after the last
         plain += piece(0, 4, 0x7FFFFFFF, QByteArray(192, 'd'));   // wider than the picture
         // Piece 4 starts at x = 4 × 64 = 256, so 321 pixels would run to x = 577 on the last row.
         // 963 = 321 × 3 bytes.
         plain += piece(199, 4, 321, QByteArray(963, 'e'));        // past the buffer's end
         // The last frame's head says 640 × 400, a size the announced 320 × 200 share does not
         // have.
         send(s, shareStart(320, 200) + keyFrame320() + shareFrame(deflated(plain), true, 1) +
                     shareFrame(deflated(bodyHead(640, 400, 5) + piece(399, 4, 128, QByteArray(384, 'f'))), true, 2));
     }},
    {"PaletteAndOtherPlaneSizes", Outcome::CarriesOn,
     [](HostileSession& s) {
         // Format 3 pieces carry one byte per pixel, here 0xff for each pixel, sent once as a key
         // frame and once as an XOR frame.
         QByteArray palette = bodyHead(320, 200, 5, 3);
         for (std::uint32_t y = 0; y < 200; ++y)
             for (std::uint32_t j = 0; j < 5; ++j) palette += piece(y, j, 64, QByteArray(64, '\xff'));
         // Format 4 with 256 bytes for 64 pixels. The same body is then sent under a share
         // announced as format 200.
         QByteArray wide = bodyHead(320, 200, 5, 4) + piece(0, 0, 64, QByteArray(256, 'w'));
         send(s, shareStart(320, 200, 3) + shareFrame(deflated(palette), false) + shareFrame(deflated(palette), true, 1) +
                     shareStart(320, 200, 4) + shareFrame(deflated(wide), false) + shareStart(320, 200, 200) +
                     shareFrame(deflated(wide), false));
     }},
    {"XorBeforeAnyKeyFrame", Outcome::CarriesOn,
     [](HostileSession& s) {
         // Frames 7 and 8 are XOR frames for a share that has had no key frame. They carry piece 2
         // of every third row.
         QByteArray plain = bodyHead(320, 200, 5);
         for (std::uint32_t y = 0; y < 200; y += 3) plain += piece(y, 2, 64, QByteArray(192, '\x7f'));
         send(s, shareStart(320, 200) + shareFrame(deflated(plain), true, 7) + shareFrame(deflated(plain), true, 8));
     }},
    {"BodiesThatInflatePastThePicture", Outcome::CarriesOn,
     [](HostileSession& s) {
         // 300 MB of zeros (past any picture and past the inflater's ceiling), then 40 MB of valid
         // pieces for a 320 x 200 picture of 256 KB.
         QByteArray pieces = bodyHead(320, 200, 5);
         // 204 bytes per copy, so 41,943,040 / 204 means 205,604 copies to pass 40 MiB.
         const QByteArray one = piece(10, 1, 64, QByteArray(192, '\x33'));
         while (pieces.size() < (40 << 20)) pieces += one;
         // The first body is the head followed by 300 MiB of zeros. The second holds the repeated
         // pieces.
         send(s, shareStart(320, 200) + shareFrame(deflatedZeros(bodyHead(320, 200, 5), std::size_t(300) << 20), false) +
                     shareFrame(deflated(pieces), false));
     }},
    {"BodiesThatStopShortOrLieAboutTheirSize", Outcome::CarriesOn,
     [](HostileSession& s) {
         // The plain body is 13 + 12 + 192 = 217 bytes before compression.
         const QByteArray body = deflated(bodyHead(320, 200, 5) + piece(0, 0, 64, QByteArray(192, 'z')));
         QByteArray junk(5000, '\0');
         for (int i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 131) & 0xFF);
         // After a key frame: half the compressed body, the whole body under FrameSize claims of
         // 0x7FFFFFFF, -1 and its real size plus 100, then 5000 patterned bytes in place of a
         // compressed body.
         send(s, shareStart(320, 200) + keyFrame320() + shareFrame(body.left(body.size() / 2), true, 1) +
                     shareFrame(body, true, 2, 0x7FFFFFFF) + shareFrame(body, true, 3, 0xFFFFFFFF) +
                     shareFrame(body, true, 4, std::uint32_t(body.size() + 100)) + shareFrame(junk, true, 5));
     }},
};

class ScreenShare : public ::testing::TestWithParam<HostileCase> {};

// Each row runs on the main channel. The row's name comes from caseName.
TEST_P(ScreenShare, Case) { runHostileCase(GetParam(), Channel::Main); }

INSTANTIATE_TEST_SUITE_P(Hostile, ScreenShare, ::testing::ValuesIn(kShareCases), caseName);

}  // namespace
}  // namespace veltrin::testing
