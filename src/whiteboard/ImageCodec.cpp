/*
 * Converts whiteboard pictures to and from encoded bytes. Encoding writes PNG or JPEG to an
 * in-memory buffer, flattening transparency onto white for JPEG. Decoding rejects oversize input
 * and implausible declared sizes before reading. It lets the reader scale large pictures down to a
 * byte budget while decoding, then converts deep formats and checks the budget again on the
 * decoded result. sizeWithinBudget is the one place where that budget is turned into a size.
 */
#include "whiteboard/ImageCodec.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QImageWriter>

#include <cmath>

#include "wire/Log.h"

namespace veltrin::wb {

Bytes ImageCodec::encode(const QImage& image, std::int32_t dataType) {
    // A null image encodes to empty bytes, the same result as a failed write.
    if (image.isNull()) return {};
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, dataType == kPng ? QByteArrayLiteral("png") : QByteArrayLiteral("jpg"));
    // JPEG has no alpha; flatten onto white rather than letting transparent pixels turn black.
    QImage source = image;
    if (dataType != kPng && image.hasAlphaChannel()) {
        source = QImage(image.size(), QImage::Format_RGB32);
        source.fill(Qt::white);
        QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < argb.height(); ++y) {
            const auto* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            auto* dst = reinterpret_cast<QRgb*>(source.scanLine(y));
            for (int x = 0; x < argb.width(); ++x) {
                const QRgb p = src[x];
                const int inv = 255 - qAlpha(p);
                // The source is premultiplied, so adding the missing alpha to each channel
                // composites onto white. For example, fully transparent (0,0,0,0) becomes
                // (255,255,255), and half-opaque red (128,0,0,128) becomes (255,127,127).
                dst[x] = qRgb(qRed(p) + inv, qGreen(p) + inv, qBlue(p) + inv);
            }
        }
    }
    if (!writer.write(source)) return {};
    return Bytes(data.begin(), data.end());
}

QSize ImageCodec::sizeWithinBudget(QSize size, std::size_t maxDecodedBytes) {
    const std::int64_t pixels = static_cast<std::int64_t>(size.width()) * size.height();
    const std::int64_t budget = static_cast<std::int64_t>(maxDecodedBytes) / kDisplayBytesPerPixel;
    if (size.isEmpty() || pixels <= budget) return size;
    // Scaling both sides by the square root of the pixel ratio keeps the proportions. For example,
    // 8000x8000 against a 64 MiB budget (16,777,216 pixels) gives a scale of 0.512, about
    // 4096x4096.
    double scale = std::sqrt(static_cast<double>(budget) / static_cast<double>(pixels));
    QSize scaled;
    // Rounding can overshoot by a row or a column; step down until it fits.
    do {
        scaled = QSize(std::max(1, static_cast<int>(size.width() * scale)),
                       std::max(1, static_cast<int>(size.height() * scale)));
        // Each retry shrinks the scale by 0.1 %, and both sides stay at least 1, so the loop ends
        // once the product fits.
        scale *= 0.999;
    } while (static_cast<std::int64_t>(scaled.width()) * scaled.height() > budget);
    return scaled;
}

namespace {

// The formats pictures are drawn from hold at most four bytes a pixel; deeper ones are converted.
bool widerThanDisplay(const QImage& image) { return image.depth() > 32; }

}  // namespace

std::optional<QImage> ImageCodec::decode(std::span<const std::uint8_t> bytes, std::size_t maxDecodedBytes) {
    // Empty input and input over kMaxEncodedBytes are refused before any parsing.
    if (bytes.empty() || bytes.size() > kMaxEncodedBytes) return std::nullopt;
    // fromRawData does not copy, so the bytes must stay alive until the reader is done, which
    // holds within this call.
    QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // This limit is static on QImageReader, so it applies to every reader in the process.
    QImageReader::setAllocationLimit(kAllocationLimitMb);
    QImageReader reader(&buffer);
    // Orientation metadata is ignored, so the picture is used as stored.
    reader.setAutoTransform(false);
    const QSize declared = reader.size();
    // A size that cannot be read from the header is invalid and passes through to the read. A
    // declared empty size, or one above kMaxPixels, is refused.
    if (declared.isValid() &&
        (declared.isEmpty() || static_cast<std::int64_t>(declared.width()) * declared.height() > kMaxPixels)) {
        logf("A picture of %d x %d pixels is too large to show", declared.width(), declared.height());
        return std::nullopt;
    }
    // With no declared size, the target equals the declared value, so no scaled read is requested.
    const QSize target = declared.isValid() ? sizeWithinBudget(declared, maxDecodedBytes) : declared;
    if (target != declared) {
        reader.setScaledSize(target);
        logf("A picture of %d x %d pixels is shown at %d x %d", declared.width(), declared.height(), target.width(),
             target.height());
    }
    QImage image = reader.read();
    if (image.isNull()) return std::nullopt;
    if (widerThanDisplay(image))
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                              : QImage::Format_RGB32);
    // A picture whose header did not tell its size, or told another than it has.
    if (const QSize fits = sizeWithinBudget(image.size(), maxDecodedBytes); fits != image.size())
        image = image.scaled(fits, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

}  // namespace veltrin::wb
