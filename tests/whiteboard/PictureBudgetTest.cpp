// A decoded picture keeps no more than its byte budget: larger ones arrive scaled down, never
// refused for their size alone.

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <cstdint>

#include "whiteboard/ImageCodec.h"
#include "wire/Streams.h"

namespace veltrin::wb {
namespace {

constexpr std::int64_t kBudgetPixels =
    static_cast<std::int64_t>(ImageCodec::kMaxDecodedBytes) / ImageCodec::kDisplayBytesPerPixel;

TEST(PictureBudget, SizesPastTheBudgetShrinkToFitWithTheirProportions) {
    struct Case {
        QSize given;
        bool shrinks;
    };
    const Case cases[] = {
        {{4096, 4096}, false},  // exactly the budget
        {{4097, 4096}, true},   // one column past it
        {{8192, 8192}, true},   {{65536, 256}, false}, {{65536, 257}, true}, {{1, 1}, false},
        {{16384, 16384}, true},
    };
    for (const Case& c : cases) {
        const QSize fits = ImageCodec::sizeWithinBudget(c.given);
        const std::int64_t pixels = static_cast<std::int64_t>(fits.width()) * fits.height();
        EXPECT_LE(pixels, kBudgetPixels) << c.given.width() << "x" << c.given.height();
        EXPECT_EQ(fits != c.given, c.shrinks) << c.given.width() << "x" << c.given.height();
        if (!c.shrinks) continue;
        // As large as the budget lets it be, within a few rows.
        EXPECT_GT(pixels, kBudgetPixels * 99 / 100) << c.given.width() << "x" << c.given.height();
        const double given = double(c.given.width()) / c.given.height();
        const double kept = double(fits.width()) / fits.height();
        EXPECT_NEAR(kept / given, 1.0, 0.01) << c.given.width() << "x" << c.given.height();
    }
}

Bytes png(const QImage& image) { return ImageCodec::encode(image, ImageCodec::kPng); }

QImage filled(QSize size, QImage::Format format) {
    QImage image(size, format);
    if (format == QImage::Format_Indexed8) {
        image.setColorTable({qRgb(200, 30, 40), qRgb(10, 20, 30)});
        image.fill(0);
    } else {
        image.fill(QColor(200, 30, 40));
    }
    return image;
}

TEST(PictureBudget, PicturesAtTheBudgetDecodeWholeAndOnePastItDecodeScaledDown) {
    // The formats against a small budget of 256 x 256 pixels; the budget itself for the case of a
    // hostile peer, a 16-bit picture of eight bytes a pixel as decoded.
    constexpr std::size_t kSmall = 256 * 256 * 4;
    struct Case {
        const char* what;
        QSize size;
        QImage::Format format;
        std::size_t budget;
        bool shrinks;
    };
    const Case cases[] = {
        {"8-bit at the budget", {256, 256}, QImage::Format_ARGB32, kSmall, false},
        {"8-bit one column past it", {257, 256}, QImage::Format_ARGB32, kSmall, true},
        {"8-bit without alpha one row past it", {256, 257}, QImage::Format_RGB32, kSmall, true},
        // At four bytes a pixel it fits, so it is converted, not scaled.
        {"16-bit at the budget", {256, 256}, QImage::Format_RGBA64, kSmall, false},
        {"16-bit one row past it", {256, 257}, QImage::Format_RGBA64, kSmall, true},
        {"palette at the budget", {256, 256}, QImage::Format_Indexed8, kSmall, false},
        {"palette one row past it", {256, 257}, QImage::Format_Indexed8, kSmall, true},
        {"16-bit at the real budget", {4096, 4096}, QImage::Format_RGBA64, ImageCodec::kMaxDecodedBytes, false},
        {"16-bit one row past the real budget", {4096, 4097}, QImage::Format_RGBA64, ImageCodec::kMaxDecodedBytes,
         true},
    };
    for (const Case& c : cases) {
        const Bytes encoded = png(filled(c.size, c.format));
        ASSERT_FALSE(encoded.empty()) << c.what;
        const std::optional<QImage> decoded = ImageCodec::decode(encoded, c.budget);
        ASSERT_TRUE(decoded.has_value()) << c.what << ": never refused for its size";
        EXPECT_LE(static_cast<std::size_t>(decoded->width()) * static_cast<std::size_t>(decoded->height()) * 4,
                  c.budget)
            << c.what;
        EXPECT_LE(decoded->sizeInBytes(), static_cast<qsizetype>(c.budget)) << c.what;
        EXPECT_LE(decoded->depth(), 32) << c.what;
        EXPECT_EQ(decoded->size() != c.size, c.shrinks) << c.what;
        if (c.shrinks) {
            EXPECT_NEAR(double(decoded->width()) / decoded->height(), double(c.size.width()) / c.size.height(), 0.01)
                << c.what;
        }
        EXPECT_EQ(decoded->pixelColor(decoded->width() / 2, decoded->height() / 2).rgb(), qRgb(200, 30, 40))
            << c.what;
    }
}

}  // namespace
}  // namespace veltrin::wb
