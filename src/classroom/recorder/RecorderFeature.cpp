/*
 * Sends start, stop and pause requests to the server's recorder robot over the live connection,
 * and turns the server's answers into the record button's image, the pause button's visibility and
 * message boxes. Every request first passes mayControl. The state lives in recording_ and
 * recorderPaused_, and each room join resets it. joinedRoom arms the reminder through the injected
 * one-shot timer, and ShowRecordingReminder may start a recording or arm itself again. Each timer
 * callback first checks the shared alive_ flag, which the destructor clears, so a reminder that
 * fires after destruction does nothing.
 */
#include "classroom/recorder/RecorderFeature.h"

#include <memory>

#include "classroom/SessionContext.h"
#include "core/DefaultFlags.h"
#include "core/UserInterface.h"
#include "session/OutgoingCommands.h"
#include "wire/CommandIds.h"

namespace veltrin {
namespace {

constexpr const char* kRecordImage = "tbf_48x48_record.png";
constexpr const char* kRecStopImage = "tbf_48x48_recstop.png";
// The server also answers a start with 42 when the robot was already running for the room.
constexpr int kAlreadyRecording = 42;

}  // namespace

RecorderFeature::RecorderFeature(SessionContext& context, RecorderButtons& buttons, OneShotTimer timer)
    : context_(context), buttons_(buttons), timer_(std::move(timer)) {}

RecorderFeature::~RecorderFeature() { *alive_ = false; }

bool RecorderFeature::mayControl() const {
    // All three must hold; with an own user type of 0 or below, or with no live connection, the
    // request methods do nothing at all.
    return context_.liveConnection() != nullptr && context_.ownUserType() > 0 && context_.isLive();
}

void RecorderFeature::acRec_StartStop() {
    if (!mayControl()) return;
    OutgoingCommands* c = context_.liveConnection();
    // One button toggles both ways, chosen by recording_; whether a stop really happened is only
    // learnt when the StopRecorder answer reaches Safe_NotifyRecorder.
    if (recording_) {
        c->send_StopRecorder();
        return;
    }
    DefaultFlags& settings = context_.settings();
    // An empty robot name is replaced by kDefaultRobotName and written back to the settings, so
    // later starts send the same name.
    if (settings.defRecordingRobotName().isEmpty()) settings.setDefRecordingRobotName(QString::fromUtf8(kDefaultRobotName));
    c->send_StartRecorder(settings.defRecordingRobotName().toStdString());
}

void RecorderFeature::acRec_Pause() {
    if (mayControl()) context_.liveConnection()->send_PauseRecorder();
}

void RecorderFeature::setRecordingState(bool recording) {
    recording_ = recording;
    // Any state change clears the paused flag, and the pause button is shown only while recording.
    recorderPaused_ = false;
    buttons_.setPauseVisible(recording);
}

void RecorderFeature::Safe_NotifyRecorder(int commandId, int result) {
    UserInterface& ui = context_.ui();
    const QStringList ok{QStringLiteral("OK")};
    switch (commandId) {
    case cmd::StartRecorder:
        // Both 0 and kAlreadyRecording count as started; any other result, e.g. 7, leaves
        // recording off and shows "Error code is 7."
        if (result == 0 || result == kAlreadyRecording) {
            buttons_.setRecordImage(kRecStopImage);
            setRecordingState(true);
            ui.showMessage(QStringLiteral("Recorder Started"),
                           QStringLiteral("The Session Recorder has started. Your recording is in progress now."), ok,
                           MessageStyle::Informational);
        } else {
            setRecordingState(false);
            ui.showMessage(QStringLiteral("Recorder Failed"),
                           QStringLiteral("The Session Recorder has failed to start. \n\nError code is %1.").arg(result),
                           ok, MessageStyle::Warning);
        }
        break;
    case cmd::StopRecorder:
        // The stop answer is taken as done whatever its result.
        buttons_.setRecordImage(kRecordImage);
        setRecordingState(false);
        ui.showMessage(QStringLiteral("Recording Completed"),
                       QStringLiteral("The Session Recorder has exited. Your recording will be available for playback "
                                      "and publishing under your web based control panel.\nIt may take up to one hour "
                                      "before you can have access to it."),
                       ok, MessageStyle::Informational);
        break;
    case cmd::PauseRecorder:
        // Each successful pause answer flips the flag, so pause and resume share one request; a
        // nonzero result leaves it as it was.
        if (result == 0) recorderPaused_ = !recorderPaused_;
        break;
    default:
        break;
    }
}

void RecorderFeature::joinedRoom() {
    recording_ = false;
    recorderPaused_ = false;
    buttons_.setRecordImage(kRecordImage);
    if (context_.isLive() && context_.ownUserType() > 0 && context_.roomHeader().AllowRecordings && context_.settings().defRecordingReminder()) {
        // Fires after kReminderDelayMs (20 s); the weak pointer keeps the lambda from touching a
        // destroyed feature.
        timer_(kReminderDelayMs, [this, alive = std::weak_ptr<bool>(alive_)] {
            if (auto a = alive.lock(); a && *a) ShowRecordingReminder();
        });
    }
}

void RecorderFeature::ShowRecordingReminder() {
    // A recording started in the meantime ends the reminder: no message and no new timer.
    if (recording_) return;
    const int answer = context_.ui().showMessage(
        QStringLiteral("Would you like to record your live session?"),
        QStringLiteral("This is a reminder to start recording your live session if you have not already done so."),
        {QStringLiteral("Start Now"), QStringLiteral("No, Thanks"), QStringLiteral("Remind me in 1 minute.")},
        MessageStyle::Informational);
    // The answer is the index of the pressed button: 0 starts now, 1 ("No, Thanks") does nothing,
    // 2 asks again after kReminderRepeatMs (60 s).
    if (answer == 0) {
        acRec_StartStop();
    } else if (answer == 2) {
        timer_(kReminderRepeatMs, [this, alive = std::weak_ptr<bool>(alive_)] {
            if (auto a = alive.lock(); a && *a) ShowRecordingReminder();
        });
    }
}

}  // namespace veltrin
