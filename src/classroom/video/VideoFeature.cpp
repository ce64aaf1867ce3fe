/*
 * Runs the own webcam stream and one stream per watched participant as Links, each pairing a
 * connector with a VideoHop that posts its reports to the main thread tagged with the link's
 * serial. Starting creates the Link on the main thread; a worker then calls InitVideoWidth and
 * posts the result to initFinished. windowNeeded opens a window, and connectorEnded or a failed
 * start closes it and retires the link. Every post is checked with currentLink(serial), so reports
 * from a retired link are dropped. retire stops the connector and hands the last main-thread
 * reference to a worker, where the connector is released.
 */
#include "classroom/video/VideoFeature.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <algorithm>
#include <atomic>

#include "classroom/MainThread.h"
#include "classroom/SessionContext.h"
#include "classroom/video/VideoWindow.h"
#include "core/DefaultFlags.h"
#include "core/UserInterface.h"
#include "session/Workers.h"
#include "video/VeltrinWebCam.h"
#include "wire/Log.h"

namespace veltrin {

namespace {

constexpr char kScreenSharingText[] =
    "You cannot start a webcam session while screen sharing is in progress as this would cause significant "
    "delays and degraded performance to both you and your attendees. To start live video streaming please stop "
    "the screen sharing session first.";

// A connector's reports, posted to the feature with the connector's serial number. Posting only:
// the main thread may be stopping the connector and joining the very thread that reports.
class VideoHop final : public video::VideoConnectorObserver {
public:
    // feature_ is a QPointer, so a report posted after the feature is destroyed finds it null and
    // is dropped.
    VideoHop(QPointer<VideoFeature> feature, int serial) : feature_(std::move(feature)), serial_(serial) {}
    void videoWindowNeeded(video::VideoConnector&) override {
        post([](VideoFeature& f, int serial) { f.windowNeeded(serial); });
    }
    void videoConnectorEnded(video::VideoConnector&) override {
        post([](VideoFeature& f, int serial) { f.connectorEnded(serial); });
    }
    // The status names no stream, but it is still delivered only while this link is current.
    void Safe_NotifyVideoStatusChange(int code) override {
        post([code](VideoFeature& f, int) { f.NotifyVideoStatusChange(code); });
    }

private:
    template <typename F>
    void post(F work) {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        postToMain(app, [feature = feature_, serial = serial_, work = std::move(work)] {
            if (feature && feature->currentLink(serial)) work(*feature, serial);
        });
    }
    const QPointer<VideoFeature> feature_;
    const int serial_;
};

// Each Link takes the next serial, starting at 1, so a report from a retired link never matches a
// newer one.
int nextSerial() {
    static std::atomic<int> serial{0};
    return ++serial;
}

}  // namespace

// A connector with its observer, shared by the feature and the thread that connects it. Members
// go in reverse order: the connector (joining its threads) before the observer it reports to.
struct VideoFeature::Link {
    // Members initialise in declaration order, so serial is set before observer takes it, and
    // observer exists before the connector that is given a reference to it.
    Link(QPointer<VideoFeature> feature, video::VideoMode mode, int targetUid, const VideoConnectParameters& p,
         video::VideoChannelSettings settings)
        : serial(nextSerial()),
          targetUid(targetUid),
          observer(std::move(feature), serial),
          connector(std::make_unique<video::VideoConnector>(observer, mode, p.host, p.port, p.userName, p.password,
                                                            p.roomId, p.userId, targetUid, std::move(settings))) {}
    const int serial;
    const int targetUid;
    bool running = false;  // InitVideoWidth answered 0
    VideoHop observer;
    std::unique_ptr<video::VideoConnector> connector;
};

VideoFeature::VideoFeature(VideoFeatureHost& host, SessionContext& context)
    : host_(host), context_(context), cameraFactory_(&video::makeCamera), cameraExists_(&video::cameraExists) {}

VideoFeature::~VideoFeature() { stopAll(); }

video::VideoConnector* VideoFeature::videocap() const { return videocap_ ? videocap_->connector.get() : nullptr; }

// Searched from the back so the newest link for the uid wins; the own stream is not in this list.
video::VideoConnector* VideoFeature::getVideoConenctorForUserId(int uid) const {
    for (auto it = videoConnectors_.rbegin(); it != videoConnectors_.rend(); ++it)
        if ((*it)->targetUid == uid) return (*it)->connector.get();
    return nullptr;
}

// Null once a link has been retired, which is how stale posts are recognised.
VideoFeature::Link* VideoFeature::currentLink(int serial) const {
    if (videocap_ && videocap_->serial == serial) return videocap_.get();
    for (const auto& l : videoConnectors_)
        if (l->serial == serial) return l.get();
    return nullptr;
}

// Windows are keyed by serial; an entry whose link has gone matches nothing.
VCVideoWindowController* VideoFeature::windowFor(const video::VideoConnector* connector) const {
    for (const auto& [serial, window] : windows_) {
        const Link* link = currentLink(serial);
        if (link && link->connector.get() == connector) return window.data();
    }
    return nullptr;
}

std::vector<VCVideoWindowController*> VideoFeature::windows() const {
    std::vector<VCVideoWindowController*> out;
    for (const auto& [serial, window] : windows_)
        if (window) out.push_back(window.data());
    return out;
}

// ---- the own webcam

void VideoFeature::acStartMyCam() {
    // StartMyVideo checks the permission again, with a different message.
    if (!host_.videoAllowed()) {
        context_.forceToast("Tool not allowed.", 1.5);
        return;
    }
    StartMyVideo();
}

void VideoFeature::StartMyVideo() {
    // Checks run in this order, so screen sharing is reported even when video is also not allowed
    // or already running.
    if (host_.sharingScreen()) {
        context_.ui().showMessage(QStringLiteral("Unable to Start Live Video"), QString::fromLatin1(kScreenSharingText),
                                  {QStringLiteral("OK")}, MessageStyle::Informational);
        return;
    }
    if (videocap_) {
        context_.forceToast("Video already running.", 2);
        return;
    }
    if (!host_.videoAllowed()) {
        context_.forceToast("No video allowed in this session.", 2);
        return;
    }
    if (!cameraExists_(context_.settings().defVideoSelectedWebCam().toStdString())) {
        context_.forceToast("No webcam selected. Please select your webcam from the Video -> Webcam Settings menu.", 4);
        return;
    }
    _startMyVideo();
}

void VideoFeature::_startMyVideo() {
    video::VideoChannelSettings settings;
    settings.proxy = context_.settings().socksProxy();
    settings.cameraId = context_.settings().defVideoSelectedWebCam().toStdString();
    settings.cameraFactory = cameraFactory_;
    // The own stream sends with target uid 0; videocap_ is set before any connecting, so a second
    // start meanwhile meets "Video already running."
    videocap_ = std::make_shared<Link>(QPointer<VideoFeature>(this), video::VideoMode::Send, 0,
                                       host_.videoConnectParameters(), std::move(settings));
    const int width = context_.settings().defVideoFrameWidth();
    const int height = context_.settings().defVideoFrameHeight();
    // The worker holds its own reference to the link, so the connector stays alive through the
    // blocking InitVideoWidth even if the feature retires it meanwhile.
    context_.workers().start("StartMyVideo", [link = videocap_, width, height, self = QPointer<VideoFeature>(this)]() mutable {
        const int result = link->connector->InitVideoWidth(width, height, kFrameRate, kKeyFrameInterval);
        // Only the serial goes into the post, so the queued call keeps no link alive; it is
        // dropped if the feature or the link is gone.
        if (QCoreApplication* app = QCoreApplication::instance())
            postToMain(app, [self, result, serial = link->serial] {
                if (self && self->currentLink(serial)) self->initFinished(serial, result);
            });
        // If the feature already let go of the link, this is the last reference and the connector
        // is released here on the worker.
        link.reset();
    });
}

// ---- other participants' video

void VideoFeature::StartVideoFromUser(int uid) {
    // Checked and registered here, on the main thread, before anything connects: a second click
    // while the first stream is still connecting finds it and does nothing.
    if (getVideoConenctorForUserId(uid)) return;
    _startVideoFromUser(uid);
}

// The link goes into videoConnectors_ before the worker starts, which is what the check in
// StartVideoFromUser finds.
void VideoFeature::_startVideoFromUser(int uid) {
    video::VideoChannelSettings settings;
    settings.proxy = context_.settings().socksProxy();
    auto link = std::make_shared<Link>(QPointer<VideoFeature>(this), video::VideoMode::Receive, uid,
                                       host_.videoConnectParameters(), std::move(settings));
    videoConnectors_.push_back(link);
    context_.workers().start("StartVideoFromUser", [link, self = QPointer<VideoFeature>(this)]() mutable {
        const int result = link->connector->InitVideoWidth(0, 0, 0, 0);
        if (QCoreApplication* app = QCoreApplication::instance())
            postToMain(app, [self, result, serial = link->serial] {
                if (self && self->currentLink(serial)) self->initFinished(serial, result);
            });
        link.reset();
    });
}

void VideoFeature::initFinished(int serial, int result) {
    Link* link = currentLink(serial);
    if (!link) return;
    // 0 means connected; any other value ends the stream.
    if (result == 0) {
        link->running = true;
        return;
    }
    // A failed own stream is logged and retired without a toast; a failed watched one shows a
    // toast, leaves the list and is retired.
    if (link == videocap_.get()) {
        logf("Failed to initialize video with error code %d", result);
        retire(std::move(videocap_));
        return;
    }
    context_.Safe_DisplayToast("No video from this user at the moment.", 2);
    auto it = std::find_if(videoConnectors_.begin(), videoConnectors_.end(),
                           [serial](const auto& l) { return l->serial == serial; });
    if (it != videoConnectors_.end()) {
        auto gone = std::move(*it);
        videoConnectors_.erase(it);
        retire(std::move(gone));
    }
}

void VideoFeature::NotifyVideoStatusChange(int code) {
    if (code == video::kVideoCameraFailed) context_.Safe_DisplayToast("Failed to initialize the webcam.", 2);
}

// ---- windows

void VideoFeature::windowNeeded(int serial) {
    Link* link = currentLink(serial);
    QWidget* parent = host_.videoWindowParent();
    // Nothing for a retired link, and a repeated request for a serial that already has a window
    // opens no second one.
    if (!link || windows_.contains(serial)) return;
    const std::shared_ptr<video::VideoFrameStore>& frames = link->connector->frames();
    // The close callback looks the link up by serial at close time, so closing after the stream is
    // retired asks nothing.
    auto* window = new VCVideoWindowController(frames, context_.ownUid(), parent, [this, serial] {
        if (Link* l = currentLink(serial)) l->connector->StopVideo();
    });
    windows_[serial] = window;
    const bool own = link == videocap_.get();
    if (!own) {
        // Only watched windows get the participant's name, when it is known; the own window keeps
        // its default title.
        if (auto name = context_.fullNameOf(link->targetUid)) window->setWindowTitle(QString::fromStdString(*name));
    }
    // The number of watched streams besides this one decides how far down it goes.
    const int watched = static_cast<int>(videoConnectors_.size());
    // A watched stream is already in the list, so it leaves itself out: opening the second of two
    // watched streams gives n = 1, the own stream with two watched gives n = 2.
    const int n = own ? watched : watched - 1;
    // Without a parent the frame is placed against a fixed 800 × 600 rectangle and the primary
    // screen.
    const QRect classroom = parent ? parent->window()->frameGeometry() : QRect(0, 0, 800, 600);
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int titleBar = window->style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const QRect frame = videoWindowFrame(classroom, frames->width(), frames->height(), titleBar, n,
                                         screen ? screen->availableGeometry() : QRect());
    window->move(frame.topLeft());
    QPointer<VCVideoWindowController> guarded(window);
    // The listener runs on the connector's thread, so it only posts; the QPointer skips a window
    // that has closed since.
    frames->setFrameListener([guarded] {
        if (QCoreApplication* app = QCoreApplication::instance())
            postToMain(app, [guarded] {
                if (guarded) guarded->frameArrived();
            });
    });
    window->show();
}

void VideoFeature::closeWindow(int serial) {
    auto it = windows_.find(serial);
    if (it == windows_.end()) return;
    // closeForGood keeps the window from asking the stream to stop again; the entry is erased even
    // if the window had already deleted itself.
    if (it->second) it->second->closeForGood();
    windows_.erase(it);
}

void VideoFeature::connectorEnded(int serial) {
    closeWindow(serial);
    if (videocap_ && videocap_->serial == serial) {
        retire(std::move(videocap_));
        return;
    }
    // Safe_RemoveVideoConnector:
    auto it = std::find_if(videoConnectors_.begin(), videoConnectors_.end(),
                           [serial](const auto& l) { return l->serial == serial; });
    if (it == videoConnectors_.end()) return;
    auto gone = std::move(*it);
    videoConnectors_.erase(it);
    retire(std::move(gone));
}

void VideoFeature::stopAll() {
    // Iterates over a copy because closeWindow erases from windows_.
    for (auto& [serial, window] : std::map(windows_)) closeWindow(serial);
    // Moving out leaves videocap_ empty, so ownVideoRunning is false afterwards.
    retire(std::move(videocap_));
    for (auto& link : videoConnectors_) retire(std::move(link));
    videoConnectors_.clear();
}

// Ending a connector joins its threads: that happens on a worker, never on the main thread.
void VideoFeature::retire(std::shared_ptr<Link> link) {
    if (!link) return;
    // The listener is cleared first so no repaint posts follow for a window that is going.
    link->connector->frames()->setFrameListener({});
    link->connector->StopVideo();
    // The main thread's reference moves into the worker and is released there; if a start worker
    // still holds the link, the connector goes when that one lets go.
    context_.workers().start("RetireVideo", [link = std::move(link)]() mutable { link.reset(); });
}

}  // namespace veltrin
