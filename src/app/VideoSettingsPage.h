#pragma once

#include <QSize>
#include <QWidget>
#include <functional>
#include <vector>

#include "video/VideoCamera.h"

class QButtonGroup;
class QComboBox;

namespace veltrin {

class DefaultFlags;

// The video format cells' tags and the frame sizes they stand for.
struct VideoFormatCell {
    int tag;
    int width;
    int height;
    const char* caption;
};
const std::vector<VideoFormatCell>& videoFormatCells();
// The frame size a tag stores; any tag not in the table stores 160 × 120.
QSize videoFrameSizeForTag(int tag);
// The cell selected for a stored size: the height's cell for the heights 90, 216 and 360 (whose
// widths 160, 384 and 640 other cells share or lack), else the width's. 0 when no cell matches.
int videoFormatTagFor(int width, int height);

// The settings window's video page: the camera pop-up (every capture device, then the test
// pattern; the stored unique id selects one) and the format group. apply() puts the choices into
// the store; the window saves it.
class VideoSettingsPage final : public QWidget {
    Q_OBJECT
public:
    using CameraLister = std::function<std::vector<video::CameraEntry>()>;

    VideoSettingsPage(DefaultFlags& settings, QWidget* parent = nullptr, CameraLister cameras = {});

    // Reads the store again (the window reloads it when it opens).
    void reload();
    void apply();
    QComboBox* cameraPopUp() const { return cameras_; }
    QButtonGroup* formatGroup() const { return formats_; }

private:
    DefaultFlags& settings_;
    CameraLister lister_;
    QComboBox* cameras_;
    QButtonGroup* formats_;
};

}  // namespace veltrin
