#pragma once

#include <QPointer>

#include <vector>

#include "classroom/polls/VCPollingWindowController.h"
#include "session/features/PollEntryPoints.h"

namespace veltrin {

class SessionContext;

// Polls of one classroom: the moderator's new-poll window, the answer windows of received polls
// and the asker's results window. Main thread only; the reader threads come in through
// PollMarshaller.
class PollFeature final : public PollEntryPoints {
public:
    // A flood of polls must not open endless windows: beyond this many open answer windows a poll
    // is acknowledged (the decoders already did) and logged, but not shown.
    static constexpr std::size_t kMaxAnswerWindows = 8;
    // The results keep answers across polls; a flood of answers stops adding rows here.
    static constexpr std::size_t kMaxResultRows = 10000;

    PollFeature(SessionContext& context, QWidget* classroomWindow);
    ~PollFeature() override;

    // The polling button (moderators).
    void acPolling();
    void ShowThePollResultsWindow();

    // PollEntryPoints (on the main thread)
    void Safe_RunPoll(const TPingPacket& packet) override;
    void Safe_ShowPollResultFromUser(int uid, int answer) override;

    // ---- for the window and tests
    VCPollingWindowController* newPollWindow() const { return newPoll_; }
    VCPollingWindowController* resultsWindow() const { return results_; }
    std::vector<VCPollingWindowController*> answerWindows() const;
    // Every window goes with the session.
    void closeAll();

private:
    VCPollingWindowController::Host host() const;

    SessionContext& context_;
    QPointer<QWidget> classroomWindow_;
    QPointer<VCPollingWindowController> newPoll_;
    QPointer<VCPollingWindowController> results_;
    std::vector<QPointer<VCPollingWindowController>> answers_;
    bool resultsFullLogged_ = false;
};

}  // namespace veltrin
