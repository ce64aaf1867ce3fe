#pragma once

#include <QSlider>

namespace veltrin {

// The playback position slider (0..100 of the recording's blocks) with a blue bar along its foot
// showing how much of the recording has arrived.
class PlaybackPositionSlider final : public QSlider {
public:
    explicit PlaybackPositionSlider(QWidget* parent = nullptr);

    // 0..1 of the recording downloaded; values outside are held to that range.
    void setDownloadFraction(double fraction);
    double downloadFraction() const { return fraction_; }

    static constexpr QRgb kBarColor = 0xff2a6fdb;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_ = 0.0;
};

}  // namespace veltrin
