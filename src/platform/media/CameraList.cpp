#include "platform/media/CameraList.h"

#include <QCameraDevice>
#include <QMediaDevices>

namespace veltrin::platform {

std::vector<CameraEntry> listCameras() {
    std::vector<CameraEntry> cameras;
    for (const QCameraDevice& device : QMediaDevices::videoInputs())
        cameras.push_back({QString::fromUtf8(device.id()), device.description()});
    return cameras;
}

}  // namespace veltrin::platform
