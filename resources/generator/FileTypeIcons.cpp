// The library lists' file-type icons, 32 × 32: a sheet of paper with its corner folded, and a
// coloured label with the type ("fi_pdf.png", "fi_doc.png", "fi_ppt.png", "fi_txt.png"), a globe
// for web addresses ("fi_www.png"), or plain lines of text for any other file ("fi_any.png").

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include "ResourceGenerator.h"

namespace {

constexpr int kSize = 32;

// The sheet: 6..26 across, 2..30 down, its top right corner folded over.
void drawSheet(QPainter& p) {
    QPainterPath sheet;
    sheet.moveTo(6.5, 2.5);
    sheet.lineTo(20.5, 2.5);
    sheet.lineTo(26.5, 8.5);
    sheet.lineTo(26.5, 29.5);
    sheet.lineTo(6.5, 29.5);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(120, 124, 132), 1));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    QPainterPath fold;
    fold.moveTo(20.5, 2.5);
    fold.lineTo(20.5, 8.5);
    fold.lineTo(26.5, 8.5);
    fold.closeSubpath();
    p.setBrush(QColor(214, 217, 222));
    p.drawPath(fold);
}

void drawTextLines(QPainter& p, int from, int to) {
    p.setPen(QPen(QColor(176, 180, 188), 1));
    for (int y = from; y <= to; y += 3) p.drawLine(QPointF(9.5, y + 0.5), QPointF(y < 9 ? 18.5 : 23.5, y + 0.5));
}

// A label across the lower half of the sheet, wider than the sheet so it reads at a glance.
void drawLabel(QPainter& p, const QColor& colour, const QString& text) {
    const QRectF band(2, 16, 24, 11);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(band, 2, 2);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(8);
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(band, Qt::AlignCenter, text);
}

void drawGlobe(QPainter& p) {
    const QRectF globe(8.5, 12.5, 16, 16);
    p.setPen(QPen(QColor(24, 96, 170), 1.2));
    p.setBrush(QColor(206, 228, 250));
    p.drawEllipse(globe);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(13, 12.5, 7, 16));
    p.drawLine(QPointF(16.5, 12.5), QPointF(16.5, 28.5));
    p.drawLine(QPointF(8.5, 20.5), QPointF(24.5, 20.5));
    p.drawLine(QPointF(10, 16.5), QPointF(23, 16.5));
    p.drawLine(QPointF(10, 24.5), QPointF(23, 24.5));
}

QImage icon(const std::function<void(QPainter&)>& mark) {
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    drawSheet(p);
    mark(p);
    return image;
}

QImage labelled(const QColor& colour, const QString& text) {
    return icon([&](QPainter& p) {
        drawTextLines(p, 6, 12);
        drawLabel(p, colour, text);
    });
}

void generateFileTypeIcons(veltrin::resgen::ResourceWriter& writer) {
    const QString folder = QStringLiteral("icons");
    writer.writeImage(folder, QStringLiteral("fi_pdf.png"), labelled(QColor(200, 38, 38), QStringLiteral("PDF")));
    writer.writeImage(folder, QStringLiteral("fi_doc.png"), labelled(QColor(40, 90, 180), QStringLiteral("DOC")));
    writer.writeImage(folder, QStringLiteral("fi_ppt.png"), labelled(QColor(214, 100, 30), QStringLiteral("PPT")));
    writer.writeImage(folder, QStringLiteral("fi_txt.png"), labelled(QColor(96, 104, 116), QStringLiteral("TXT")));
    writer.writeImage(folder, QStringLiteral("fi_www.png"), icon([](QPainter& p) {
                          drawTextLines(p, 6, 6);
                          drawGlobe(p);
                      }));
    writer.writeImage(folder, QStringLiteral("fi_any.png"), icon([](QPainter& p) { drawTextLines(p, 6, 27); }));
}

}  // namespace

VELTRIN_RESOURCE_FAMILY("file-type-icons", &generateFileTypeIcons);
