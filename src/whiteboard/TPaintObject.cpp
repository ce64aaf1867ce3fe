/*
 * Turns a paint object into bytes and back, and gives its normalised geometry and message header.
 * encodeBody writes one field order used by both the message form (SaveToMD) and the stream form
 * (SaveToStream); they differ only in the alpha byte and the font encoding. LoadFromStream reads
 * that order back, and when the image arrives as PNG or JPEG it keeps the received bytes keyed by
 * the decoded image's cache key. readImageBytes hands those bytes to a later encode while the
 * image is unchanged and of the requested type, so an object passed on unchanged resends its image
 * without re-encoding it.
 */
#include "whiteboard/TPaintObject.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "whiteboard/ImageCodec.h"
#include "whiteboard/PaintCodec.h"
#include "wire/VCTools.h"

namespace veltrin::wb {

namespace {

// Non-finite values give 0; others are clamped to the int32 range and truncated toward zero, so
// −2.7 gives −2.
std::int32_t truncPoint(double v) {
    if (!std::isfinite(v)) return 0;
    constexpr double lo = std::numeric_limits<std::int32_t>::min();
    constexpr double hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::trunc(std::clamp(v, lo, hi)));
}

std::int32_t absDiff(std::int32_t a, std::int32_t b) {
    // Subtracting in 64 bits cannot overflow: INT32_MAX minus INT32_MIN is about 4.29e9, which is
    // then held at INT32_MAX.
    const std::int64_t d = std::llabs(static_cast<std::int64_t>(a) - b);
    return static_cast<std::int32_t>(std::min<std::int64_t>(d, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

TPaintObject::TPaintObject(std::int32_t userId, std::int32_t objectId, std::int32_t boardIndex)
    : FBorardIndex(boardIndex), FObjectID(objectId), FUserID(userId) {}

IntRect TPaintObject::normalizedRect() const {
    // The top-left is the smaller of each pair and the size is never negative, whichever way the
    // shape was drawn.
    return {std::min(FX, FX2), std::min(FY, FY2), absDiff(FX2, FX), absDiff(FY2, FY)};
}

void TPaintObject::normalizeCoordinates() {
    if (FX2 < FX) std::swap(FX, FX2);
    if (FY2 < FY) std::swap(FY, FY2);
}

void TPaintObject::encodeBody(Bytes& md, bool streamForm, bool saveImage, std::int32_t imageDataType) const {
    auto color = [&](const PaintColor& c) {
        VCTools::writeByteMD(md, PaintCodec::colorComponent(c.red));
        VCTools::writeByteMD(md, PaintCodec::colorComponent(c.green));
        VCTools::writeByteMD(md, PaintCodec::colorComponent(c.blue));
        // The message form writes 0 for alpha; only the stream form carries the colour's alpha.
        VCTools::writeByteMD(md, streamForm ? PaintCodec::colorComponent(c.alpha) : 0);
    };
    // LoadFromStream reads these fields back in exactly this order, so both must change together.
    VCTools::writeIntMD(md, FObjectID);
    VCTools::writeIntMD(md, FUserID);
    VCTools::writeIntMD(md, FTyp);
    VCTools::writeIntMD(md, FX);
    VCTools::writeIntMD(md, FY);
    VCTools::writeIntMD(md, FX2);
    VCTools::writeIntMD(md, FY2);
    VCTools::writeBooleanMD(md, FTransparent);
    VCTools::writeIntMD(md, FPenWidth);
    VCTools::writeUTF8IntStringMD(md, FText);
    PaintCodec::writeFontMD(md, FFont, streamForm);
    VCTools::writeIntMD(md, FRndRectRadius);
    VCTools::writeBooleanMD(md, FFrame);
    color(FColor);
    color(FBackColor);
    VCTools::writeIntMD(md, FQuadrant);
    VCTools::writeBooleanMD(md, FMultiLine);
    if (isStroke()) {
        // Hand points are written only for strokes, as truncated integers.
        VCTools::writeIntMD(md, FNumHandPoints());
        for (const HandPoint& p : FHandPoints) {
            VCTools::writeIntMD(md, truncPoint(p.x));
            VCTools::writeIntMD(md, truncPoint(p.y));
        }
    }
    Bytes image;
    // −1 means the object's own image type.
    std::int32_t dataType = imageDataType == -1 ? FImageType : imageDataType;
    if (saveImage && hasImage()) {
        // Bytes kept from loading are reused when they still match the image and type; otherwise
        // the image is encoded.
        if (const Bytes* read = readImageBytes(dataType))
            image = *read;
        else
            image = ImageCodec::encode(FObjectImage, dataType);
    }
    // An image that cannot be encoded is sent as none rather than as an empty block a receiver
    // would fail to decode.
    VCTools::writeBooleanMD(md, !image.empty());
    if (!image.empty()) {
        VCTools::writeIntMD(md, dataType);
        VCTools::writeIntMD(md, static_cast<std::int32_t>(image.size()));
        md.insert(md.end(), image.begin(), image.end());
    }
}

void TPaintObject::SaveToMD(Bytes& md, bool saveImage, std::int32_t imageDataType) const {
    encodeBody(md, false, saveImage, imageDataType);
}

bool TPaintObject::SaveToStream(OutputStream& os, bool saveImage, std::int32_t imageDataType) const {
    Bytes bytes;
    encodeBody(bytes, true, saveImage, imageDataType);
    return VCTools::writeToStream(os, bytes.data(), bytes.size());
}

Bytes TPaintObject::bodyBytes(bool saveImage, std::int32_t imageDataType) const {
    Bytes md;
    SaveToMD(md, saveImage, imageDataType);
    return md;
}

bool TPaintObject::LoadFromStream(InputStream& is) {
    FObjectID = VCTools::readInt(is);
    FUserID = VCTools::readInt(is);
    FTyp = VCTools::readInt(is);
    FX = VCTools::readInt(is);
    FY = VCTools::readInt(is);
    FX2 = VCTools::readInt(is);
    FY2 = VCTools::readInt(is);
    FTransparent = VCTools::readBoolean(is);
    FPenWidth = VCTools::readInt(is);
    FText = VCTools::readStringIntSize(is);
    FFont = VeltrinFont{};
    PaintCodec::readVeltrinFont(is, FFont);
    FRndRectRadius = VCTools::readInt(is);
    FFrame = VCTools::readBoolean(is);
    FColor = PaintCodec::readColor(is);
    // A text object's colour is taken from its font's colour rather than from the colour just
    // read.
    if (FTyp == kText) FColor = FFont.fontColor;
    FBackColor = PaintCodec::readColor(is);
    FQuadrant = VCTools::readInt(is);
    FMultiLine = VCTools::readBoolean(is);
    if (isStroke()) {
        FHandPoints.clear();
        const std::int32_t count = VCTools::readInt(is);
        // A count above the limit marks the stream unusable; a negative count reads no points.
        if (count > kMaxHandPoints) {
            is.markUnusable();
            return false;
        }
        // Grown as the points arrive: the count alone is not trusted for allocation.
        FHandPoints.reserve(static_cast<std::size_t>(std::clamp(count, 0, 4096)));
        // Reading stops at the first stream failure, keeping the points read so far.
        for (std::int32_t i = 0; i < count && VCTools::checkIS(is); ++i) {
            const std::int32_t x = VCTools::readInt(is);
            const std::int32_t y = VCTools::readInt(is);
            if (!VCTools::checkIS(is)) break;
            FHandPoints.push_back({static_cast<double>(x), static_cast<double>(y)});
        }
    }
    if (!VCTools::checkIS(is)) return false;
    if (!VCTools::readBoolean(is)) return VCTools::checkIS(is);
    VCTools::readInt(is);  // the sender's data type; the bytes say what they are
    const std::int32_t length = VCTools::readInt(is);
    if (!VCTools::checkIS(is)) return false;
    // A negative or oversized length marks the stream unusable and leaves no image.
    if (length < 0 || static_cast<std::size_t>(length) > ImageCodec::kMaxEncodedBytes) {
        is.markUnusable();
        FObjectImage = QImage();
        return false;
    }
    Bytes encoded;
    const ReadStatus status = VCTools::readPayload(is, static_cast<std::uint64_t>(length), encoded,
                                                   ImageCodec::kMaxEncodedBytes);
    // Only a completely read payload is decoded; a decode failure leaves an empty image while the
    // result can still be true.
    std::optional<QImage> image =
        status == ReadStatus::Complete ? ImageCodec::decode(encoded) : std::nullopt;
    FObjectImage = image ? std::move(*image) : QImage();
    // The cache key ties the kept bytes to this exact image; modifying FObjectImage changes its
    // key, and readImageBytes then refuses the bytes.
    readImageKey_ = FObjectImage.cacheKey();
    // Tests for the PNG signature; the next check tests for the JPEG start marker.
    readImageIsPng_ = encoded.size() >= 4 && encoded[0] == 0x89 && encoded[1] == 'P' && encoded[2] == 'N' &&
                      encoded[3] == 'G';
    const bool isJpeg = encoded.size() >= 3 && encoded[0] == 0xff && encoded[1] == 0xd8 && encoded[2] == 0xff;
    // Bytes are kept only when they decoded and are PNG or JPEG; anything else is forgotten and
    // will be re-encoded when saved.
    if (image && (readImageIsPng_ || isJpeg)) {
        readImage_ = std::move(encoded);
    } else {
        readImage_.clear();
        readImageKey_ = 0;
    }
    return status == ReadStatus::Complete;
}

const Bytes* TPaintObject::readImageBytes(std::int32_t dataType) const {
    // No kept bytes, or an image changed since loading, means the caller must encode.
    if (readImage_.empty() || readImageKey_ == 0 || readImageKey_ != FObjectImage.cacheKey()) return nullptr;
    // The encoder writes PNG for type 2 and JPEG for any other.
    if ((dataType == ImageCodec::kPng) != readImageIsPng_) return nullptr;
    return &readImage_;
}

TPaintObjectHeader TPaintObject::header(std::int32_t updateType, std::int32_t bodySize) const {
    TPaintObjectHeader h;
    h.UserId = FUserID;
    h.UpdateType = updateType;
    h.BoardIndex = FBorardIndex;
    h.LocalIndex = FObjectID;
    h.isImage = FTyp == kImage;
    // The body size is the caller's, measured from the encoded body.
    h.ObjectSize = bodySize;
    return h;
}

}  // namespace veltrin::wb
