/*
 * Maps stored video frame sizes to format cells and back, and builds the settings page with the
 * camera pop-up and one radio button per cell. reload copies the store into the widgets; apply
 * copies the widgets back, writing only what has a selection.
 */
#include "app/VideoSettingsPage.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/DefaultFlags.h"
#include "video/VeltrinWebCam.h"

namespace veltrin {

// Each tag is the cell's height for 160 × 90, 384 × 216 and 640 × 360 and its width otherwise, so
// all six tags differ.
const std::vector<VideoFormatCell>& videoFormatCells() {
    static const std::vector<VideoFormatCell> cells = {
        {90, 160, 90, "160 × 90"},    {160, 160, 120, "160 × 120"}, {216, 384, 216, "384 × 216"},
        {320, 320, 240, "320 × 240"}, {360, 640, 360, "640 × 360"}, {640, 640, 480, "640 × 480"},
    };
    return cells;
}

QSize videoFrameSizeForTag(int tag) {
    for (const VideoFormatCell& c : videoFormatCells())
        if (c.tag == tag) return {c.width, c.height};
    return {160, 120};
}

int videoFormatTagFor(int width, int height) {
    // For 640 × 360 the height 360 is picked and finds tag 360; for 640 × 480 the width 640 finds
    // tag 640; for 800 × 600 no cell has tag 800, so 0.
    const int wanted = (height == 90 || height == 216 || height == 360) ? height : width;
    for (const VideoFormatCell& c : videoFormatCells())
        if (c.tag == wanted) return c.tag;
    return 0;
}

VideoSettingsPage::VideoSettingsPage(DefaultFlags& settings, QWidget* parent, CameraLister cameras)
    : QWidget(parent), settings_(settings), lister_(cameras ? std::move(cameras) : CameraLister(&video::availableCameras)) {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    cameras_ = new QComboBox(this);
    cameras_->setAccessibleName(QStringLiteral("Camera"));
    form->addRow(QStringLiteral("Camera:"), cameras_);
    layout->addLayout(form);

    auto* group = new QGroupBox(QStringLiteral("Video format"), this);
    auto* groupLayout = new QVBoxLayout(group);
    formats_ = new QButtonGroup(this);
    for (const VideoFormatCell& c : videoFormatCells()) {
        auto* button = new QRadioButton(QString::fromUtf8(c.caption), group);
        // Each button's id is its cell tag, so formats_->button(tag) and checkedId() both speak in
        // tags.
        formats_->addButton(button, c.tag);
        groupLayout->addWidget(button);
    }
    layout->addWidget(group);
    layout->addStretch();
    reload();
}

void VideoSettingsPage::reload() {
    cameras_->clear();
    const QString stored = settings_.defVideoSelectedWebCam();
    for (const video::CameraEntry& c : lister_())
        cameras_->addItem(QString::fromStdString(c.name), QString::fromStdString(c.uniqueId));
    // An empty stored id, or one no listed camera has (findData gives -1), leaves no camera
    // selected.
    cameras_->setCurrentIndex(stored.isEmpty() ? -1 : cameras_->findData(stored));
    const int tag = videoFormatTagFor(settings_.defVideoFrameWidth(), settings_.defVideoFrameHeight());
    if (QAbstractButton* b = formats_->button(tag)) {
        b->setChecked(true);
    } else if (QAbstractButton* checked = formats_->checkedButton()) {
        // No cell has the stored size: none is shown as chosen.
        formats_->setExclusive(false);
        checked->setChecked(false);
        formats_->setExclusive(true);
    }
}

void VideoSettingsPage::apply() {
    // With no camera selected, the stored camera is kept.
    if (cameras_->currentIndex() >= 0) settings_.setDefVideoSelectedWebCam(cameras_->currentData().toString());
    // With no cell chosen (a stored size no cell has), the stored size stays.
    if (formats_->checkedId() == -1) return;
    const QSize size = videoFrameSizeForTag(formats_->checkedId());
    settings_.setDefVideoFrameWidth(size.width());
    settings_.setDefVideoFrameHeight(size.height());
}

}  // namespace veltrin
