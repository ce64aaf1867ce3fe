#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QImage>
#include <QRect>
#include <QString>

namespace veltrin::platform {

// A display that can be shared: an active output of the X server, where it lies on the root
// window and its product name (from the monitor's EDID, else the output's name).
struct ShareDisplay {
    QString name;
    QRect geometry;
};

// Snapshots of one display for screen sharing, on a connection to the X server of its own. Each
// snapshot comes through shared memory (XShm) when the server offers it, else through XGetImage.
// One thread at a time.
class ShareCapture {
public:
    // The active outputs (XRandR), in the server's order; the whole screen when XRandR gives
    // none; empty without an X server.
    static std::vector<ShareDisplay> activeDisplays();

    explicit ShareCapture(QRect area, bool useSharedMemory = true);
    ~ShareCapture();
    ShareCapture(const ShareCapture&) = delete;
    ShareCapture& operator=(const ShareCapture&) = delete;

    bool isOpen() const;
    bool usesSharedMemory() const;

    // The area as it is now, at its pixel size; a null image when it cannot be read.
    QImage grab();
    // The area smoothly scaled to width × height, whatever its size now, as 32-bit values with R
    // in bits 0–7, G 8–15, B 16–23 and A 24–31. False when it cannot be read.
    bool snapshot(int width, int height, std::vector<std::uint32_t>& out);

private:
    // With `keepBytes`, the server's bytes are kept for the next grab to compare with; `same` says
    // they did not change, and with `skipIfSame` such a grab gives a null image, nothing converted.
    QImage grabArea(bool keepBytes, bool skipIfSame, bool& same);

    struct X;
    std::unique_ptr<X> x_;
};

}  // namespace veltrin::platform
