// Pictures in whiteboard objects from a hostile server: declared sizes far past what they carry,
// deep and palette pictures that decode to far more than they weigh, bytes of another format than
// declared and compressed data that stops short. Each row sends picture objects onto the board on
// screen of a fresh real client (see HostileCase.h for what every row must hold).

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <zlib.h>

#include "tests/hostile/HostileCase.h"
#include "whiteboard/TPaintObject.h"
#include "wire/CommandIds.h"

namespace veltrin::testing {
namespace {

constexpr std::uint32_t kOther = HostileSession::kOtherUid;

QByteArray be32(std::uint32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    return b;
}

QByteArray pngChunk(const char* type, const QByteArray& data) {
    const QByteArray typed = QByteArray(type, 4) + data;
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), static_cast<uInt>(typed.size())));
    return be32(static_cast<std::uint32_t>(data.size())) + typed + be32(crc);
}

// A PNG of `width` x `height` whose every row is `rowBytes` zero bytes after its filter byte, with
// the declared bit depth and colour type, compressed by streaming so that the test never holds
// the whole picture. `keepPercent` below 100 cuts the compressed data short; `rows` (when given)
// is how many rows the data holds, fewer than the picture declares.
QByteArray png(std::uint32_t width, std::uint32_t height, int bitDepth, int colourType, std::size_t rowBytes,
               const QByteArray& extraChunks = {}, int keepPercent = 100, std::uint32_t rows = 0) {
    QByteArray ihdr = be32(width) + be32(height);
    ihdr += char(bitDepth);
    ihdr += char(colourType);
    ihdr += QByteArray(3, '\0');
    z_stream z{};
    deflateInit(&z, 6);
    std::vector<Bytef> row(rowBytes + 1, 0);
    std::vector<Bytef> out(1 << 20);
    QByteArray idat;
    if (rows == 0) rows = height;
    for (std::uint32_t y = 0; y < rows; ++y) {
        // Palette rows walk through every index, most of them past the palette's end.
        if (colourType == 3)
            for (std::size_t x = 1; x < row.size(); ++x) row[x] = static_cast<Bytef>((x + y) & 0xFF);
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(row.size());
        const int flush = y + 1 == rows ? Z_FINISH : Z_NO_FLUSH;
        do {
            z.next_out = out.data();
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            idat.append(reinterpret_cast<const char*>(out.data()), qsizetype(out.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    idat.truncate(idat.size() * keepPercent / 100);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr) + extraChunks + pngChunk("IDAT", idat) +
           pngChunk("IEND", {});
}

// A new picture object on board 1 whose body carries `image` as its encoded picture, declared as
// `dataType`.
QByteArray pictureObject(std::int32_t objectId, const QByteArray& image, std::int32_t dataType = 2) {
    wb::TPaintObject object(static_cast<std::int32_t>(kOther), objectId, 1);
    object.FTyp = wb::kImage;
    object.FX2 = 400;
    object.FY2 = 300;
    Bytes body;
    object.SaveToMD(body, false, dataType);
    // The body ends with its has-image byte: 1, then the picture as the writer would put it.
    QByteArray bodyBytes(reinterpret_cast<const char*>(body.data()), qsizetype(body.size()) - 1);
    bodyBytes += char(1);
    bodyBytes += le32(static_cast<std::uint32_t>(dataType)) + le32(static_cast<std::uint32_t>(image.size())) + image;
    TPaintObjectHeader header = object.header(TPaintObjectHeader::kNewObject, static_cast<std::int32_t>(bodyBytes.size()));
    header.isImage = true;
    Bytes md;
    header.writeToMD(md);
    return frame(cmd::PaintXObject, kOther, QByteArray(reinterpret_cast<const char*>(md.data()), qsizetype(md.size())) + bodyBytes);
}

// The bytes are built by now: the case's measures start here.
void send(HostileSession& s, const QByteArray& bytes) {
    s.startMeasuring();
    ASSERT_TRUE(s.peer().inject(selector::Main, bytes));
}

QByteArray smallPng() {
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The board took the last object sent: the picture counts as one of its objects.
std::string boardTookObjects(HostileSession& s, int count) {
    const QString line = QStringLiteral("automation: board objects %1 ").arg(count);
    if (!waitUntil([&] { return s.client().logContains(line); }, std::chrono::seconds(20)))
        return "the board does not show " + std::to_string(count) + " objects";
    return {};
}

const HostileCase kPictureCases[] = {
    {"HugeDeclaredSize", Outcome::CarriesOn,
     [](HostileSession& s) {
         // 100,000 x 100,000, 2^31 - 1 and 16,384 square declared, four rows of data each.
         send(s, pictureObject(1, png(100000, 100000, 8, 6, 16, {}, 100, 4)) +
                     pictureObject(2, png(0x7FFFFFFF, 0x7FFFFFFF, 8, 2, 16, {}, 100, 4)) +
                     pictureObject(4, png(16384, 16384, 8, 6, 16, {}, 100, 4)) +
                     pictureObject(3, smallPng()));
     },
     [](HostileSession& s) { return boardTookObjects(s, 4); }},
    {"SixteenBitPictureOf8192Squared", Outcome::CarriesOn,
     [](HostileSession& s) { send(s, pictureObject(1, png(8192, 8192, 16, 6, 8192 * 8))); },
     [](HostileSession& s) { return boardTookObjects(s, 1); },
     "the picture is decoded on the main thread, and Qt's PNG reader decodes a 16-bit picture whole "
     "(512 MiB at 8192 x 8192) before it scales it down to the picture budget: about 1.1 GB at the peak and "
     "the main thread blocked for seconds"},
    {"PalettePictureWithIndexesPastThePalette", Outcome::CarriesOn,
     [](HostileSession& s) {
         const QByteArray palette = pngChunk("PLTE", QByteArray("\xff\x00\x00\x00\x00\xff", 6));
         // 2048 square: the cost of a picture's size on the main thread is the 16-bit row's.
         send(s, pictureObject(1, png(2048, 2048, 8, 3, 2048, palette)));
     },
     [](HostileSession& s) { return boardTookObjects(s, 1); }},
    {"CompressedPictureDataThatStopsShort", Outcome::CarriesOn,
     [](HostileSession& s) { send(s, pictureObject(1, png(2048, 2048, 8, 6, 2048 * 4, {}, 40))); }},
    {"BytesOfAnotherFormatThanDeclared", Outcome::CarriesOn,
     [](HostileSession& s) {
         QByteArray junk(100000, '\0');
         for (int i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>((i * 7919) & 0xFF);
         send(s, pictureObject(1, smallPng(), 1) + pictureObject(2, QByteArray("GIF89a") + junk) +
                     pictureObject(3, QByteArray("\xff\xd8\xff\xe0", 4) + junk) + pictureObject(4, junk) +
                     pictureObject(5, {}));
     }},
};

class Pictures : public ::testing::TestWithParam<HostileCase> {};

TEST_P(Pictures, Case) { runHostileCase(GetParam(), Channel::Main); }

INSTANTIATE_TEST_SUITE_P(Hostile, Pictures, ::testing::ValuesIn(kPictureCases), caseName);

}  // namespace
}  // namespace veltrin::testing
