#pragma once

#include <cstdint>

#include <QImage>

#include "whiteboard/BoardGeometry.h"
#include "whiteboard/PaintColor.h"

namespace veltrin::wb {

// What of a board, besides its objects, decides how it looks.
struct BoardAppearance {
    std::int32_t originalW = 0;
    std::int32_t originalH = 0;
    std::int32_t scaleType = kNoScaling;
    double dxOfset = 0;
    double dyOfset = 0;
    PaintColor backgroundColor = PaintColor::whiteColor();
    QImage backgroundImage;
    bool hasBgImage = false;
    bool boardLoaded = false;
    bool markupVisible = true;
    // Raised by the owner whenever backgroundImage is replaced; images are not compared.
    std::uint64_t backgroundRevision = 0;
};

}  // namespace veltrin::wb
