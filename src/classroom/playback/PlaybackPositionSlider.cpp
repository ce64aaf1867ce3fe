/*
 * Draws the standard horizontal slider, then a thin bar along the widget's bottom edge whose
 * length shows the downloaded share of the groove's width.
 */
#include "classroom/playback/PlaybackPositionSlider.h"

#include <QPainter>
#include <QStyleOptionSlider>

#include <algorithm>
#include <cmath>

namespace veltrin {
namespace {
constexpr int kBarHeight = 3;
}

PlaybackPositionSlider::PlaybackPositionSlider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}

void PlaybackPositionSlider::setDownloadFraction(double fraction) {
    // NaN or infinite input counts as 0, and other values are clamped: 1.4 becomes 1.0 and -0.2
    // becomes 0.0.
    const double next = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    // The bar is a few hundred pixels wide: finer steps would only repaint for nothing.
    if (std::abs(next - fraction_) < 0.002 && next != 1.0 && next != 0.0) return;
    // Catches exact repeats that the step test lets through, such as 1.0 set twice.
    if (next == fraction_) return;
    fraction_ = next;
    update();
}

void PlaybackPositionSlider::paintEvent(QPaintEvent* event) {
    QSlider::paintEvent(event);
    // With nothing downloaded, only the plain slider is drawn.
    if (fraction_ <= 0.0) return;
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    // The bar starts at the groove's left edge and covers the bottom three pixels. For example, a
    // 300-pixel groove at 0.25 gives a 75-pixel bar.
    const int width = static_cast<int>(std::lround(groove.width() * fraction_));
    QPainter painter(this);
    painter.fillRect(QRect(groove.left(), height() - kBarHeight, width, kBarHeight), QColor::fromRgb(kBarColor));
}

}  // namespace veltrin
