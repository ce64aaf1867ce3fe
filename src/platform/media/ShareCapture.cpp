#include "platform/media/ShareCapture.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstring>

// X11 last: its headers define macros (None, Bool, Status…) that collide with names in Qt's.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrandr.h>

namespace veltrin::platform {

namespace {

int quietErrorHandler(Display*, XErrorEvent*) { return 0; }

// The monitor's product name from descriptor 0xFC of its EDID, if it has one.
QString edidProductName(const unsigned char* edid, unsigned long length) {
    if (length < 128) return {};
    for (int offset : {54, 72, 90, 108}) {
        const unsigned char* d = edid + offset;
        if (d[0] != 0 || d[1] != 0 || d[3] != 0xFC) continue;
        QByteArray name;
        for (int i = 5; i < 18 && d[i] != 0x0A && d[i] != 0; ++i) name.append(static_cast<char>(d[i]));
        return QString::fromLatin1(name).trimmed();
    }
    return {};
}

QString outputProductName(Display* display, RROutput output, const char* outputName) {
    const Atom edidAtom = XInternAtom(display, "EDID", True);
    QString name;
    if (edidAtom != 0) {
        unsigned char* data = nullptr;
        int format = 0;
        unsigned long items = 0, after = 0;
        Atom type = 0;
        if (XRRGetOutputProperty(display, output, edidAtom, 0, 128, False, False, AnyPropertyType, &type, &format,
                                 &items, &after, &data) == Success &&
            data) {
            if (format == 8) name = edidProductName(data, items);
            XFree(data);
        }
    }
    return name.isEmpty() ? QString::fromLocal8Bit(outputName) : name;
}

}  // namespace

std::vector<ShareDisplay> ShareCapture::activeDisplays() {
    std::vector<ShareDisplay> displays;
    Display* display = XOpenDisplay(nullptr);
    if (!display) return displays;
    const Window root = DefaultRootWindow(display);
    int event = 0, error = 0;
    if (XRRQueryExtension(display, &event, &error)) {
        if (XRRScreenResources* res = XRRGetScreenResourcesCurrent(display, root)) {
            for (int i = 0; i < res->noutput; ++i) {
                XRROutputInfo* info = XRRGetOutputInfo(display, res, res->outputs[i]);
                if (!info) continue;
                if (info->connection == RR_Connected && info->crtc != 0) {
                    if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, res, info->crtc)) {
                        if (crtc->width > 0 && crtc->height > 0)
                            displays.push_back({outputProductName(display, res->outputs[i], info->name),
                                                QRect(crtc->x, crtc->y, static_cast<int>(crtc->width),
                                                      static_cast<int>(crtc->height))});
                        XRRFreeCrtcInfo(crtc);
                    }
                }
                XRRFreeOutputInfo(info);
            }
            XRRFreeScreenResources(res);
        }
    }
    if (displays.empty()) {
        const int screen = DefaultScreen(display);
        displays.push_back({QStringLiteral("Display"),
                            QRect(0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen))});
    }
    XCloseDisplay(display);
    return displays;
}

struct ShareCapture::X {
    Display* display = nullptr;
    QRect area;
    bool wantShm = true;
    // The shared-memory image, made for the area's size and remade when it changes.
    XImage* shmImage = nullptr;
    XShmSegmentInfo shm{};
    bool shmAttached = false;
    // The server's bytes of the last snapshot and what they were scaled to: a still screen is
    // compared in the server's format and neither converted nor scaled again.
    std::vector<char> lastRaw;
    QSize lastRawSize;
    std::vector<std::uint32_t> lastScaled;
    QSize lastSize;

    void dropShm() {
        if (shmAttached) XShmDetach(display, &shm);
        if (shmImage) XDestroyImage(shmImage);
        if (shm.shmaddr && shm.shmaddr != reinterpret_cast<char*>(-1)) shmdt(shm.shmaddr);
        shmImage = nullptr;
        shm = {};
        shmAttached = false;
    }

    bool makeShm(int width, int height) {
        dropShm();
        const int screen = DefaultScreen(display);
        shmImage = XShmCreateImage(display, DefaultVisual(display, screen), static_cast<unsigned>(DefaultDepth(display, screen)),
                                   ZPixmap, nullptr, &shm, static_cast<unsigned>(width), static_cast<unsigned>(height));
        if (!shmImage) return false;
        shm.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(shmImage->bytes_per_line) * static_cast<std::size_t>(height),
                           IPC_CREAT | 0600);
        if (shm.shmid < 0) {
            dropShm();
            return false;
        }
        shm.shmaddr = shmImage->data = static_cast<char*>(shmat(shm.shmid, nullptr, 0));
        // Marked for removal at once: it goes away with the last detach, even after a crash.
        shmctl(shm.shmid, IPC_RMID, nullptr);
        if (shm.shmaddr == reinterpret_cast<char*>(-1)) {
            shmImage->data = nullptr;
            dropShm();
            return false;
        }
        shm.readOnly = False;
        const auto previous = XSetErrorHandler(quietErrorHandler);
        shmAttached = XShmAttach(display, &shm) != 0;
        XSync(display, False);
        XSetErrorHandler(previous);
        if (!shmAttached) dropShm();
        return shmAttached;
    }

    ~X() {
        if (!display) return;
        dropShm();
        XCloseDisplay(display);
    }
};

ShareCapture::ShareCapture(QRect area, bool useSharedMemory) : x_(std::make_unique<X>()) {
    x_->display = XOpenDisplay(nullptr);
    x_->area = area;
    x_->wantShm = useSharedMemory && x_->display && XShmQueryExtension(x_->display);
}

ShareCapture::~ShareCapture() = default;

bool ShareCapture::isOpen() const { return x_->display != nullptr; }
bool ShareCapture::usesSharedMemory() const { return x_->wantShm; }

QImage ShareCapture::grab() {
    bool same = false;
    return grabArea(false, false, same);
}

QImage ShareCapture::grabArea(bool keepBytes, bool skipIfSame, bool& same) {
    same = false;
    Display* d = x_->display;
    if (!d || x_->area.isEmpty()) return {};
    const Window root = DefaultRootWindow(d);
    // The root may have shrunk since the display was chosen: read what is left of the area.
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(d, root, &attributes)) return {};
    const QRect area = x_->area.intersected(QRect(0, 0, attributes.width, attributes.height));
    if (area.isEmpty()) return {};
    const auto previous = XSetErrorHandler(quietErrorHandler);
    XImage* image = nullptr;
    bool owned = false;
    if (x_->wantShm) {
        if (!x_->shmImage || x_->shmImage->width != area.width() || x_->shmImage->height != area.height())
            x_->wantShm = x_->makeShm(area.width(), area.height());
        if (x_->wantShm && XShmGetImage(d, root, x_->shmImage, area.x(), area.y(), AllPlanes)) image = x_->shmImage;
    }
    if (!image) {
        image = XGetImage(d, root, area.x(), area.y(), static_cast<unsigned>(area.width()),
                          static_cast<unsigned>(area.height()), AllPlanes, ZPixmap);
        owned = image != nullptr;
    }
    XSync(d, False);
    XSetErrorHandler(previous);
    if (!image) return {};

    if (keepBytes) {
        const auto bytes = static_cast<std::size_t>(image->bytes_per_line) * static_cast<std::size_t>(image->height);
        const QSize size(image->width, image->height);
        same = size == x_->lastRawSize && bytes == x_->lastRaw.size() &&
               std::memcmp(x_->lastRaw.data(), image->data, bytes) == 0;
        if (same && skipIfSame) {
            if (owned) XDestroyImage(image);
            return {};
        }
        if (!same) {
            x_->lastRaw.assign(image->data, image->data + bytes);
            x_->lastRawSize = size;
        }
    }

    QImage out(image->width, image->height, QImage::Format_RGB32);
    const bool directBgr32 = image->bits_per_pixel == 32 && image->red_mask == 0xff0000 &&
                             image->green_mask == 0xff00 && image->blue_mask == 0xff && image->byte_order == LSBFirst;
    for (int row = 0; row < image->height; ++row) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(row));
        if (directBgr32) {
            std::memcpy(line, image->data + static_cast<std::ptrdiff_t>(row) * image->bytes_per_line,
                        static_cast<std::size_t>(image->width) * 4);
            for (int col = 0; col < image->width; ++col) line[col] |= 0xff000000u;
        } else {
            for (int col = 0; col < image->width; ++col) {
                const unsigned long p = XGetPixel(image, col, row);
                auto part = [p](unsigned long mask) {
                    if (mask == 0) return 0;
                    int shift = 0;
                    while (((mask >> shift) & 1UL) == 0) ++shift;
                    const unsigned long max = mask >> shift;
                    return static_cast<int>(((p & mask) >> shift) * 255 / max);
                };
                line[col] = qRgb(part(image->red_mask), part(image->green_mask), part(image->blue_mask));
            }
        }
    }
    if (owned) XDestroyImage(image);
    return out;
}

bool ShareCapture::snapshot(int width, int height, std::vector<std::uint32_t>& out) {
    if (width < 1 || height < 1) return false;
    bool same = false;
    QImage picture = grabArea(true, QSize(width, height) == x_->lastSize, same);
    if (same && picture.isNull()) {
        out = x_->lastScaled;
        return true;
    }
    if (picture.isNull()) return false;
    if (picture.width() != width || picture.height() != height)
        picture = picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    picture = std::move(picture).convertToFormat(QImage::Format_RGBA8888);
    out.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row)
        std::memcpy(out.data() + static_cast<std::ptrdiff_t>(row) * width, picture.constScanLine(row),
                    static_cast<std::size_t>(width) * 4);
    x_->lastScaled = out;
    x_->lastSize = QSize(width, height);
    return true;
}

}  // namespace veltrin::platform
