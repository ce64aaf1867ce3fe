/*
 * Captures from a system camera through Qt Multimedia and hands out the latest frame as bottom-up
 * BGR. Each activation starts a dedicated QThread and builds the capture session, camera and video
 * sink on it through Session::onQueue, which blocks until the work is done. Frames reach
 * frameArrived, which copies them into current_buffer under my_lock, and GrabFrame converts
 * whichever frame is latest. Closing tears the Qt objects down on that same thread before stopping
 * it. The free functions at the end add the test-pattern camera to the list and pick the camera
 * class by id.
 */
#include "video/VeltrinWebCam.h"

#include <QCamera>
#include <QCameraDevice>
#include <QImage>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QThread>
#include <QVideoFrame>
#include <QVideoSink>
#include <cstring>

#include "video/PictureConversion.h"
#include "video/TestPatternCamera.h"
#include "wire/Log.h"

namespace veltrin::video {

struct VeltrinWebCam::Session {
    // Declared first, so it is destroyed after every other member.
    QThread queue;
    // Lives on `queue`: what runs there is invoked on it.
    std::unique_ptr<QObject> anchor = std::make_unique<QObject>();
    // Created, used and destroyed on `queue`.
    std::unique_ptr<QMediaCaptureSession> session;
    std::unique_ptr<QCamera> input;
    std::unique_ptr<QVideoSink> output;

    template <class F>
    void onQueue(F&& f) {
        // BlockingQueuedConnection runs f on the queue thread and waits for it to finish, so f may
        // capture locals by reference. It must not be called from the queue thread itself, where
        // it would wait on itself.
        QMetaObject::invokeMethod(anchor.get(), std::forward<F>(f), Qt::BlockingQueuedConnection);
    }
};

namespace {

QCameraFormat closestFormat(const QCameraDevice& device, int width, int height) {
    QCameraFormat best;
    long bestScore = -1;
    for (const QCameraFormat& f : device.videoFormats()) {
        // The score is the summed difference in width and height, and the first format with the
        // lowest score wins a tie. When asking for 640 × 480, 640 × 360 scores 120 and 800 × 600
        // scores 280, so 640 × 360 is taken. A device with no formats gives a null format.
        const long score = std::labs(static_cast<long>(f.resolution().width()) - width) +
                           std::labs(static_cast<long>(f.resolution().height()) - height);
        if (bestScore < 0 || score < bestScore) {
            best = f;
            bestScore = score;
        }
    }
    return best;
}

}  // namespace

VeltrinWebCam::VeltrinWebCam() = default;
VeltrinWebCam::~VeltrinWebCam() { CloseDefaultWebcam(); }

int VeltrinWebCam::ActivateWebCamWithId(const std::string& uniqueId, int width, int height, int) {
    // Each activation starts from a closed camera, so one object holds at most one session and one
    // thread.
    CloseDefaultWebcam();
    QCameraDevice device;
    // An empty id means the default camera; any other id must match one of the system's cameras,
    // or activation fails with −1. The fps argument is not used.
    if (uniqueId.empty()) {
        device = QMediaDevices::defaultVideoInput();
    } else {
        for (const QCameraDevice& d : QMediaDevices::videoInputs())
            if (d.id().toStdString() == uniqueId) device = d;
    }
    if (device.isNull()) return -1;

    auto s = std::make_unique<Session>();
    s->queue.setObjectName(QStringLiteral("myQueue"));
    s->anchor->moveToThread(&s->queue);
    // The thread must be running before onQueue is called, or the blocking call would never
    // return.
    s->queue.start();
    bool ok = false;
    s->onQueue([&] {
        s->session = std::make_unique<QMediaCaptureSession>();
        s->input = std::make_unique<QCamera>(device);
        // The frame rate is left to the camera: the writer grabs at its own pace.
        const QCameraFormat format = closestFormat(device, width, height);
        if (!format.isNull()) s->input->setCameraFormat(format);
        s->output = std::make_unique<QVideoSink>();
        s->session->setCamera(s->input.get());
        s->session->setVideoSink(s->output.get());
        // With a direct connection the handler runs on whichever thread the sink emits from, with
        // no further queueing, and the frame is copied before the handler returns.
        QObject::connect(s->output.get(), &QVideoSink::videoFrameChanged, s->output.get(),
                         [this](const QVideoFrame& frame) {
                             // Converting to ARGB32 gives frameArrived one known layout whatever
                             // pixel format the camera delivers; an image that cannot be converted
                             // is dropped.
                             const QImage image = frame.toImage().convertToFormat(QImage::Format_ARGB32);
                             if (!image.isNull())
                                 frameArrived(image.constBits(), image.width(), image.height(),
                                              static_cast<std::size_t>(image.bytesPerLine()));
                         },
                         Qt::DirectConnection);
        s->input->start();
        // Success means the camera is available and reported no error right after starting.
        ok = s->input->isAvailable() && s->input->error() == QCamera::NoError;
    });
    // Stored before the check, so that on failure CloseDefaultWebcam can tear down the half-built
    // session and its thread.
    session_ = std::move(s);
    if (!ok) {
        CloseDefaultWebcam();
        return -1;
    }
    return 0;
}

void VeltrinWebCam::frameArrived(const std::uint8_t* argb, int width, int height, std::size_t stride) {
    // A stride shorter than a row would make rows overlap, so it is refused, as are sizes past
    // 8192.
    if (width < 1 || height < 1 || width > 8192 || height > 8192 || stride < static_cast<std::size_t>(width) * 4) return;
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    std::lock_guard lock(my_lock);
    current_buffer.resize(row * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(argb + static_cast<std::size_t>(y) * stride);
        std::uint8_t* dst = current_buffer.data() + static_cast<std::size_t>(y) * row;
        for (int x = 0; x < width; ++x, dst += 4) {
            // QImage's ARGB32 keeps each pixel as one 32-bit value 0xAARRGGBB. Taking the bytes
            // from the value rather than from memory gives A, R, G, B in memory on any byte order,
            // which is the layout Convert32bitTo24bit takes.
            const std::uint32_t v = src[x];
            dst[0] = static_cast<std::uint8_t>(v >> 24);
            dst[1] = static_cast<std::uint8_t>(v >> 16);
            dst[2] = static_cast<std::uint8_t>(v >> 8);
            dst[3] = static_cast<std::uint8_t>(v);
        }
    }
    // A non-zero current_buf_len marks a frame as present; Close sets it back to 0 so that grabs
    // return nothing.
    current_buf_len = current_buffer.size();
    current_width = width;
    current_height = height;
}

std::size_t VeltrinWebCam::GrabFrame(std::vector<std::uint8_t>& picture, int& width, int& height) {
    std::lock_guard lock(my_lock);
    // The same frame can be grabbed repeatedly until the camera delivers a new one.
    if (current_buf_len == 0) return 0;
    // The grab buffer follows the frame's own size: a camera may deliver another size than asked.
    picture.resize(static_cast<std::size_t>(current_width) * static_cast<std::size_t>(current_height) * 3);
    width = current_width;
    height = current_height;
    return Convert32bitTo24bit(current_buffer.data(), current_buf_len, static_cast<std::size_t>(current_width) * 4,
                               picture.data(), picture.size(), current_width, current_height, true);
}

void VeltrinWebCam::CloseDefaultWebcam() {
    if (session_) {
        Session* s = session_.get();
        // The Qt objects are destroyed on the thread that created them. The session goes first,
        // since it refers to the camera and the sink.
        s->onQueue([s] {
            if (s->input) s->input->stop();
            s->session.reset();
            s->output.reset();
            s->input.reset();
        });
        // quit is followed by wait, so the thread has finished before Session and its QThread are
        // destroyed.
        s->queue.quit();
        s->queue.wait();
        session_.reset();
    }
    std::lock_guard lock(my_lock);
    current_buffer.clear();
    current_buf_len = 0;
}

std::vector<CameraEntry> VeltrinWebCam::systemCameras() {
    std::vector<CameraEntry> out;
    for (const QCameraDevice& d : QMediaDevices::videoInputs())
        out.push_back({d.id().toStdString(), d.description().toStdString()});
    return out;
}

int VeltrinWebCam::GetWebcamsCount() { return static_cast<int>(QMediaDevices::videoInputs().size()); }

// The test-pattern entry always comes last, after the system's cameras.
std::vector<CameraEntry> availableCameras() {
    std::vector<CameraEntry> out = VeltrinWebCam::systemCameras();
    out.push_back({kTestPatternId, kTestPatternName});
    return out;
}

bool cameraExists(const std::string& uniqueId) {
    if (uniqueId == kTestPatternId) return true;
    // An empty id counts as absent here, although activation treats it as the default camera.
    if (uniqueId.empty()) return false;
    for (const CameraEntry& c : VeltrinWebCam::systemCameras())
        if (c.uniqueId == uniqueId) return true;
    return false;
}

std::unique_ptr<VideoCamera> makeCamera(const std::string& uniqueId) {
    if (uniqueId == kTestPatternId) return std::make_unique<TestPatternCamera>();
    // Any other id, known or not, gets a system camera; an unknown id then fails at activation.
    return std::make_unique<VeltrinWebCam>();
}

}  // namespace veltrin::video
