/*
 * Keeps the classroom's poll windows: at most one new-poll window, one results window and a capped
 * list of answer windows. They are held through QPointer, and each window deletes itself when
 * closed, so a closed one reads as null. Starting a poll while a results window is open asks
 * whether to show that window or replace it. Received answers go into the results window, which is
 * opened on demand.
 */
#include "classroom/polls/PollFeature.h"

#include <algorithm>

#include "classroom/SessionContext.h"
#include "core/UserInterface.h"
#include "wire/Log.h"

namespace veltrin {

PollFeature::PollFeature(SessionContext& context, QWidget* classroomWindow)
    : context_(context), classroomWindow_(classroomWindow) {}

PollFeature::~PollFeature() { closeAll(); }

VCPollingWindowController::Host PollFeature::host() const {
    return VCPollingWindowController::Host{context_, classroomWindow_ ? classroomWindow_->window() : nullptr};
}

void PollFeature::acPolling() {
    if (results_) {
        // Button 1 is "Create New". Any other answer shows the current results and starts nothing.
        const int answer = context_.ui().showMessage(
            QStringLiteral("Create New Poll?"),
            QStringLiteral("There is currently an open polling session. Would you like to start a new polling "
                           "session or show the current one?"),
            {QStringLiteral("Show Current"), QStringLiteral("Create New")}, MessageStyle::Informational);
        if (answer != 1) {
            ShowThePollResultsWindow();
            return;
        }
        // The old results window is closed and forgotten, so the next ShowThePollResultsWindow
        // builds a fresh, empty table.
        if (results_) results_->close();
        results_ = nullptr;
    }
    if (newPoll_) newPoll_->close();
    newPoll_ = VCPollingWindowController::initForNewPoll(host());
    newPoll_->show();
}

void PollFeature::ShowThePollResultsWindow() {
    if (!results_) results_ = VCPollingWindowController::initForResults(host());
    results_->show();
    results_->raise();
}

std::vector<VCPollingWindowController*> PollFeature::answerWindows() const {
    std::vector<VCPollingWindowController*> out;
    for (const auto& w : answers_)
        if (w) out.push_back(w);
    return out;
}

void PollFeature::Safe_RunPoll(const TPingPacket& packet) {
    // Closed windows have deleted themselves, so their pointers are null. They are dropped first,
    // so only open windows count toward the cap of eight.
    std::erase_if(answers_, [](const QPointer<VCPollingWindowController>& w) { return w.isNull(); });
    if (answers_.size() >= kMaxAnswerWindows) {
        logf("poll from %d not shown: %zu answer windows are open", packet.FromID, answers_.size());
        return;
    }
    auto* w = VCPollingWindowController::initWithPollData(host(), packet);
    answers_.emplace_back(w);
    w->show();
}

void PollFeature::Safe_ShowPollResultFromUser(int uid, int answer) {
    // The results window is shown before the sender is checked, so even an answer from an unknown
    // participant brings it up.
    ShowThePollResultsWindow();
    const auto name = context_.fullNameOf(uid);
    if (!name) {
        logf("poll answer from unknown participant %d dropped", uid);
        return;
    }
    // Once the table holds kMaxResultRows answers, later ones are dropped. The flag makes the log
    // line appear only once for the whole life of the feature.
    if (results_->results().size() >= kMaxResultRows) {
        if (!resultsFullLogged_) logLine("poll results full: further answers are not listed");
        resultsFullLogged_ = true;
        return;
    }
    results_->AddAnswerOfUser(QString::fromStdString(*name), answer);
}

// Each close deletes its window, which nulls the held pointers. The answer list is also cleared
// explicitly, so answerWindows() is empty afterwards.
void PollFeature::closeAll() {
    for (auto& w : answers_)
        if (w) w->close();
    answers_.clear();
    if (newPoll_) newPoll_->close();
    if (results_) results_->close();
}

}  // namespace veltrin
