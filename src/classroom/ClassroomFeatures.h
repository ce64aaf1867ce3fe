#pragma once

#include <memory>

#include "classroom/ClassroomView.h"
#include "classroom/audio/AudioFeature.h"
#include "classroom/video/VideoFeature.h"
#include "classroom/breakout/BreakoutFeature.h"
#include "classroom/recorder/RecorderFeature.h"

namespace veltrin {

class BrowserFeature;
class ClassroomSidePanel;
class PollFeature;
class ClassroomViews;
class FeatureLinks;
class ScreenShareFeature;
class ScreenShareWindow;
class LibraryDesktop;
class LibraryFeature;
class PlaybackFeature;
class PresentationSlides;
class SessionContext;
class WhiteboardFeature;

// The features of one classroom window and where each is registered: its object, the marshaller
// its reader-thread entry points go through and its decoders. A new feature is added here (and in
// its own folders); the controller only starts and ends them with the session.
class ClassroomFeatures final : private AudioFeatureHost,
                                private VideoFeatureHost,
                                private BreakoutHost,
                                private RecorderButtons {
public:
    ClassroomFeatures(SessionContext& context, ClassroomViews& views, ClassroomView& view);
    ~ClassroomFeatures() override;

    ClassroomFeatures(const ClassroomFeatures&) = delete;
    ClassroomFeatures& operator=(const ClassroomFeatures&) = delete;

    // Registers every feature's entry points and decoders; once, before the first connection.
    void link(FeatureLinks& links);

    ClassroomSidePanel& sidePanel() { return *sidePanel_; }
    const ClassroomSidePanel& sidePanel() const { return *sidePanel_; }
    WhiteboardFeature& whiteboard() { return *whiteboard_; }
    AudioFeature& audio() { return *audio_; }
    VideoFeature& video() { return *video_; }
    PollFeature& polls() { return *polls_; }
    BreakoutFeature& breakout() { return *breakout_; }
    RecorderFeature& recorder() { return *recorder_; }
    BrowserFeature& browser() { return *browser_; }
    ScreenShareFeature& screenShare() { return *screenShare_; }
    ScreenShareWindow& screenShareWindow() { return *shareWindow_; }
    LibraryFeature& library() { return *library_; }
    PresentationSlides& slides() { return *slides_; }
    PlaybackFeature& playback() { return *playback_; }
    // Tests replace the file dialogs and the desktop's default applications.
    void setLibraryDesktop(std::unique_ptr<LibraryDesktop> desktop);

    // ---- with the session
    // Every (re)join: nothing of an earlier join survives.
    void resetForJoin();
    // The session went live after the join: the audio channel connects.
    void startLive();
    // The session ends (the window goes away or is reused).
    void end();
    void setPlaybackMode(bool playback);
    // The own controls as the role, the permissions and the room decide them, applied to the
    // window and to the features.
    void applyMyControls();

    // ---- what the user does
    // A menu item; false, with the "Tool not allowed." toast, when no feature takes the tag.
    bool performMenuCommand(int tag);
    // A tool bar button; false, with the same toast, when no feature takes it.
    bool onControl(ClassroomControl control);
    // The push-to-talk key; answers whether the key was consumed.
    bool handlePushToTalkKey(int virtualKey, bool down, bool isRepeat);
    // The microphone capture runs (the audio channel reports it; tests set it).
    void setMicCaptureRunning(bool running) { micCaptureRunning_ = running; }

private:
    bool shareThrough(ClassroomControl control);
    // The "Tool not allowed." toast; answers false.
    bool toolNotAllowed();
    // The shown board as a one-slide presentation (the menu's item and the board controls' Store).
    void storeCurrentBoard();

    // AudioFeatureHost
    OutgoingCommands* audioCommands() override;
    bool audioVoiceAllowed() const override;
    bool audioMicActive() const override;
    void setAudioMicActive(bool active) override;
    AudioConnectParameters audioConnectParameters() const override;
    void addErrorMessage(const std::string& text) override;
    void addNotificationMessage(const std::string& text) override;
    void displayToast(const std::string& text, double seconds) override;
    void setMicButton(const char* image) override;
    void setMicButtonEnabled(bool enabled) override;
    void audioStateChanged(int audioState, bool microphoneUsable) override;
    QWidget* audioTestParent() override;

    // VideoFeatureHost
    VideoConnectParameters videoConnectParameters() const override;
    bool videoAllowed() const override;
    bool sharingScreen() const override;
    QWidget* videoWindowParent() override;
    // BreakoutHost
    void leaveRoomMedia() override;
    // RecorderButtons
    void setRecordImage(const char* image) override;
    void setPauseVisible(bool visible) override;

    SessionContext& context_;
    ClassroomViews& views_;
    QPointer<ClassroomView> view_;
    std::unique_ptr<ClassroomSidePanel> sidePanel_;
    std::unique_ptr<WhiteboardFeature> whiteboard_;
    std::unique_ptr<AudioFeature> audio_;
    std::unique_ptr<VideoFeature> video_;
    std::unique_ptr<PollFeature> polls_;
    std::unique_ptr<BreakoutFeature> breakout_;
    std::unique_ptr<RecorderFeature> recorder_;
    std::unique_ptr<BrowserFeature> browser_;
    std::unique_ptr<ScreenShareWindow> shareWindow_;
    std::unique_ptr<ScreenShareFeature> screenShare_;
    std::unique_ptr<LibraryDesktop> libraryDesktop_;
    std::unique_ptr<PresentationSlides> slides_;
    std::unique_ptr<LibraryFeature> library_;
    std::unique_ptr<PlaybackFeature> playback_;
    int audioState_ = 0;
    bool micCaptureRunning_ = false;
};

}  // namespace veltrin
