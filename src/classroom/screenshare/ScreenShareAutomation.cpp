/*
 * Automation hooks for the classroom's screen share, driven by environment variables. Where the
 * shared-screen page is a VeltrinAppShareView, the shown picture's place on screen and remote
 * control changes are logged. With VELTRIN_AUTOMATION_SHARE set, a timer polls every 200 ms: it
 * waits for the join, issues the ShareScreen menu command once and waits for capture. It then
 * either stops, or gives remote control to the first other user when
 * VELTRIN_AUTOMATION_GIVE_CONTROL is set.
 */
#include "classroom/screenshare/ScreenShareAutomation.h"

#include <QTimer>

#include "classroom/ClassroomView.h"
#include "classroom/ClassroomViewController.h"
#include "classroom/screenshare/ScreenShareFeature.h"
#include "classroom/screenshare/VeltrinAppShareView.h"
#include "core/MenuRules.h"
#include "session/TSocketConnector.h"
#include "wire/Log.h"

namespace veltrin {

void automateScreenShare(ClassroomViewController& classroom) {
    ClassroomView* window = classroom.classroomView();
    if (!window) return;
    // The logging hooks depend on this cast, but the sharing below runs whether or not it
    // succeeds.
    if (auto* view = qobject_cast<VeltrinAppShareView*>(window->page(ClassroomPage::SharedScreen))) {
        QObject::connect(view, &VeltrinAppShareView::pictureShown, view, [view] {
            // Once laid out and painted, where the picture is on the screen.
            QTimer::singleShot(500, view, [view] {
                const QRect r = view->pictureRect().translated(view->mapToGlobal(QPoint(0, 0)));
                logf("automation: shared screen shown %dx%d at %d,%d %dx%d", view->picture().width(),
                     view->picture().height(), r.x(), r.y(), r.width(), r.height());
            });
        });
        QObject::connect(view, &VeltrinAppShareView::controlChanged, view,
                         [](bool on) { logf("automation: remote control %s", on ? "on" : "off"); });
    }
    const bool share = qEnvironmentVariableIsSet("VELTRIN_AUTOMATION_SHARE");
    const bool giveControl = qEnvironmentVariableIsSet("VELTRIN_AUTOMATION_GIVE_CONTROL");
    if (!share) return;
    // Polled: the share starts once joined, control goes out once somebody else is there.
    auto* timer = new QTimer(window);
    timer->setInterval(200);
    // asked lives in the lambda, so the menu command goes out only once while the timer keeps
    // polling for the capture.
    QObject::connect(timer, &QTimer::timeout, window, [&classroom, timer, giveControl, asked = false]() mutable {
        ScreenShareFeature& feature = classroom.features().screenShare();
        if (!classroom.isJoined()) return;
        if (!asked) {
            asked = true;
            classroom.performMenuCommand(MenuTag::ShareScreen);
            return;
        }
        if (!feature.capturing()) return;
        if (!giveControl) {
            timer->stop();
            return;
        }
        for (const TUserItem& user : classroom.participants().users()) {
            // Skips the own UID and non-positive UIDs; the first other user gets control and the
            // timer stops. The log line is written even when there is no connector.
            if (user.UID == classroom.clientRecord().UID || user.UID <= 0) continue;
            if (TSocketConnector* c = classroom.connector()) c->send_SetAppShareControlToUser(user.UID, 1);
            logf("automation: remote control given to %d", user.UID);
            timer->stop();
            return;
        }
    });
    timer->start();
}

}  // namespace veltrin
