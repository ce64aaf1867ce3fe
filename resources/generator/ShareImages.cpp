// The screen-share button's two images, 48 × 48: "tbf_48x48_appshare.png" (a screen with an
// arrow going out) and "tbf_48x48_appshare_on.png" (the same in red while the own screen is shared).

#include <QPainter>
#include <QPainterPath>

#include "ResourceGenerator.h"

namespace {

QImage shareImage(bool on) {
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor frame = on ? QColor(200, 50, 50) : QColor(70, 90, 120);
    // Screen, neck and foot.
    p.setPen(QPen(frame, 2.5));
    p.setBrush(on ? QColor(250, 225, 225) : QColor(220, 232, 246));
    p.drawRoundedRect(QRectF(5, 8, 38, 26), 3, 3);
    p.setPen(QPen(frame, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(24, 35), QPointF(24, 40));
    p.drawLine(QPointF(16, 41), QPointF(32, 41));
    // The arrow out of the screen.
    p.setPen(QPen(frame, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath arrow;
    arrow.moveTo(15, 28);
    arrow.cubicTo(17, 19, 23, 16, 32, 16);
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);
    p.drawLine(QPointF(32, 16), QPointF(27, 12));
    p.drawLine(QPointF(32, 16), QPointF(27, 20));
    return image;
}

void generateShareImages(veltrin::resgen::ResourceWriter& writer) {
    writer.writeImage(QStringLiteral("icons"), QStringLiteral("tbf_48x48_appshare.png"), shareImage(false));
    writer.writeImage(QStringLiteral("icons"), QStringLiteral("tbf_48x48_appshare_on.png"), shareImage(true));
}

}  // namespace

VELTRIN_RESOURCE_FAMILY("share-images", &generateShareImages);
