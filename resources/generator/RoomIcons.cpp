// The breakout rooms window's room icons ("boroom_main.png", "boroom_sub.png", 16 × 16; its
// participant rows use the participant list's "user_framed.png" and "user_framed_gray.png") and the
// recorder's Record button images ("tbf_48x48_record.png", "tbf_48x48_recstop.png", 48 × 48).

#include <QPainter>
#include <QPainterPath>

#include "ResourceGenerator.h"

namespace {

QImage canvas(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// A door in a wall: the main room big and blue, a breakout room smaller and green.
QImage roomIcon(bool main) {
    QImage image = canvas(16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = main ? QColor(45, 100, 190) : QColor(50, 150, 80);
    p.setPen(QPen(colour.darker(140), 1));
    p.setBrush(colour);
    const QRectF house = main ? QRectF(1.5, 5.5, 13, 9) : QRectF(3.5, 7.5, 9, 7);
    QPainterPath roof;
    roof.moveTo(house.left() - 1, house.top());
    roof.lineTo(house.center().x(), house.top() - (main ? 5 : 4));
    roof.lineTo(house.right() + 1, house.top());
    roof.closeSubpath();
    p.drawPath(roof);
    p.drawRect(house);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawRect(QRectF(house.center().x() - 1.5, house.bottom() - 5, 3, 5));
    return image;
}

QImage recordImage(bool stop) {
    QImage image = canvas(48);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 2));
    p.setBrush(QColor(245, 245, 245));
    p.drawEllipse(QRectF(4, 4, 40, 40));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 30, 30));
    if (stop) p.drawRoundedRect(QRectF(15, 15, 18, 18), 2, 2);
    else p.drawEllipse(QRectF(13, 13, 22, 22));
    return image;
}

void generate(veltrin::resgen::ResourceWriter& writer) {
    const QString icons = QStringLiteral("icons");
    writer.writeImage(icons, QStringLiteral("boroom_main.png"), roomIcon(true));
    writer.writeImage(icons, QStringLiteral("boroom_sub.png"), roomIcon(false));
    writer.writeImage(icons, QStringLiteral("tbf_48x48_record.png"), recordImage(false));
    writer.writeImage(icons, QStringLiteral("tbf_48x48_recstop.png"), recordImage(true));
}

}  // namespace

VELTRIN_RESOURCE_FAMILY("room and recorder icons", generate);
