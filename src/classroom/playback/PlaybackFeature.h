#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "platform/http/HttpDownload.h"
#include "playback/PlaybackConnector.h"
#include "wire/Records.h"

namespace veltrin {

class AudioFeature;
class ClassroomView;
class FeatureLinks;
class PlaybackLink;
class SessionContext;

// A recorded session played in the classroom window: the recording is copied (a local file) or
// downloaded (a link) into a temporary file, which the player reads while it grows; the player's
// statuses show in the title label and decide which controls can be used; the position slider
// shows and moves the place in the recording and how much of it has arrived; the play/pause
// button and the speaker's volume and level work on the player. Main thread only; the player's
// thread reaches it through its PlaybackLink.
class PlaybackFeature final : public QObject, private HttpDownloadObserver {
public:
    static constexpr const char* kPlayImage = "rec_play.png";
    static constexpr const char* kPauseImage = "rec_pause.png";
    static constexpr const char* kDownloadFailedTitle = "File Download Failed";
    static constexpr const char* kNoAnswerText = "The remote site did not respond. Please try again later.";

    PlaybackFeature(SessionContext& context, ClassroomView& view, AudioFeature& audio);
    ~PlaybackFeature() override;  // ends the playback (see end())
    PlaybackFeature(const PlaybackFeature&) = delete;
    PlaybackFeature& operator=(const PlaybackFeature&) = delete;

    // ---- set up by the classroom
    // Recorded commands are decoded through the classroom's links, like a live reader's.
    void setLinks(std::shared_ptr<const FeatureLinks> links) { links_ = std::move(links); }
    // Gives the classroom the recording's room: a fresh room header and client record, the
    // session state reset.
    void setRoomReset(std::function<void(const TRoomHeader&)> reset) { roomReset_ = std::move(reset); }
    // Where the five speakers come from; the audio feature's sound system unless set (null: the
    // recording plays without voice).
    void setDeviceFactory(std::shared_ptr<audio::AudioDeviceFactory> devices);
    // Tests bound the download and run the player on a clock of their own.
    void setDownloadLimits(HttpDownloadLimits limits) { downloadLimits_ = std::move(limits); }
    void setClockFactory(std::function<std::unique_ptr<playback::PlaybackClock>()> factory) {
        clockFactory_ = std::move(factory);
    }

    // ---- what the application asks
    // The recording at the PlaybackURL session parameter.
    void Playback();
    // A recording file on this computer.
    void PlaybackFile(const QString& path);
    void _doInitPlaybackFromURL(const QUrl& url);
    // Leaving the classroom: the download stops, the player ends and the temporary file goes.
    void end();
    void removeTempFile();

    // ---- what the user does
    void acPlayPause();
    // The position slider: pressed (the user drags) and let go (a jump there).
    void playSliderPressed();
    void playSliderReleased();
    // A click on the groove or a key moved the slider to `position` (0..100).
    void playSliderMovedTo(int position);

    // ---- what the player reports (main thread, from its link)
    bool isCurrentLink(int serial) const;
    void setPlaybackStatus(playback::PlaybackStatus status);
    void setRecPlayedProgress(int block, int max);
    void setInterfaceUpdates(bool allowed);
    void setWavPeak(int peak);
    void InitRoomVars(const TRoomHeader& room);
    // The output device of the five speakers: the stored one while it still is the device of its
    // stored name, else the default (-1), which is then stored.
    int InitAudio(audio::AudioDeviceFactory* devices);

    // ---- state
    const QString& tempRecName() const { return tempRecName_; }
    std::int64_t getRecSizeBytes() const { return tempRecSize_; }
    std::int64_t getRecBytesDownloaded() const { return recBytesDownloaded_; }
    void incRecBytesDownloaded(std::int64_t bytes);
    bool playerSkipping() const { return playerSkipping_; }
    bool isDownloading() const { return download_ && download_->isRunning(); }
    std::optional<playback::PlaybackStatus> status() const { return status_; }
    // The player of the recording being played, if any.
    playback::PlaybackConnector* player() const;
    // The jump a slider position asks for: a block, or nothing while the block count is unknown.
    std::optional<int> jumpTargetFor(int position) const;

private:
    // HttpDownloadObserver
    void downloadResponse(int status, std::int64_t expectedSize) override;
    void downloadProgress(std::int64_t total) override;
    void downloadFailed(const QString& errorText) override;
    void downloadFinished(std::int64_t total) override;

    // A new temporary file name for the recording, the old file gone; false when that failed.
    bool newTempFile();
    void createPlayer();
    void showDownloadFailure(const QString& text);
    void showPlayImage(bool paused);
    void showDownloadShare();

    SessionContext& context_;
    QPointer<ClassroomView> view_;
    AudioFeature& audio_;
    std::shared_ptr<const FeatureLinks> links_;
    std::function<void(const TRoomHeader&)> roomReset_;
    std::optional<std::shared_ptr<audio::AudioDeviceFactory>> devices_;
    HttpDownloadLimits downloadLimits_;
    std::function<std::unique_ptr<playback::PlaybackClock>()> clockFactory_;

    std::shared_ptr<PlaybackLink> link_;
    int linkSerial_ = 0;
    std::unique_ptr<HttpDownload> download_;
    QString tempRecName_;
    std::int64_t tempRecSize_ = -1;
    std::int64_t recBytesDownloaded_ = 0;
    bool playerSkipping_ = false;
    bool playerStarted_ = false;
    bool volumeApplied_ = false;
    int lastBlock_ = 0;
    std::optional<playback::PlaybackStatus> status_;
};

}  // namespace veltrin
