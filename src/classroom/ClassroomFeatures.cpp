/*
 * Creates the classroom's feature objects in an order where each finds what it needs, registers
 * the side panel's chat and participants and the views with the shared session context, and ties
 * features to one another through callbacks. It also hosts the audio, video, breakout and recorder
 * features, answering their questions from the session context and showing their state on the tool
 * bar. link hands each feature to its marshaller and decoders; resetForJoin, startLive and end
 * follow the session; menu commands and tool bar controls are sent on to the matching feature. The
 * destructor clears callbacks that capture this before tearing features down.
 */
#include "classroom/ClassroomFeatures.h"

#include <QIcon>
#include <QTimer>
#include <QToolButton>

#include "audio/PortAudioDeviceFactory.h"
#include "classroom/ClassroomSidePanel.h"
#include "classroom/ClassroomViews.h"
#include "classroom/FeatureLinks.h"
#include "classroom/SessionContext.h"
#include "classroom/audio/AudioMarshaller.h"
#include "classroom/browser/BrowserFeature.h"
#include "classroom/browser/BrowserMarshaller.h"
#include "classroom/browser/BrowserPanel.h"
#include "classroom/browser/WebEngineView.h"
#include "classroom/breakout/BreakoutMarshaller.h"
#include "classroom/chat/ChatMarshaller.h"
#include "classroom/polls/PollFeature.h"
#include "classroom/polls/PollMarshaller.h"
#include "classroom/recorder/RecorderMarshaller.h"
#include "classroom/chat/TextChat.h"
#include "classroom/participants/ParticipantActions.h"
#include "classroom/participants/ParticipantListView.h"
#include "classroom/library/LibraryDesktop.h"
#include "classroom/library/LibraryFeature.h"
#include "classroom/library/LibraryMarshaller.h"
#include "classroom/library/PresentationBar.h"
#include "classroom/library/PresentationSlides.h"
#include "classroom/participants/MyControls.h"
#include "classroom/participants/ParticipantMarshaller.h"
#include "classroom/playback/PlaybackFeature.h"
#include "classroom/screenshare/ScreenShareFeature.h"
#include "classroom/screenshare/ScreenShareMarshaller.h"
#include "classroom/screenshare/ScreenShareWindow.h"
#include "classroom/whiteboard/WhiteboardFeature.h"
#include "classroom/whiteboard/WhiteboardMarshaller.h"
#include "core/DefaultFlags.h"
#include "whiteboard/boards/BoardPdfExport.h"
#include "core/MenuRules.h"
#include "core/Resources.h"
#include "core/SessionParameters.h"
#include "session/features/BreakoutEntryPoints.h"
#include "session/features/BrowserEntryPoints.h"
#include "session/features/ChatEntryPoints.h"
#include "session/features/PollEntryPoints.h"
#include "session/features/RecorderEntryPoints.h"
#include "session/features/ParticipantEntryPoints.h"
#include "session/features/ScreenShareEntryPoints.h"
#include "session/features/WhiteboardEntryPoints.h"
#include "session/OutgoingCommands.h"
#include "wire/CommandIds.h"

namespace veltrin {

ClassroomFeatures::ClassroomFeatures(SessionContext& context, ClassroomViews& views, ClassroomView& view)
    : context_(context), views_(views), view_(&view) {
    // The side panel comes first: its chat and participants go into the context and are used by
    // screen sharing, the menu provider and the host methods.
    sidePanel_ = std::make_unique<ClassroomSidePanel>(context_, view);
    context_.setChat(&sidePanel_->chat());

    context_.setParticipants(&sidePanel_->participants());
    context_.setViews(&views_);
    whiteboard_ = std::make_unique<WhiteboardFeature>(context_, view);

    // This object is the audio feature's host; the factory gives it PortAudio devices.
    audio_ = std::make_unique<AudioFeature>(static_cast<AudioFeatureHost&>(*this), context_.settings(), context_.workers(),
                                            std::make_shared<audio::PortAudioDeviceFactory>());
    audio_->attachVolumeControls(view.volumeControls());
    video_ = std::make_unique<VideoFeature>(static_cast<VideoFeatureHost&>(*this), context_);
    // The watcher calls into video_, so the destructor clears it before video_ is destroyed.
    sidePanel_->setVideoWatcher([this](int uid) { video_->StartVideoFromUser(uid); });

    polls_ = std::make_unique<PollFeature>(context_, &view);
    breakout_ = std::make_unique<BreakoutFeature>(context_, static_cast<BreakoutHost&>(*this), &view);
    recorder_ = std::make_unique<RecorderFeature>(
        context_, static_cast<RecorderButtons&>(*this), [this](int ms, std::function<void()> fire) {
            // Nothing is scheduled once view_ is null; otherwise the view is the timer's context.
            if (view_) QTimer::singleShot(ms, view_.data(), std::move(fire));
        });
    browser_ = std::make_unique<BrowserFeature>(context_, &views_, createWebEngineView);
    view.setWebBrowserPage(browser_->panel(&view));

    shareWindow_ = std::make_unique<ScreenShareWindow>(context_, views_, view);
    screenShare_ = std::make_unique<ScreenShareFeature>(context_, sidePanel_->participants(), *shareWindow_);
    // The window is attached only after the feature exists, since the feature is built with a
    // reference to the window.
    shareWindow_->attach(*screenShare_);
    // Screen sharing and live video exclude each other: each asks about the other.
    shareWindow_->setVideoCheck([this] { return video_->ownVideoRunning() || !video_->windows().empty(); });
    // The participant menu's sharing items follow the share.
    sidePanel_->listView()->setMenuContextProvider([this] {
        ParticipantMenuContext menu = sidePanel_->menuContext();
        // The sharer is only overridden when one is known (positive uid); otherwise the side
        // panel's value stands.
        if (screenShare_->sharerUid() > 0) menu.sharerUid = screenShare_->sharerUid();
        menu.localSharing = screenShare_->localSharing();
        return menu;
    });

    libraryDesktop_ = std::make_unique<DesktopLibrary>(&view);
    // The slides ask for the board list each time instead of keeping it, so they see boards added
    // later.
    slides_ = std::make_unique<PresentationSlides>(context_, [this] { return &whiteboard_->boards().list(); });
    whiteboard_->setBarBelowCanvas(new PresentationBar(*slides_));
    library_ = std::make_unique<LibraryFeature>(context_, *libraryDesktop_, *slides_, &view);
    // The web links come from and go to the guided browser.
    library_->setBrowser([this] { return browser_->addressText(); },
                         [this](const QString& address) {
                             // The browser page is shown before navigation starts.
                             views_.setView(ClassroomPage::WebBrowser);
                             browser_->InitiateNavigationToUrl(address, true);
                         });
    browser_->panel(&view)->setWebLinksOpener([this] { library_->acWebViewLibrary(); });
    // The board controls' Store button does what the menu's upload-to-presentations item does.
    whiteboard_->setStoreBoardAction([this] { storeCurrentBoard(); });
    // A launched slide starts a new round of content-done marks.
    slides_->setMarksClearer([this] { sidePanel_->participants().clearGreenTics(); });

    // Playback is built last because it needs the audio feature.
    playback_ = std::make_unique<PlaybackFeature>(context_, view, *audio_);
    // After a recording's jump, what was left alone is drawn once.
    context_.setInterfaceRedraw([this] {
        sidePanel_->redrawHeldLists();
        whiteboard_->redrawCanvas();
        shareWindow_->showHeldPicture();
    });
}

void ClassroomFeatures::storeCurrentBoard() {
    // The board and its objects are rendered into one page and stored; the menu item and the board
    // controls' Store button both come here.
    library_->StoreCurrentBoardToPresentations(
        wb::BoardPdfExport::renderPage(whiteboard_->boards().board(), whiteboard_->boards().objects()));
}

void ClassroomFeatures::setLibraryDesktop(std::unique_ptr<LibraryDesktop> desktop) {
    // The library is pointed at the new desktop before the old one is destroyed by the move, so it
    // never refers to a destroyed desktop.
    library_->setDesktop(*desktop);
    libraryDesktop_ = std::move(desktop);
}

ClassroomFeatures::~ClassroomFeatures() {
    // Callbacks capturing this go first, so nothing redraws through a half-destroyed object.
    context_.setInterfaceRedraw({});
    // Features that hold references to others go before them: playback before audio, library
    // before slides, slides before whiteboard, screen sharing before its window, and the side
    // panel last because context and features point into it.
    playback_.reset();
    library_.reset();
    slides_.reset();
    screenShare_.reset();
    shareWindow_.reset();
    sidePanel_->setVideoWatcher({});
    video_.reset();
    browser_.reset();
    recorder_.reset();
    breakout_.reset();
    polls_.reset();
    audio_.reset();
    whiteboard_.reset();
    // The context's pointers into the side panel are cleared before the side panel itself is
    // destroyed.
    context_.setChat(nullptr);
    context_.setParticipants(nullptr);
    context_.setViews(nullptr);
    sidePanel_.reset();
}

void ClassroomFeatures::link(FeatureLinks& links) {
    // Each marshaller is linked and then its decoders installed; audio gets a marshaller only.
    links.link<ParticipantMarshaller>(sidePanel_->participants());
    links.addDecoders(installParticipantDecoders);
    links.link<ChatMarshaller>(sidePanel_->chat());
    links.addDecoders(installChatDecoders);
    links.link<WhiteboardMarshaller>(*whiteboard_);
    links.addDecoders(installWhiteboardDecoders);
    links.link<AudioMarshaller>(*audio_);
    links.link<PollMarshaller>(*polls_);
    links.addDecoders(installPollDecoders);
    links.link<BreakoutMarshaller>(*breakout_);
    links.addDecoders(installBreakoutDecoders);
    links.link<RecorderMarshaller>(*recorder_);
    links.addDecoders(installRecorderDecoders);
    links.link<BrowserMarshaller>(*browser_);
    links.addDecoders(installBrowserDecoders);
    links.link<ScreenShareMarshaller>(*screenShare_);
    links.addDecoders(installScreenShareDecoders);
    links.link<LibraryMarshaller>(*library_);
    links.addDecoders(installLibraryDecoders);
    library_->setGate(links.gate());
    // shared_from_this requires links to be owned by a shared_ptr; playback keeps it alive.
    playback_->setLinks(links.shared_from_this());
}

// ---- with the session

void ClassroomFeatures::resetForJoin() {
    // The side panel's lists restart for the own user and whether this is a recording.
    sidePanel_->resetForJoin(context_.ownUid(), context_.ownUserType(), context_.isPlayback());
    whiteboard_->resetForJoin(context_.ownUid());
    screenShare_->resetForJoin();
    library_->resetForJoin();
    slides_->reset();
    // Read-only until the permissions are known.
    whiteboard_->applyControls(true, false);
    browser_->resetForJoin();
    recorder_->joinedRoom();
    // Only with a view is the browser given a main window.
    if (view_) browser_->setMainWindow(view_->window());
}

void ClassroomFeatures::startLive() {
    // Audio connects only once the session is live, not at join.
    audio_->ConnectAudio();
    browser_->joinedRoom();
}

void ClassroomFeatures::end() {
    // Playback and media stop first, then windows and panels close; the side panel is reset for
    // the own user as at join.
    playback_->end();
    video_->stopAll();
    screenShare_->end();
    audio_->dropConnector();
    polls_->closeAll();
    breakout_->closeWindow();
    browser_->acCloseWelcomeScreen();
    library_->end();
    sidePanel_->hideNotes();
    sidePanel_->resetForJoin(context_.ownUid(), context_.ownUserType(), context_.isPlayback());
}

void ClassroomFeatures::setPlaybackMode(bool playback) { audio_->setPlaybackMode(playback); }

// Gathers the own permissions, room rules and recorder state into one input, lets
// computeMyControls decide, and applies the result.
void ClassroomFeatures::applyMyControls() {
    const ParticipantModel& model = sidePanel_->participants();
    MyControlInputs in;
    in.userType = context_.ownUserType();
    in.playback = context_.isPlayback();
    in.voiceAllowed = model.voiceAllowed();
    in.boardAllowed = model.boardAllowed();
    in.videoAllowed = model.videoAllowed();
    in.breakoutRoomsAllowed = model.breakoutRoomsAllowed();
    in.roomAllowsRecordings = context_.roomHeader().AllowRecordings;
    in.roomAllowsAppShare = context_.roomHeader().AllowAppShare;
    in.recordingRunning = recorder_->recording();
    const MyControlStates st = computeMyControls(in);
    if (BrowserPanel* panel = browser_->panel(view_)) panel->setControlsEnabled(st.browserControlsEnabled);
    whiteboard_->applyControls(st.canvasReadOnly, st.whiteboardToolBarVisible);
    sidePanel_->setNotesAccessVisible(st.notesAccessVisible);
    slides_->refresh();
    // In a recording, or without a view, the tool bar is left as it is while panel, whiteboard,
    // notes and slides above still follow.
    if (!view_ || in.playback) return;
    using C = ClassroomControl;
    view_->setControlVisible(C::ClearMotions, st.clearMotionsVisible);
    view_->setControlVisible(C::RecorderPause, st.recorderPauseVisible);
    view_->setControlVisible(C::RecorderStartStop, st.recorderStartStopVisible);
    view_->setControlEnabled(C::Microphone, st.microphoneEnabled);
    view_->setControlEnabled(C::SharedScreenView, st.sharedScreenViewEnabled);
    // The share button follows the screen-share feature, not the computed states.
    view_->setControlEnabled(C::ScreenShare, screenShare_->shareButtonEnabled());
    for (const C c : {C::WebView, C::WhiteboardView, C::FileLibrary, C::Presentations, C::Polling})
        view_->setControlEnabled(c, st.moderatorToolsEnabled);
    view_->setControlEnabled(C::MyWebcam, st.myWebcamEnabled);
    view_->setControlEnabled(C::Breakout, st.breakoutRoomsEnabled);
}

// ---- what the user does

bool ClassroomFeatures::performMenuCommand(int tag) {
    ParticipantActions& actions = sidePanel_->actions();
    switch (tag) {
    case MenuTag::MotionHand:
    case MenuTag::MotionSmile:
    case MenuTag::MotionClap:
    case MenuTag::MotionYes:
    case MenuTag::MotionNo:
        // The motion passed is the tag minus 500, so it depends on the motion tags' values.
        actions.acMotion(tag - 500);
        return true;
    case MenuTag::Away:
        actions.acAway();
        return true;
    case MenuTag::ClearMotions:
        actions.acClearMotions();
        return true;
    case MenuTag::PingWithSound:
        // Argument 1 pings with sound, 0 silently.
        actions.PingUsers(1);
        return true;
    case MenuTag::PingSilent:
        actions.PingUsers(0);
        return true;
    case MenuTag::MicrophoneToAll:
    case MenuTag::MicrophoneFromAll:
        // One action serves both items; true for the to-all item.
        actions.SetMicrophoneAccessToAll(tag == MenuTag::MicrophoneToAll);
        return true;
    case MenuTag::GiveBoardAccessToAll:
    case MenuTag::TakeBoardAccessFromAll:
        actions.SetBoardAccessToAll(tag == MenuTag::GiveBoardAccessToAll);
        return true;
    case MenuTag::NewWhiteboard:
        whiteboard_->wbacNewWhiteboard();
        return true;
    case MenuTag::RemoveWhiteboard:
        whiteboard_->wbacRemoveWhiteboard();
        return true;
    case MenuTag::RemoveAllWhiteboards:
        whiteboard_->wbacRemoveAllBoards();
        return true;
    case MenuTag::RemoveMarkup:
        whiteboard_->wbacRemoveMarkup();
        return true;
    case MenuTag::ToggleMarkup:
        whiteboard_->acwbToggleMarkup();
        return true;
    case MenuTag::ScaleNone:
        whiteboard_->acWBScale(wb::kNoScaling);
        return true;
    case MenuTag::ScaleFitWidth:
        whiteboard_->acWBScale(wb::kFitWidth);
        return true;
    case MenuTag::ScaleFitAll:
        whiteboard_->acWBScale(wb::kFitBoard);
        return true;
    case MenuTag::ExportCurrentWhiteboard:
        whiteboard_->exportCurrentBoard();
        return true;
    case MenuTag::ExportAllWhiteboards:
        whiteboard_->ExportAllBoardsToPDFFile();
        return true;
    case MenuTag::AudioTest:
        audio_->acAudioTest();
        return true;
    case MenuTag::UploadBoardToPresentations:
        storeCurrentBoard();
        return true;
    case MenuTag::ReconnectAudio:
        audio_->reconnectAudio();
        return true;
    case MenuTag::SaveTextMessages:
        sidePanel_->chat().SaveTextMessagesToFile();
        return true;
    case MenuTag::ClearTextMessages:
        sidePanel_->chat().ClearTextMessages();
        return true;
    case MenuTag::StartMyWebcam:
        video_->acStartMyCam();
        return true;
    case MenuTag::ShareWebcam:
        // Share items only work through an enabled tool bar button, as shareThrough checks.
        return shareThrough(ClassroomControl::MyWebcam);
    case MenuTag::ShareWebTour:
        return shareThrough(ClassroomControl::WebView);
    case MenuTag::SharePresentations:
        return shareThrough(ClassroomControl::Presentations);
    case MenuTag::ShareScreen:
        return shareThrough(ClassroomControl::ScreenShare);
    case MenuTag::ShareResourceLibrary:
        return shareThrough(ClassroomControl::FileLibrary);
    default:
        // Unknown tags show the toast and answer false.
        return toolNotAllowed();
    }
}

// The Share items act only while their tool bar button is enabled.
bool ClassroomFeatures::shareThrough(ClassroomControl control) {
    // Without a view the item counts as not allowed.
    if (view_ && view_->button(control)->isEnabled()) return onControl(control);
    return toolNotAllowed();
}

bool ClassroomFeatures::toolNotAllowed() {
    context_.forceToast("Tool not allowed.", 1.5);
    return false;
}

bool ClassroomFeatures::onControl(ClassroomControl control) {
    switch (control) {
    case ClassroomControl::WhiteboardView:
        views_.acSwitchToView(ClassroomPage::Whiteboard);
        return true;
    case ClassroomControl::WebView:
        views_.acSwitchToView(ClassroomPage::WebBrowser);
        return true;
    case ClassroomControl::SharedScreenView:
        views_.acSwitchToView(ClassroomPage::SharedScreen);
        return true;
    case ClassroomControl::FullScreen:
        views_.acFullScreen();
        return true;
    case ClassroomControl::Notes:
        sidePanel_->toggleNotes();
        return true;
    case ClassroomControl::ClearMotions:
        sidePanel_->actions().acClearMotions();
        return true;
    case ClassroomControl::Microphone:
        // Outside a live session the click is consumed without effect.
        if (context_.isLive()) audio_->acMic();
        return true;
    case ClassroomControl::AudioTest:
        audio_->acAudioTest();
        return true;
    case ClassroomControl::MyWebcam:
        if (context_.isLive()) video_->acStartMyCam();
        return true;
    case ClassroomControl::Polling:
        // Polling needs a user type above 0, breakout at least 1, and both need a live session;
        // otherwise the toast shows.
        if (context_.ownUserType() <= 0 || !context_.isLive()) return toolNotAllowed();
        polls_->acPolling();
        return true;
    case ClassroomControl::Breakout:
        if (context_.ownUserType() < 1 || !context_.isLive()) return toolNotAllowed();
        breakout_->acBreakoutRooms();
        return true;
    case ClassroomControl::RecorderStartStop:
        recorder_->acRec_StartStop();
        return true;
    case ClassroomControl::RecorderPause:
        recorder_->acRec_Pause();
        return true;
    case ClassroomControl::ScreenShare:
        if (context_.isLive()) screenShare_->acAppShare();
        return true;
    case ClassroomControl::FileLibrary:
        library_->acFileLibrary();
        return true;
    case ClassroomControl::Presentations:
        library_->acPresentations();
        return true;
    case ClassroomControl::PlayPause:
        playback_->acPlayPause();
        return true;
    default:
        // The tools of features this build does not have.
        return toolNotAllowed();
    }
}

bool ClassroomFeatures::handlePushToTalkKey(int virtualKey, bool down, bool isRepeat) {
    // Any other key answers false so others can handle it.
    if (virtualKey != context_.settings().defPushToTalkKey()) return false;
    // The key is also ignored while the audio state is nonzero, voice is not allowed, or capture
    // is not running; audioStateChanged sets the first and last.
    if (audioState_ != 0 || !sidePanel_->participants().voiceAllowed() || !micCaptureRunning_) return false;
    OutgoingCommands* c = context_.liveConnection();
    if (down) {
        // Down asks for the channel once, ignoring auto-repeat and an already active mic; up
        // releases it only when active. With no connection the key is still consumed.
        if (!context_.micActive() && !isRepeat && c != nullptr) c->send_SimpleCommand(cmd::ObtainSpeakingChannel);
    } else if (context_.micActive() && c != nullptr) {
        c->send_SimpleCommand(cmd::ReleaseSpeakingChannel);
    }
    return true;
}

// ---- the audio feature's host: what the audio channel needs of the session and how its state
// shows on the Mic button

OutgoingCommands* ClassroomFeatures::audioCommands() { return context_.liveConnection(); }

bool ClassroomFeatures::audioVoiceAllowed() const { return sidePanel_->participants().voiceAllowed(); }

bool ClassroomFeatures::audioMicActive() const { return context_.micActive(); }

void ClassroomFeatures::setAudioMicActive(bool active) { context_.setMicActive(active); }

AudioConnectParameters ClassroomFeatures::audioConnectParameters() const {
    const SessionParameters& session = context_.session();
    AudioConnectParameters p;
    p.host = session.Host.toStdString();
    p.port = session.ConnectedPort;
    p.userName = session.UserName.toStdString();
    p.password = session.Password.toStdString();
    p.roomId = session.RoomID;
    p.userId = context_.ownUid();
    // The room header picks the codec; the rest comes from the session and own uid.
    p.codecId = context_.roomHeader().DefaultAudioCodecID;
    return p;
}

void ClassroomFeatures::addErrorMessage(const std::string& text) { context_.addErrorLine(text); }

void ClassroomFeatures::addNotificationMessage(const std::string& text) { context_.addNotificationLine(text); }

void ClassroomFeatures::displayToast(const std::string& text, double seconds) {
    context_.Safe_DisplayToast(text, seconds);
}

void ClassroomFeatures::setMicButton(const char* image) {
    if (!view_) return;
    QToolButton* button = view_->button(ClassroomControl::Microphone);
    const QString path = resourcePath(ResourceFolder::Icons, QString::fromLatin1(image));
    // A missing icon file blanks the button, unlike setRecordImage, which keeps the old icon.
    button->setIcon(path.isEmpty() ? QIcon() : QIcon(path));
    // The image name is kept on the button as a property.
    button->setProperty("micImage", QString::fromLatin1(image));
}

void ClassroomFeatures::setMicButtonEnabled(bool enabled) {
    // Outside a live session the Mic button's enabled state is left alone.
    if (view_ && context_.isLive()) view_->setControlEnabled(ClassroomControl::Microphone, enabled);
}

void ClassroomFeatures::audioStateChanged(int audioState, bool microphoneUsable) {
    // Both values are kept for the push-to-talk checks.
    audioState_ = audioState;
    micCaptureRunning_ = microphoneUsable;
}

QWidget* ClassroomFeatures::audioTestParent() { return view_; }

// ---- the video feature's host

VideoConnectParameters ClassroomFeatures::videoConnectParameters() const {
    const AudioConnectParameters a = audioConnectParameters();
    // Video uses the audio parameters without the codec.
    return {a.host, a.port, a.userName, a.password, a.roomId, a.userId};
}

bool ClassroomFeatures::videoAllowed() const { return sidePanel_->participants().videoAllowed(); }

// screenShare_ is reset before video_ in the destructor, so this answers false once it is gone.
bool ClassroomFeatures::sharingScreen() const { return screenShare_ && screenShare_->localSharing(); }

QWidget* ClassroomFeatures::videoWindowParent() { return view_ ? view_->window() : nullptr; }

// ---- the breakout rooms' host: the own user changes rooms

void ClassroomFeatures::leaveRoomMedia() {
    // The own screen stops being shared with the room being left.
    if (screenShare_->localSharing()) screenShare_->_stopAppShareProcessor();
    // Without a connector there is no audio to release.
    if (!audio_->hasConnector()) return;
    if (context_.micActive()) {
        // The speaking channel is released before the connector is dropped, while a live
        // connection can still carry the command.
        if (OutgoingCommands* c = context_.liveConnection()) c->send_SimpleCommand(cmd::ReleaseSpeakingChannel);
    }
    audio_->dropConnector();
}

// ---- the recorder's buttons

void ClassroomFeatures::setRecordImage(const char* image) {
    if (!view_) return;
    QToolButton* button = view_->button(ClassroomControl::RecorderStartStop);
    const QString path = resourcePath(ResourceFolder::Icons, QString::fromLatin1(image));
    // A missing icon file leaves the current icon; the name is recorded regardless.
    if (!path.isEmpty()) button->setIcon(QIcon(path));
    button->setProperty("recImage", QString::fromLatin1(image));
}

void ClassroomFeatures::setPauseVisible(bool visible) {
    // The pause button shows only while live and for user types other than 0.
    if (view_ && context_.isLive()) view_->setControlVisible(ClassroomControl::RecorderPause, visible && context_.ownUserType() != 0);
}

}  // namespace veltrin
