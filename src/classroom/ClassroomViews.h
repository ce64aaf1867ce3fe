#pragma once

#include <QPointer>

#include "classroom/ClassroomView.h"
#include "session/features/SessionEntryPoints.h"

namespace veltrin {

class SessionContext;

// Which of the three views the classroom shows (whiteboard, guided web browser, shared screen),
// the toasts that name them, the blinking view buttons and full screen. Main thread only; the
// reader threads reach it as the view entry points.
class ClassroomViews final : public ViewEntryPoints {
public:
    ClassroomViews(SessionContext& context, ClassroomView& view) : context_(context), view_(&view) {}

    int current() const { return current_; }
    bool isFullScreen() const { return fullScreen_; }

    // A view button: moderators switch the whole room through the server, others only themselves.
    void acSwitchToView(int view);
    void setView(int view);
    void displayToastForView(int view);
    // A board was shown: the whiteboard page comes up when the whiteboard is the chosen view.
    void showWhiteboardIfChosen();
    void acFullScreen() { SetFullScreenView(!fullScreen_, true); }
    void SetFullScreenView(bool on, bool animate);
    // A new session: the whiteboard is the chosen view, not full screen.
    void reset();

    // ViewEntryPoints
    void Safe_SetView(int view) override { setView(view); }
    void Safe_BlinkView(BlinkTarget target) override;

private:
    SessionContext& context_;
    QPointer<ClassroomView> view_;
    int current_ = ClassroomPage::Whiteboard;
    bool fullScreen_ = false;
};

}  // namespace veltrin
