/*
 * Keeps the chosen view apart from the page the widget shows: setView records the choice in
 * current_ even when the page cannot come up, and showWhiteboardIfChosen replays it once a board
 * exists. Changing views leaves full screen, and a toast names a page only when the visible page
 * changed.
 */
#include "classroom/ClassroomViews.h"

#include "classroom/SessionContext.h"
#include "session/OutgoingCommands.h"

namespace veltrin {

// With a live session and a user type of 1 or more, the choice only goes to the server, and
// nothing changes locally here.
void ClassroomViews::acSwitchToView(int view) {
    if (context_.isLive() && context_.ownUserType() >= 1) {
        if (OutgoingCommands* c = context_.liveConnection()) c->send_SetCurrentView(view);
        return;
    }
    setView(view);
    displayToastForView(view);
}

void ClassroomViews::displayToastForView(int view) {
    static const char* const kNames[] = {"Whiteboard", "Guided Web Browser", "Shared Screen"};
    if (view >= 0 && view < 3) context_.Safe_DisplayToast(kNames[view], 1.0);
}

void ClassroomViews::setView(int view) {
    if (view != current_ && fullScreen_) SetFullScreenView(false, true);
    if (view_) {
        const int before = view_->visiblePage();
        // The whiteboard page needs a canvas. Without one, choosing it leaves the page as it is,
        // yet current_ still becomes Whiteboard for showWhiteboardIfChosen to act on later.
        if (view == ClassroomPage::SharedScreen || view == ClassroomPage::WebBrowser ||
            (view == ClassroomPage::Whiteboard && view_->hasWhiteboardCanvas()))
            view_->showPage(view);
        const int after = view_->visiblePage();
        if (after != before) {
            static const char* const kToasts[] = {"Whiteboard View", "Guided Web Browser", "Screen Sharing View"};
            context_.Safe_DisplayToast(kToasts[after], 1.5);
        }
    }
    current_ = view;
}

void ClassroomViews::showWhiteboardIfChosen() {
    if (current_ == ClassroomPage::Whiteboard) setView(ClassroomPage::Whiteboard);
}

void ClassroomViews::SetFullScreenView(bool on, bool animate) {
    fullScreen_ = on;
    if (view_) view_->setFullScreenView(on, animate);
}

void ClassroomViews::reset() {
    current_ = ClassroomPage::Whiteboard;
    SetFullScreenView(false, false);
}

void ClassroomViews::Safe_BlinkView(BlinkTarget target) {
    if (!view_) return;
    switch (target) {
    case BlinkTarget::WhiteboardViewButton:
        view_->blinkControl(ClassroomControl::WhiteboardView);
        break;
    case BlinkTarget::WebViewButton:
        view_->blinkControl(ClassroomControl::WebView);
        break;
    case BlinkTarget::SharedScreenViewButton:
        view_->blinkControl(ClassroomControl::SharedScreenView);
        break;
    }
}

}  // namespace veltrin
