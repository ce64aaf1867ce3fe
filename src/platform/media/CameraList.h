#pragma once

#include <QString>

#include <vector>

namespace veltrin::platform {

// A camera the system offers: its unique id (what the settings store) and its description.
struct CameraEntry {
    QString id;
    QString description;
};

// The video capture devices, in the system's order.
std::vector<CameraEntry> listCameras();

}  // namespace veltrin::platform
