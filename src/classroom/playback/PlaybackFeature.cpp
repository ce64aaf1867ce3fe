/*
 * Plays back a recorded session. The recording is first copied from a local file or downloaded
 * from a URL into a new temporary file, then a PlaybackLink and its player are created and the
 * player reads that file while the download counts flow into the link and into the slider's
 * download fraction. The order matters: newTempFile, then createPlayer, then connectToFile; for a
 * URL the player is connected only when downloadResponse reports status 200. Slider presses,
 * releases and clicks turn a percentage into a block to jump to, and the player's reports of
 * status, progress, peak and room header come back through the methods at the end. end, which the
 * destructor also calls, cancels the download, clears the volume hook, retires the link to the
 * workers and deletes the temporary file.
 */
#include "classroom/playback/PlaybackFeature.h"

#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QToolButton>

#include <algorithm>
#include <utility>

#include "classroom/ClassroomView.h"
#include "classroom/SessionContext.h"
#include "classroom/SettingsAdapters.h"
#include "classroom/audio/AudioFeature.h"
#include "classroom/playback/PlaybackLink.h"
#include "classroom/playback/PlaybackPositionSlider.h"
#include "classroom/playback/PlaybackStatusTable.h"
#include "core/DefaultFlags.h"
#include "core/Resources.h"
#include "core/SessionParameters.h"
#include "core/UserInterface.h"
#include "core/VeltrinTools.h"
#include "wire/Log.h"

namespace veltrin {

using playback::PlaybackStatus;

// Drags are handled by the press and release handlers; clicks on the groove and keys go through
// actionTriggered.
PlaybackFeature::PlaybackFeature(SessionContext& context, ClassroomView& view, AudioFeature& audio)
    : context_(context), view_(&view), audio_(audio) {
    PlaybackPositionSlider* slider = view.positionSlider();
    connect(slider, &QSlider::sliderPressed, this, &PlaybackFeature::playSliderPressed);
    connect(slider, &QSlider::sliderReleased, this, &PlaybackFeature::playSliderReleased);
    // A click on the groove or a key moves the slider without a drag; the new place is already
    // known when the action is announced.
    connect(slider, &QSlider::actionTriggered, this, [this, slider](int action) {
        // SliderMove fires during a drag, which the release handles once at the end.
        if (action == QAbstractSlider::SliderNoAction || action == QAbstractSlider::SliderMove) return;
        if (!slider->isSliderDown()) playSliderMovedTo(slider->sliderPosition());
    });
    // Tag 0 means playing, and acPlayPause flips it. The pause picture is shown to match.
    view.button(ClassroomControl::PlayPause)->setProperty("tag", 0);
    showPlayImage(false);
}

PlaybackFeature::~PlaybackFeature() { end(); }

void PlaybackFeature::setDeviceFactory(std::shared_ptr<audio::AudioDeviceFactory> devices) {
    devices_ = std::move(devices);
}

// Null before createPlayer and after end.
playback::PlaybackConnector* PlaybackFeature::player() const { return link_ ? &link_->player() : nullptr; }

// The serial distinguishes the current link from retired ones.
bool PlaybackFeature::isCurrentLink(int serial) const { return link_ && link_->serial() == serial; }

// ---- starting

void PlaybackFeature::Playback() { _doInitPlaybackFromURL(context_.session().PlaybackURL); }

bool PlaybackFeature::newTempFile() {
    removeTempFile();
    const std::optional<QString> name = VeltrinTools::tmpFile(QStringLiteral("vc8"));
    if (!name) return false;
    tempRecName_ = *name;
    logf("tempfile: %s", qPrintable(tempRecName_));
    // The unique name is ours; the copy or the download makes the file anew.
    if (QFile::exists(tempRecName_) && !QFile::remove(tempRecName_)) {
        logf("Playback: cannot remove %s", qPrintable(tempRecName_));
        return false;
    }
    return true;
}

void PlaybackFeature::createPlayer() {
    // One link at a time: a second start reuses the existing link. ++linkSerial_ gives the first
    // link serial 1, the next 2.
    if (link_) return;
    // An injected factory, once set, takes precedence over the audio feature's devices.
    std::shared_ptr<audio::AudioDeviceFactory> devices = devices_ ? *devices_ : audio_.devices();
    link_ = std::make_shared<PlaybackLink>(links_, *this, ++linkSerial_, std::move(devices),
                                           clockFactory_ ? clockFactory_() : nullptr);
    PlaybackLink* link = link_.get();
    // The speaker volume slider works on the recording's players while they play.
    audio_.setRecordingPlayerVolume([link](int step) { link->player().setWavVolumeCangeBy(step); });
}

void PlaybackFeature::PlaybackFile(const QString& path) {
    if (!newTempFile()) {
        setPlaybackStatus(PlaybackStatus::StreamingFailed);
        return;
    }
    if (!QFile::copy(path, tempRecName_)) {
        logf("Playback: cannot copy %s", qPrintable(path));
        setPlaybackStatus(PlaybackStatus::StreamingFailed);
        return;
    }
    // The copied file's size counts both as expected and as already downloaded, so the slider
    // shows a full bar from the start.
    const std::int64_t size = QFileInfo(tempRecName_).size();
    tempRecSize_ = size;
    recBytesDownloaded_ = size;
    createPlayer();
    // A file on this computer is whole from the start.
    link_->setDownloaded(size);
    link_->setDownloadEnded();
    showDownloadShare();
    setPlaybackStatus(PlaybackStatus::Buffering);
    playerStarted_ = true;
    // Connected only after the link has been marked whole, so the player sees the complete file
    // from its first read.
    link_->player().connectToFile(tempRecName_.toStdString(), size);
}

void PlaybackFeature::_doInitPlaybackFromURL(const QUrl& url) {
    if (!newTempFile()) {
        setPlaybackStatus(PlaybackStatus::StreamingFailed);
        return;
    }
    createPlayer();
    // -1 means the size is unknown until the server answers.
    tempRecSize_ = -1;
    recBytesDownloaded_ = 0;
    showDownloadShare();
    setPlaybackStatus(PlaybackStatus::Buffering);
    // The previous download may be inside one of its own callbacks, so it is deleted later rather
    // than here.
    if (download_) download_.release()->deleteLater();
    // The cast picks this object's observer interface for the download's reports.
    download_ = std::make_unique<HttpDownload>(static_cast<HttpDownloadObserver&>(*this), downloadLimits_);
    download_->start(url, tempRecName_);
}

// ---- the download

void PlaybackFeature::downloadResponse(int status, std::int64_t expectedSize) {
    // Any status other than 200 fails the playback. The link is marked ended, and the player is
    // never connected.
    if (status != 200) {
        logf("Playback: the download was answered with status %d", status);
        if (link_) link_->setDownloadEnded();
        setPlaybackStatus(PlaybackStatus::StreamingFailed);
        showDownloadFailure(QString::fromLatin1(kNoAnswerText));
        return;
    }
    tempRecSize_ = expectedSize;
    recBytesDownloaded_ = 0;
    showDownloadShare();
    // Without a link there is no player to start.
    if (!link_) return;
    link_->setDownloaded(0);
    playerStarted_ = true;
    link_->player().connectToFile(tempRecName_.toStdString(), expectedSize);
}

void PlaybackFeature::incRecBytesDownloaded(std::int64_t bytes) {
    recBytesDownloaded_ += bytes;
    if (link_) link_->setDownloaded(recBytesDownloaded_);
    showDownloadShare();
}

// Progress reports a running total; only the difference is added. Example: with 4000 bytes counted
// and a total of 6500, 2500 bytes are added.
void PlaybackFeature::downloadProgress(std::int64_t total) { incRecBytesDownloaded(total - recBytesDownloaded_); }

void PlaybackFeature::downloadFinished(std::int64_t total) {
    recBytesDownloaded_ = total;
    if (link_) {
        link_->setDownloaded(total);
        // Whatever the server announced, what arrived is the whole recording.
        link_->setDownloadEnded();
        // Example: announced 10000, arrived 9800; the player then expects 9800.
        if (playerStarted_ && total != tempRecSize_) link_->player().setExpectedSize(total);
    }
    // With no announced size, the final total becomes the size, so the share shows 100%.
    if (tempRecSize_ < 0) tempRecSize_ = total;
    showDownloadShare();
}

void PlaybackFeature::downloadFailed(const QString& errorText) {
    logf("Playback: download failed: %s", qPrintable(errorText));
    if (link_) {
        link_->setDownloaded(recBytesDownloaded_);
        // The player plays what arrived and then ends.
        link_->setDownloadEnded();
        // A player already started keeps playing up to the bytes received.
        if (playerStarted_) link_->player().setExpectedSize(recBytesDownloaded_);
    }
    // Before the player started there is nothing to play, so the status shows failure.
    if (!playerStarted_) setPlaybackStatus(PlaybackStatus::StreamingFailed);
    showDownloadFailure(errorText);
}

void PlaybackFeature::showDownloadFailure(const QString& text) {
    // Modal in the application: nothing of this object is used once it returns.
    context_.ui().showMessage(QString::fromLatin1(kDownloadFailedTitle), text, {QStringLiteral("Close")},
                              MessageStyle::Warning);
}

// Example: 2500 of 10000 bytes gives 0.25. With an unknown size the bar stays at 0 until the
// download ends, then shows 1.0.
void PlaybackFeature::showDownloadShare() {
    if (!view_) return;
    double share = 0.0;
    if (tempRecSize_ > 0)
        share = static_cast<double>(recBytesDownloaded_) / static_cast<double>(tempRecSize_);
    else if (link_ && link_->downloadEnded())
        share = 1.0;
    view_->positionSlider()->setDownloadFraction(share);
}

// ---- the end

void PlaybackFeature::end() {
    if (download_) {
        download_->cancel();
        // It may be reporting right now (a box of its failure was open meanwhile).
        download_.release()->deleteLater();
    }
    // Cleared before the link goes, because the hook points at it.
    audio_.setRecordingPlayerVolume({});
    // link_ is moved out, so afterwards player() answers null and a later start creates a new
    // link.
    retire(context_.workers(), std::move(link_));
    playerStarted_ = false;
    playerSkipping_ = false;
    removeTempFile();
}

void PlaybackFeature::removeTempFile() {
    // Nothing to do when no temporary file was made or it is already gone.
    if (tempRecName_.isEmpty() || !QFile::exists(tempRecName_)) return;
    // A running download is cancelled before its target file is deleted.
    if (download_ && download_->isRunning()) download_->cancel();
    logLine(QFile::remove(tempRecName_) ? "Yes" : "No");
}

// ---- the controls

void PlaybackFeature::showPlayImage(bool paused) {
    if (!view_) return;
    QToolButton* button = view_->button(ClassroomControl::PlayPause);
    // The button shows what a press will do: play while paused, pause while playing.
    const QString image = QString::fromLatin1(paused ? kPlayImage : kPauseImage);
    const QString path = resourcePath(ResourceFolder::Icons, image);
    button->setIcon(path.isEmpty() ? QIcon() : QIcon(path));
    button->setProperty("playImage", image);
}

void PlaybackFeature::acPlayPause() {
    playback::PlaybackConnector* p = player();
    if (p == nullptr || !view_) return;
    QToolButton* button = view_->button(ClassroomControl::PlayPause);
    // Tag 0, playing, so this press pauses.
    const bool pause = button->property("tag").toInt() == 0;
    p->setPaused(pause);
    button->setProperty("tag", pause ? 1 : 0);
    showPlayImage(pause);
}

std::optional<int> PlaybackFeature::jumpTargetFor(int position) const {
    // A header may lie about its block count; the blocks already read are there for sure.
    const int count = std::max(link_ ? link_->player().getNumberOfBlocks() : 0, lastBlock_);
    if (count <= 0) return std::nullopt;
    const int clamped = std::clamp(position, 0, 100);
    // Block 1 is the room: the start of the recording.
    return std::max(1, static_cast<int>(clamped / 100.0 * count));
}

// While the slider is held, progress reports leave it alone; see setRecPlayedProgress.
void PlaybackFeature::playSliderPressed() { playerSkipping_ = true; }

void PlaybackFeature::playSliderReleased() {
    playerSkipping_ = false;
    // The jump happens once, to the place where the slider was let go.
    if (view_) playSliderMovedTo(view_->positionSlider()->value());
}

void PlaybackFeature::playSliderMovedTo(int position) {
    playback::PlaybackConnector* p = player();
    if (p == nullptr) return;
    if (const std::optional<int> target = jumpTargetFor(position)) p->setMoveToBlock(*target);
}

// ---- what the player reports

void PlaybackFeature::setPlaybackStatus(PlaybackStatus status) {
    status_ = status;
    // The stored volume is applied once for each InitAudio, at the first Playing report.
    if (status == PlaybackStatus::Playing && !volumeApplied_ && link_) {
        // The players exist once the first block plays.
        volumeApplied_ = true;
        link_->player().setWavVolumeCangeBy(context_.settings().defStoredWavVolume());
    }
    if (!view_) return;
    const PlaybackStatusLook look = playbackStatusLook(status);
    view_->setClassroomName(look.text);
    // A look that leaves a control unset does not change it.
    if (look.playPauseEnabled) view_->setControlEnabled(ClassroomControl::PlayPause, *look.playPauseEnabled);
    if (look.positionEnabled) view_->positionSlider()->setEnabled(*look.positionEnabled);
}

void PlaybackFeature::setRecPlayedProgress(int block, int max) {
    lastBlock_ = block;
    if (playerSkipping_ || !view_) return;
    // Dividing by the larger of the two keeps the value within 0 to 100. Example: block 30 of 120
    // gives 25, and block 150 of 120 gives 100.
    const std::int64_t scale = std::max(max, block);
    view_->positionSlider()->setValue(scale > 0 ? static_cast<int>(std::int64_t{block} * 100 / scale) : 0);
}

void PlaybackFeature::setInterfaceUpdates(bool allowed) { context_.setInterfaceUpdatesAllowed(allowed); }

void PlaybackFeature::setWavPeak(int peak) { audio_.setWavPeak(peak); }

void PlaybackFeature::InitRoomVars(const TRoomHeader& room) {
    // A new room header starts the block count anew, so old blocks do not widen the jump range.
    lastBlock_ = 0;
    if (roomReset_) roomReset_(room);
    // The room's name took the title label; the player's status keeps it.
    if (status_ && view_) view_->setClassroomName(playbackStatusLook(*status_).text);
}

int PlaybackFeature::InitAudio(audio::AudioDeviceFactory* devices) {
    // Re-armed so that the next Playing report applies the stored volume to the new players.
    volumeApplied_ = false;
    // -1 is also the value that plays the default device.
    if (devices == nullptr) return -1;
    DefaultFlags& settings = context_.settings();
    int device = settings.defAudioOutputDeviceId();
    const QString name = settings.defAudioOutputDeviceName();
    if (!devices->isDeviceWithIdMatchesName(device, name.toStdString())) {
        // Device numbers move when devices come and go: a number that names another device now is
        // forgotten, and the default device plays.
        if (device != -1 || !name.isEmpty()) {
            audio::resetStoredAudioDevice(settings, false);
            settings.SaveDefaultProperties();
        }
        device = -1;
    }
    return device;
}

}  // namespace veltrin
