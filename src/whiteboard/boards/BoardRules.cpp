/*
 * Pure helpers for board controls: rotation indexes and how they are packed into an image type,
 * background turning, screenshot and clip-art placement, preset board sizes and the markup button
 * picture.
 */
#include "whiteboard/boards/BoardRules.h"

#include <limits>

#include <QTransform>

#include "whiteboard/TPaintObject.h"

namespace veltrin::wb::BoardRules {

std::int32_t nextRotationIndex(std::int32_t current, std::int32_t step) {
    // Brings any current value into 0-3, including negative ones: -1 becomes 3 and 6 becomes 2.
    const std::int32_t r = ((current % 4) + 4) % 4;
    if (step < 0) return (r + 3) % 4;
    // The sum is taken in 64 bits so that a huge step cannot overflow. A sum of 4 or more gives 0
    // rather than the remainder, so r 1 with step 5 gives 0, not 2.
    const std::int64_t next = static_cast<std::int64_t>(r) + step;
    return next >= 4 ? 0 : static_cast<std::int32_t>(next);
}

std::int32_t inverseRotationIndex(std::int32_t index) {
    switch (index) {
    case 1: return 3;
    case 2: return 2;
    case 3: return 1;
    default: return 0;
    }
}

QImage rotateBackground(const QImage& image, int orientation) {
    double angle = 0;
    switch (orientation) {
    case 1: angle = 90; break;
    case 2: angle = 180; break;
    case 3: angle = -90; break;
    default: break;
    }
    // Orientations other than 1-3 and null images come back unchanged.
    if (angle == 0 || image.isNull()) return image;
    // Counter-clockwise as seen; QTransform turns clockwise on a y-down surface.
    return image.transformed(QTransform().rotate(-angle));
}

std::int32_t imageTypeWithRotation(std::int32_t imageType, std::int32_t rotationIndex) {
    // The second byte of imageType is replaced and anything above it dropped. For example, type 2
    // with rotation 3 gives 0x302, which is 770.
    return (imageType & 0xff) | ((rotationIndex & 0xff) << 8);
}

std::optional<ScreenshotPlacement> placeScreenshot(std::int32_t boardWidth, const QSize& image) {
    if (image.width() <= 0 || image.height() <= 0 || boardWidth <= 0) return std::nullopt;
    ScreenshotPlacement p;
    // For example, a 1024-wide board and a 2000-wide image give a factor of 0.33792, so the image
    // is placed 675.84 wide. A non-positive width or height gives nothing.
    p.factor = boardWidth * 0.66 / image.width();
    p.size = QSizeF(image.width() * p.factor, image.height() * p.factor);
    return p;
}

QPoint clipArtPosition(std::int32_t boardWidth, std::int32_t pictureWidth, const TPaintObject* selected) {
    if (!selected) return {10, 10};
    // Taken in 64 bits so that FX2 near the int limit cannot overflow. With a 1024-wide board, FX2
    // 900 and a 200-wide picture, 905 + 200 reaches 1024, so the picture goes to (10, FY2 + 10).
    const std::int64_t x = static_cast<std::int64_t>(selected->FX2) + 5;
    if (x + pictureWidth >= boardWidth) {
        const std::int64_t y = static_cast<std::int64_t>(selected->FY2) + 10;
        return {10, static_cast<int>(std::min<std::int64_t>(y, std::numeric_limits<int>::max()))};
    }
    return {static_cast<int>(x), selected->FY};
}

std::optional<QSize> presetSize(int tag) {
    switch (tag) {
    case 0: return QSize(800, 600);
    case 1: return QSize(1024, 768);
    case 2: return QSize(1280, 1024);
    case 3: return QSize(1600, 1200);
    default: return std::nullopt;
    }
}

const char* markupButtonImage(bool markupVisible) {
    return markupVisible ? "tbwb_28x28_markup.png" : "tbwb_28x28_markup_hidden.png";
}

}  // namespace veltrin::wb::BoardRules
