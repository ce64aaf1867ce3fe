/*
 * Draws whiteboard paint objects, the selection frame and grids through a QPainter, taking board
 * coordinates and turning them into rounded view pixels. drawObject is the entry point: it scales
 * and rounds the object's corners, sets a pen from the object's colour and width, then picks a
 * shape by type, using the local helpers for dashed frames, open or closed paths, regular polygons
 * and freehand strokes. drawSelection and drawGrid are called separately and set their own pens.
 * Each call leaves pen, brush and antialiasing changed on the painter; callers that share the
 * painter should not rely on the state they set before.
 */
#include "whiteboard/PaintObjectRenderer.h"

#include <cmath>
#include <numbers>

#include <QFontDatabase>
#include <QFontInfo>
#include <QPainter>
#include <QPainterPath>
#include <QTextOption>

namespace veltrin::wb {

namespace {

// Rounds to the nearest int, halves away from zero (2.5 gives 3, -2.5 gives -3). The value is
// first clamped to ±1e9 so the cast cannot overflow, and NaN or infinity gives 0.
int r(double v) { return static_cast<int>(std::lround(std::isfinite(v) ? std::clamp(v, -1e9, 1e9) : 0.0)); }

// Rectangles and ellipses are symmetric, so a shape dragged up or left is drawn in its normalised
// rectangle; QPainter's handling of negative sizes is not something to rely on.
QRectF normalised(double x, double y, double w, double h) { return QRectF(x, y, w, h).normalized(); }

// The dashes of a rectangle's outline, clockwise from its top-left corner, as a path to stroke
// with a solid pen. A dashed pen is no use for a pen thinner than a dot: the raster engine draws it
// a dot wide and measures its dash pattern in dots, while the PDF writer measures it in pen widths,
// so the screen showed twice the dashes of the exported page.
QPainterPath dashedRect(const QRectF& rect, double on, double off) {
    // The top-left corner is repeated so that side i always runs from corners[i] to corners[i +
    // 1], for all four sides.
    const QPointF corners[] = {rect.topLeft(), rect.topRight(), rect.bottomRight(), rect.bottomLeft(),
                               rect.topLeft()};
    QPainterPath path;
    // phase runs over one period of on + off; it is below `on` while inside a dash. It carries
    // over from one side to the next, so the pattern continues round the rectangle.
    double phase = 0;  // how far into the current dash and gap
    // True while the path's current subpath ends at the tip of an unfinished dash, so the next
    // piece extends it with lineTo instead of starting a new subpath.
    bool drawing = false;
    for (int i = 0; i < 4; ++i) {
        const QPointF a = corners[i];
        const QPointF along = corners[i + 1] - a;
        const double length = std::hypot(along.x(), along.y());
        double done = 0;
        while (done < length) {
            const bool inDash = phase < on;
            // The step stops at whichever comes first, the end of this side or the end of the
            // current dash or gap. With on 3 and off 5 and a side 10 long: dash 0–3, gap 3–8, then
            // a dash of 2 that reaches the corner with phase 2, and its last 1 is drawn on the
            // next side.
            const double step = std::min(length - done, (inDash ? on : on + off) - phase);
            if (inDash) {
                // A dash reaching round a corner goes on as the same line.
                if (!drawing) path.moveTo(a + along / length * done);
                path.lineTo(a + along / length * (done + step));
            }
            done += step;
            phase += step;
            // At the end of a full dash and gap the period restarts.
            if (phase >= on + off) phase = 0;
            // Still drawing only if the step ended inside a dash, which happens only when the side
            // ended before the dash did.
            drawing = inDash && phase < on;
        }
    }
    return path;
}

// The list must hold at least one point, since its first element is read unchecked; every call
// here passes three or four. With `close` false the last point is not joined back to the first.
void strokePath(QPainter& p, std::initializer_list<QPointF> points, bool close = true) {
    QPainterPath path;
    auto it = points.begin();
    path.moveTo(*it);
    for (++it; it != points.end(); ++it) path.lineTo(*it);
    if (close) path.closeSubpath();
    p.strokePath(path, p.pen());
}

// Only the width sets the size: the polygon fits a circle of diameter w placed at the top-left
// corner (x1, y1), and the height is not used. Each vertex is rounded to a whole pixel.
void strokeRegularPolygon(QPainter& p, int x1, int y1, int w, int sides) {
    const int radius = static_cast<int>(std::trunc(r(w * 0.5)));
    const double cx = x1 + radius;
    const double cy = y1 + radius;
    const float pi = std::numbers::pi_v<float>;
    QPainterPath path;
    // k runs over the even numbers 0 to 2·sides, giving sides + 1 points; the last one lands on
    // the first and closeSubpath joins them.
    for (int k = 0; k <= 2 * sides; k += 2) {
        // Vertices are 2π/sides apart. For a pentagon they start at −π/10, so with y pointing down
        // the first vertex lies above the centre's horizontal line; a hexagon starts on that line
        // at angle 0.
        const float a = sides == 5 ? static_cast<float>(k) * pi / 5.0f - pi / 10.0f : static_cast<float>(k) * pi / 6.0f;
        const QPointF point(std::trunc(r(radius * static_cast<double>(std::cos(a)) + cx)),
                            std::trunc(r(radius * static_cast<double>(std::sin(a)) + cy)));
        if (k == 0) {
            path.moveTo(point);
        } else {
            path.lineTo(point);
        }
    }
    path.closeSubpath();
    p.strokePath(path, p.pen());
}

// Hand points are offset and scaled like the corners in drawObject but not rounded, so a stroke
// keeps its sub-pixel positions. An empty stroke draws nothing, and a single point is a path with
// no segment.
void strokeHandPoints(QPainter& p, const TPaintObject& o, double offX, double offY, double sx, double sy) {
    if (o.FHandPoints.empty()) return;
    QPainterPath path;
    path.moveTo((o.FHandPoints[0].x + offX) * sx, (o.FHandPoints[0].y + offY) * sy);
    for (std::size_t i = 1; i < o.FHandPoints.size(); ++i) {
        path.lineTo((o.FHandPoints[i].x + offX) * sx, (o.FHandPoints[i].y + offY) * sy);
    }
    p.strokePath(path, p.pen());
}

}  // namespace

// Each component is clamped to 0…1, and a NaN or infinite component becomes 0, before Qt builds
// the colour.
QColor toQColor(const PaintColor& c) {
    auto unit = [](double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; };
    return QColor::fromRgbF(static_cast<float>(unit(c.red)), static_cast<float>(unit(c.green)),
                            static_cast<float>(unit(c.blue)), static_cast<float>(unit(c.alpha)));
}

QFont PaintObjectRenderer::textFont(const VeltrinFont& font, double sx) {
    // Point size to pixels at 96 per inch: a size of 12 gives 16 pixels. The 64-bit cast keeps the
    // multiplication by 96 from overflowing a large size.
    const std::int64_t pixels = static_cast<std::int64_t>(font.fontSize) * 96 / 72;
    // Names may carry the style as suffixes ("Helvetica-Bold-Italic"); the family is what precedes.
    QString family = QString::fromStdString(font.fontName);
    // "-Italic" is tested before "-Bold", so only a name ending "-Bold-Italic", "-Italic" or
    // "-Bold" loses its style part.
    for (const QString& suffix : {QStringLiteral("-Italic"), QStringLiteral("-Bold")}) {
        if (family.endsWith(suffix)) family.chop(suffix.size());
    }
    // A family the system does not have falls back to the general system font; bold and italic
    // come from the flags, not from the name.
    QFont f = QFontDatabase::families().contains(family) ? QFont(family) : QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    // The pixel size follows the horizontal scale and is at least 1, so a tiny scale still gives a
    // usable font.
    f.setPixelSize(std::max(1, r(static_cast<double>(pixels) * sx)));
    f.setBold(font.isBold);
    f.setItalic(font.isItalic);
    return f;
}

void PaintObjectRenderer::drawObject(QPainter& p, const TPaintObject& o, double offX, double offY, double sx,
                                     double sy) {
    // Corners are rounded to whole pixels before any shape is built, so edges land on pixel
    // boundaries. w and h keep their sign: a shape dragged up or left has negative sizes.
    const int x1 = r((offX + o.FX) * sx);
    const int y1 = r((offY + o.FY) * sy);
    const int x2 = r((offX + o.FX2) * sx);
    const int y2 = r((offY + o.FY2) * sy);
    const int w = x2 - x1;
    const int h = y2 - y1;

    // A highlighter's ink comes from its background colour; the colour is replaced below, but the
    // width and round cap set here remain.
    QPen pen(toQColor(o.FTyp == kHighlighter ? o.FBackColor : o.FColor));
    // The pen width follows only the horizontal scale.
    pen.setWidthF(o.FPenWidth * sx);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QColor fill = toQColor(o.FBackColor);

    switch (o.FTyp) {
    case kLine:
        p.drawLine(QPointF(x1, y1), QPointF(x2, y2));
        break;
    case kRectangle:
        p.drawRect(normalised(x1, y1, w, h));
        break;
    case kOval:
        p.drawEllipse(normalised(x1, y1, w, h));
        break;
    case kText: {
        p.setFont(textFont(o.FFont, sx));
        // Text is drawn with a plain pen in the object's colour, which replaces the scaled pen set
        // above.
        p.setPen(toQColor(o.FColor));
        const QString text = QString::fromStdString(o.FText);
        if (o.FMultiLine) {
            QTextOption option(Qt::AlignLeft | Qt::AlignTop);
            option.setWrapMode(QTextOption::WordWrap);
            p.drawText(normalised(x1, y1, w, h), text, option);
        } else {
            // drawText with a point takes the baseline; adding the ascent places the top of the
            // text at y1.
            p.drawText(QPointF(x1, y1 + p.fontMetrics().ascent()), text);
        }
        break;
    }
    case kImage:
        if (o.hasImage()) {
            // Composition mode and opacity are reset so the picture is drawn fully opaque whatever
            // a previous caller left on the painter.
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            p.setOpacity(1.0);
            p.drawImage(normalised(x1, y1, w, h), o.FObjectImage);
        } else {
            // Without a decoded image, a thin black frame still shows where the picture lies.
            QPen frame(Qt::black);
            frame.setWidthF(0.5);
            p.setPen(frame);
            p.drawRect(normalised(x1, y1, w, h));
        }
        break;
    case kPencil:
        strokeHandPoints(p, o, offX, offY, sx, sy);
        break;
    case kHighlighter: {
        QColor ink = fill;
        // The highlighter's colour is always 20% opaque, whatever alpha the background colour has.
        ink.setAlphaF(0.2f);
        pen.setColor(ink);
        p.setPen(pen);
        strokeHandPoints(p, o, offX, offY, sx, sy);
        break;
    }
    case kFilledRectangle:
        // The fill has no outline of its own, so the rectangle is also stroked with the object's
        // pen.
        p.fillRect(normalised(x1, y1, w, h), fill);
        p.drawRect(normalised(x1, y1, w, h));
        break;
    case kFilledOval:
        p.setBrush(fill);
        p.drawEllipse(normalised(x1, y1, w, h));
        break;
    case kGrid:
        // Grid lines are 25 board units apart at the horizontal scale; at sx 0.5 the step is 13,
        // and a step that rounds to 0 draws nothing.
        drawGrid(p, QRectF(x1, y1, w, h), static_cast<int>(std::trunc(r(sx * 25))));
        break;
    case kTriangle:
        // Apex at the middle of the top edge, base along the bottom.
        strokePath(p, {QPointF(x1, y2), QPointF(x1 + w * 0.5, y1), QPointF(x2, y2)});
        break;
    case kPentagon:
        strokeRegularPolygon(p, x1, y1, w, 5);
        break;
    case kHexagon:
        strokeRegularPolygon(p, x1, y1, w, 6);
        break;
    case kDiamond: {
        const int hw = r(w * 0.5);
        const int hh = r(h * 0.5);
        strokePath(p, {QPointF(x1, y1 + hh), QPointF(x1 + hw, y1), QPointF(x2, y1 + hh), QPointF(x1 + hw, y2)});
        break;
    }
    case kParallelogram: {
        // The top edge is shifted right and the bottom edge left by a third of the width.
        const int t = r(w / 3.0);
        strokePath(p, {QPointF(x1 + t, y1), QPointF(x2, y1), QPointF(x2 - t, y2), QPointF(x1, y2)});
        break;
    }
    case kTrapezium: {
        // The top edge is inset by a quarter of the width at each end; the bottom spans the full
        // width.
        const int t = r(w * 0.25);
        strokePath(p, {QPointF(x1 + t, y1), QPointF(x2 - t, y1), QPointF(x2, y2), QPointF(x1, y2)});
        break;
    }
    case kCylinder: {
        // t uses integer division and e rounds: for h 100, t is 10 and e 20, so the side lines run
        // between the vertical centres of the top and bottom ellipses.
        const int t = h / 10;
        const int e = r(h / 5.0);
        p.drawLine(QPointF(x1, y1 + t), QPointF(x1, y2 - t));
        p.drawEllipse(normalised(x1, y1, w, e));
        p.drawLine(QPointF(x2, y1 + t), QPointF(x2, y2 - t));
        p.drawEllipse(normalised(x1, y2 - e, w, e));
        break;
    }
    case kCone: {
        const int t = r(h / 10.0);
        // The base ellipse is 2t high and its centre is at y2 − t, where the two sides start.
        p.drawEllipse(normalised(x1, y2 - 2 * t, w, 2 * t));
        // The path is left open so no line is drawn across the base; the ellipse closes it.
        strokePath(p, {QPointF(x1, y2 - t), QPointF(x1 + r(w * 0.5), y1), QPointF(x2, y2 - t)}, false);
        break;
    }
    default:
        break;
    }
}

void PaintObjectRenderer::drawGrid(QPainter& p, const QRectF& rect, int step) {
    // A step below 1 returns at once; it would otherwise never advance the loops below.
    if (step < 1) return;
    const QRectF n = rect.normalized();
    const int x0 = static_cast<int>(std::trunc(n.left()));
    const int y0 = static_cast<int>(std::trunc(n.top()));
    // Only whole steps are drawn, counted from the top-left corner: a width of 110 with step 25
    // gives 4 cells and ends the grid 100 pixels to the right.
    const int nx = std::abs(static_cast<int>(std::trunc(rect.width()))) / step;
    const int ny = std::abs(static_cast<int>(std::trunc(rect.height()))) / step;
    const int xe = x0 + nx * step;
    const int ye = y0 + ny * step;
    // 1-pixel lines are drawn without antialiasing so they stay sharp; this setting is left on the
    // painter.
    p.setRenderHint(QPainter::Antialiasing, false);
    auto line = [&](QColor color, int ax, int ay, int bx, int by) {
        QPen pen(color);
        pen.setWidth(1);
        p.setPen(pen);
        p.drawLine(QPoint(ax, ay), QPoint(bx, by));
    };
    // The outer border is red along the top and bottom and blue along the sides; inner lines are
    // black at half opacity.
    line(Qt::red, x0, y0, xe, y0);
    line(Qt::red, x0, ye, xe, ye);
    line(Qt::blue, x0, y0, x0, ye);
    line(Qt::blue, xe, y0, xe, ye);
    QColor inner(Qt::black);
    inner.setAlphaF(0.5f);
    for (int x = x0 + step; x < xe; x += step) line(inner, x, y0, x, ye);
    for (int y = y0 + step; y < ye; y += step) line(inner, x0, y, xe, y);
}

void PaintObjectRenderer::drawSelection(QPainter& p, const TPaintObject& o, double offX, double offY, double sx,
                                        double sy) {
    // Rounded the same way as in drawObject, so the frame matches the drawn shape exactly.
    const int x1 = r((offX + o.FX) * sx);
    const int y1 = r((offY + o.FY) * sy);
    const int x2 = r((offX + o.FX2) * sx);
    const int y2 = r((offY + o.FY2) * sy);
    // Min and max give the frame for a shape drawn in any direction, since FX2 may lie left of FX.
    const double minX = std::min(x1, x2), maxX = std::max(x1, x2);
    const double minY = std::min(y1, y2), maxY = std::max(y1, y2);
    const double w = maxX - minX, h = maxY - minY;

    p.setRenderHint(QPainter::Antialiasing, false);
    p.setBrush(Qt::NoBrush);
    QPen frame(Qt::red);
    frame.setWidthF(0.5);
    frame.setCapStyle(Qt::FlatCap);
    frame.setJoinStyle(Qt::MiterJoin);
    p.setPen(frame);
    // The dashed frame lies 2.5 pixels outside the shape on every side, with dashes of 3 and gaps
    // of 5, built as a path because a dashed pen this thin is not drawn the same by every paint
    // device.
    p.drawPath(dashedRect(QRectF(minX - 2.5, minY - 2.5, w + 5, h + 5), 3, 5));

    // Strokes get only the frame, without size handles.
    if (o.isStroke()) return;
    QPen handle(Qt::red);
    handle.setWidth(1);
    p.setPen(handle);
    // Handles are 5 pixels square, placed just outside the left and top edges and starting at the
    // right and bottom edges; the −2 roughly centres the middle handles on each side.
    const QPointF corners[] = {{minX - 5, minY - 5},         {minX + w * 0.5 - 2, minY - 5}, {maxX, minY - 5},
                               {maxX, minY + h * 0.5 - 2},   {maxX, maxY},                   {minX + w * 0.5 - 2, maxY},
                               {minX - 5, maxY},             {minX - 5, minY + h * 0.5 - 2}};
    for (const QPointF& c : corners) p.drawRect(QRectF(c, QSizeF(5, 5)));
}

QString PaintObjectRenderer::pointerImageName(int index) {
    // Only indices 0 to 7 have an image name; any other index gives the name for pointer 2.
    if (index < 0 || index > 7) index = 2;
    return QStringLiteral("pt%1.png").arg(index);
}

}  // namespace veltrin::wb
