// The recording player's play/pause button images, 32 × 32: "rec_play.png" (a triangle, shown
// while the recording is paused) and "rec_pause.png" (two bars, shown while it plays).

#include <QPainter>
#include <QPainterPath>

#include "ResourceGenerator.h"

namespace {

// Draws either button on a transparent 32 × 32 image. Both share the same pale disc with a dark
// ring, then add a right-pointing triangle when play is true, or two rounded bars otherwise, in
// the ring's colour.
QImage buttonImage(bool play) {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 70, 120), 1.5));
    p.setBrush(QColor(220, 232, 246));
    // With the 1.5-wide pen, the ring spans 0.75 to 31.25, so it stays inside the image.
    p.drawEllipse(QRectF(1.5, 1.5, 29, 29));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 70, 120));
    if (play) {
        QPainterPath triangle;
        // The triangle spans 12 to 24 across and 8.5 to 23.5 down, so it points at the disc's
        // middle row, 16.
        triangle.moveTo(12, 8.5);
        triangle.lineTo(24, 16);
        triangle.lineTo(12, 23.5);
        triangle.closeSubpath();
        p.drawPath(triangle);
    } else {
        // Bars from 10 to 14.5 and from 17.5 to 22 leave a 3-pixel gap centred on column 16.
        p.drawRoundedRect(QRectF(10, 9, 4.5, 14), 1, 1);
        p.drawRoundedRect(QRectF(17.5, 9, 4.5, 14), 1, 1);
    }
    return image;
}

void generatePlaybackImages(veltrin::resgen::ResourceWriter& writer) {
    writer.writeImage(QStringLiteral("icons"), QStringLiteral("rec_play.png"), buttonImage(true));
    writer.writeImage(QStringLiteral("icons"), QStringLiteral("rec_pause.png"), buttonImage(false));
}

}  // namespace

VELTRIN_RESOURCE_FAMILY("playback-images", &generatePlaybackImages);
