#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "video/VideoConnector.h"

class QWidget;

namespace veltrin {

class SessionContext;
class VCVideoWindowController;

// Where the video channel connects and as whom.
struct VideoConnectParameters {
    std::string host;
    int port = 0;
    std::string userName;
    std::string password;
    int roomId = 0;
    int userId = 0;
};

// What the video feature needs of the classroom. Main thread only.
class VideoFeatureHost {
public:
    virtual ~VideoFeatureHost() = default;
    virtual VideoConnectParameters videoConnectParameters() const = 0;
    // The classroom's VideoAllowed (Part of the own status pack).
    virtual bool videoAllowed() const = 0;
    // Whether the own screen is being shared; a webcam would then compete with it.
    virtual bool sharingScreen() const = 0;
    // The window the video windows attach to; nothing in tests without one.
    virtual QWidget* videoWindowParent() = 0;
};

// The classroom's side of webcam video: the own stream (`videocap`) and one stream per watched
// participant (`videoConnectors`), each connected in the background, shown in a window of its
// own and let go of when it ends. Main thread only; the connectors' threads reach it through
// posts that are dropped once the feature or the stream is gone, and never wait for it.
class VideoFeature final : public QObject {
public:
    static constexpr int kFrameRate = 15;
    static constexpr int kKeyFrameInterval = 5;

    VideoFeature(VideoFeatureHost& host, SessionContext& context);
    ~VideoFeature() override;

    // acStartMyCam: — the webcam button, menu items 801 and 303.
    void acStartMyCam();
    void StartMyVideo();
    // StartVideoFromUser: — the participant list's webcam icon and its watch action.
    void StartVideoFromUser(int uid);
    // Safe_NotifyVideoStatusChange:, on the main thread.
    void NotifyVideoStatusChange(int code);
    // Leaving the session: every stream stops and is let go of.
    void stopAll();

    // ---- state, for the window and tests
    bool ownVideoRunning() const { return videocap_ != nullptr; }
    video::VideoConnector* videocap() const;
    // getVideoConenctorForUserId: — the last stream of that user, or nothing.
    video::VideoConnector* getVideoConenctorForUserId(int uid) const;
    std::size_t watchedCount() const { return videoConnectors_.size(); }
    VCVideoWindowController* windowFor(const video::VideoConnector* connector) const;
    // Every video window open now.
    std::vector<VCVideoWindowController*> windows() const;
    // Which camera maker the streams use; the system's unless a test sets another.
    void setCameraFactory(video::CameraFactory factory) { cameraFactory_ = factory; }
    void setCameraExists(std::function<bool(const std::string&)> exists) { cameraExists_ = std::move(exists); }

    struct Link;
    // Reports of a stream that was let go of are stale.
    Link* currentLink(int serial) const;
    void windowNeeded(int serial);
    void connectorEnded(int serial);

private:
    void _startMyVideo();
    void _startVideoFromUser(int uid);
    void initFinished(int serial, int result);
    void closeWindow(int serial);
    void retire(std::shared_ptr<Link> link);

    VideoFeatureHost& host_;
    SessionContext& context_;
    std::shared_ptr<Link> videocap_;
    std::vector<std::shared_ptr<Link>> videoConnectors_;
    std::map<int, QPointer<VCVideoWindowController>> windows_;
    video::CameraFactory cameraFactory_;
    std::function<bool(const std::string&)> cameraExists_;
};

}  // namespace veltrin
