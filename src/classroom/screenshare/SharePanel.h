#pragma once

#include <QDialog>

#include <optional>
#include <vector>

#include "classroom/screenshare/ScreenShareFeature.h"

class QComboBox;
class QLabel;
class QSlider;

namespace veltrin {

// The share panel: which display to share, with a preview, and at what quality. The request
// panel a moderator's request opens is the same with its own heading.
class SharePanel final : public QDialog {
    Q_OBJECT

public:
    SharePanel(const std::vector<platform::ShareDisplay>& displays, bool requested, QWidget* parent = nullptr);

    SharePanelChoice choice() const;
    // The label of a slider value, -1 (best) to -4.
    static QString qualityText(int sliderValue);

private:
    void displayChanged(int index);
    void shareQualitySliderChnaged(int value);

    std::vector<platform::ShareDisplay> displays_;
    QComboBox* display_;
    QLabel* preview_;
    QSlider* quality_;
    QLabel* qualityLabel_;
};

}  // namespace veltrin
