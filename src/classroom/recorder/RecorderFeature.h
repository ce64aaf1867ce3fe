#pragma once

#include <functional>
#include <memory>

#include "session/features/RecorderEntryPoints.h"

namespace veltrin {

class SessionContext;

// How the recorder's state shows on the tool bar.
class RecorderButtons {
public:
    virtual ~RecorderButtons() = default;
    // "tbf_48x48_record.png" while not recording, "tbf_48x48_recstop.png" while recording.
    virtual void setRecordImage(const char* image) = 0;
    virtual void setPauseVisible(bool visible) = 0;
};

// A one-shot timer: calls `fire` after `ms` milliseconds. Tests replace it to run time forward.
using OneShotTimer = std::function<void(int ms, std::function<void()> fire)>;

// The session recorder control of one classroom: start, pause and stop requests to the server's
// recorder robot, the reactions to its answers and the reminder to start a recording. Main thread
// only; the answers come in through RecorderMarshaller.
class RecorderFeature final : public RecorderEntryPoints {
public:
    static constexpr int kReminderDelayMs = 20000;
    static constexpr int kReminderRepeatMs = 60000;
    static constexpr const char* kDefaultRobotName = "Session Recorder (Robot)";

    RecorderFeature(SessionContext& context, RecorderButtons& buttons, OneShotTimer timer);
    ~RecorderFeature() override;

    // The Record button (and the reminder's "Start Now"); the Pause button.
    void acRec_StartStop();
    void acRec_Pause();
    void ShowRecordingReminder();

    // Every room join: not recording, not paused; the reminder is set up for moderators of rooms
    // that allow recordings, when the setting asks for it.
    void joinedRoom();

    // RecorderEntryPoints (on the main thread)
    void Safe_NotifyRecorder(int commandId, int result) override;

    bool recording() const { return recording_; }
    bool recorderPaused() const { return recorderPaused_; }

private:
    bool mayControl() const;
    void setRecordingState(bool recording);

    SessionContext& context_;
    RecorderButtons& buttons_;
    OneShotTimer timer_;
    bool recording_ = false;
    bool recorderPaused_ = false;
    // Timers still pending when the feature goes must not call into it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace veltrin
