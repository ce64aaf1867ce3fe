/*
 * Builds the modal dialog that picks a display and a quality level for a screen share. The display
 * list offers each display's name with its index as the item data. Each selection draws a scaled
 * snapshot of that display. `choice()` turns the current combo data and the slider back into a
 * `SharePanelChoice`.
 */
#include "classroom/screenshare/SharePanel.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace veltrin {

SharePanel::SharePanel(const std::vector<platform::ShareDisplay>& displays, bool requested, QWidget* parent)
    : QDialog(parent), displays_(displays), display_(new QComboBox(this)), preview_(new QLabel(this)),
      quality_(new QSlider(Qt::Horizontal, this)), qualityLabel_(new QLabel(this)) {
    setObjectName(QStringLiteral("sharePanel"));
    setWindowTitle(requested ? tr("Screen Sharing Request") : tr("Share Screen"));
    auto* layout = new QVBoxLayout(this);
    if (requested) layout->addWidget(new QLabel(tr("The moderator asks you to share your screen."), this));
    // The item data holds the index into `displays_`, and `choice()` reads that data rather than
    // the row.
    for (std::size_t i = 0; i < displays_.size(); ++i) display_->addItem(displays_[i].name, static_cast<int>(i));
    display_->setAccessibleName(tr("Display"));
    layout->addWidget(display_);
    preview_->setFixedSize(320, 200);
    preview_->setAlignment(Qt::AlignCenter);
    preview_->setStyleSheet(QStringLiteral("background: #222;"));
    layout->addWidget(preview_);
    // The range runs from -4 to -1 so that moving right means better quality, and `choice()`
    // negates the value. A value of -1 gives quality 1 (maximum), and -4 gives 4 (lowest).
    quality_->setRange(-4, -1);
    quality_->setValue(-2);
    quality_->setAccessibleName(tr("Quality"));
    layout->addWidget(quality_);
    layout->addWidget(qualityLabel_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* share = buttons->addButton(tr("Share"), QDialogButtonBox::AcceptRole);
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    share->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(display_, &QComboBox::currentIndexChanged, this, &SharePanel::displayChanged);
    connect(quality_, &QSlider::valueChanged, this, &SharePanel::shareQualitySliderChnaged);
    // The signals fire only on a change, so the label and preview for the starting values are set
    // by hand.
    shareQualitySliderChnaged(quality_->value());
    displayChanged(0);
}

QString SharePanel::qualityText(int value) {
    switch (value) {
    case -1:
        return QStringLiteral("Maximum Quality");
    case -2:
        return QStringLiteral("Default Quality");
    case -3:
        return QStringLiteral("Lower Quality");
    // Covers -4 and any other value.
    default:
        return QStringLiteral("Lowest Quality");
    }
}

void SharePanel::shareQualitySliderChnaged(int value) { qualityLabel_->setText(qualityText(value)); }

void SharePanel::displayChanged(int index) {
    if (index < 0 || index >= static_cast<int>(displays_.size())) return;
    // Each selection grabs one snapshot of that display. A failed grab leaves the preview empty.
    platform::ShareCapture capture(displays_[static_cast<std::size_t>(index)].geometry, false);
    const QImage shot = capture.grab();
    preview_->setPixmap(shot.isNull() ? QPixmap()
                                      : QPixmap::fromImage(shot.scaled(preview_->size(), Qt::KeepAspectRatio,
                                                                       Qt::SmoothTransformation)));
}

SharePanelChoice SharePanel::choice() const {
    SharePanelChoice c;
    // With no displays the data is invalid and reads as index 0. `startShare` then rejects that
    // index against the list.
    c.displayIndex = display_->currentData().toInt();
    c.quality = -quality_->value();
    return c;
}

}  // namespace veltrin
