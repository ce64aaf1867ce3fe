// A moderator shares the screen of the X server the test runs on (Xvfb) through the reference
// server; attendees watch it, one of them late, and one takes remote control. Everything is real
// but the window system's drawing (offscreen Qt) and the user (the test).

#include <gtest/gtest.h>

#include <QToolButton>

#include <memory>

#include "classroom/ClassroomViewController.h"
#include "classroom/ClassroomView.h"
#include "classroom/screenshare/RemoteControlInput.h"
#include "classroom/screenshare/ScreenShareFeature.h"
#include "classroom/screenshare/ScreenShareWindow.h"
#include "classroom/screenshare/VeltrinAppShareView.h"
#include "platform/media/ShareCapture.h"
#include "session/TSocketConnector.h"
#include "tests/classroom/FakeShell.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TestRooms.h"

// X11 last.
#include "tests/classroom/screenshare/X11TestScreen.h"

using namespace std::chrono_literals;

namespace veltrin::testing {
namespace {

// One client with its own shell and controller; share() and view() reach that client's
// screen-share feature and viewer page.
struct Participant {
    FakeShell shell;
    std::unique_ptr<ClassroomViewController> controller;
    ScreenShareFeature& share() { return controller->features().screenShare(); }
    VeltrinAppShareView& view() {
        // Assumes the SharedScreen page is a VeltrinAppShareView.
        return *static_cast<VeltrinAppShareView*>(controller->classroomView()->page(ClassroomPage::SharedScreen));
    }
    int uid() const { return controller->clientRecord().UID; }
};

// The viewer's picture holds exactly the pixels of a snapshot of the display at its size.
bool pictureMatches(const QImage& picture, const std::vector<std::uint32_t>& snapshot) {
    // A null picture or one with a different pixel count never matches.
    if (picture.isNull() || static_cast<std::size_t>(picture.width()) * static_cast<std::size_t>(picture.height()) != snapshot.size())
        return false;
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* line = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x) {
            const std::uint32_t v = snapshot[static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba.width()) + static_cast<std::size_t>(x)];
            if (line[x * 4] != (v & 0xFF) || line[x * 4 + 1] != (v >> 8 & 0xFF) || line[x * 4 + 2] != (v >> 16 & 0xFF))
                return false;
        }
    }
    return true;
}

class ScreenShareTogether : public ::testing::Test {
protected:
    void SetUp() override {
        // The test is skipped without an X server instead of failing.
        if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X server";
        ASSERT_TRUE(screen.open()) << "cannot open the X display";
        // The known quadrants are painted before any share starts, so the first snapshot is
        // stable.
        screen.paintQuadrants();
        ASSERT_TRUE(server.start(1, {QStringLiteral("--rooms"),
                                     writeTempFile(QString::fromLatin1(kTestRooms) +
                                                   QStringLiteral("account student2 student2 0 \"Kim Student\" uid=103\n"))}))
            << server.error().toStdString();
        // The order matters: teacher() is people[0] and student() is people[1].
        join("teacher");
        join("student1");
    }
    void TearDown() override {
        // Controllers are destroyed here, while the X screen and the server process still exist.
        for (auto& p : people) p->controller.reset();
    }

    Participant& join(const char* user) {
        auto p = std::make_unique<Participant>();
        SessionParameters& s = p->shell.session;
        s.Host = QStringLiteral("127.0.0.1");
        s.Port1 = server.port();
        s.Port2 = s.Port3 = closedPort();
        s.UserName = s.Password = QString::fromLatin1(user);
        s.RoomID = 1001;
        p->controller = std::make_unique<ClassroomViewController>(p->shell.context(), p->shell.workers);
        p->controller->Connect();
        people.push_back(std::move(p));
        Participant& joined = *people.back();
        // Only EXPECT, so the participant is returned even when joining fails and later waits fail
        // instead.
        EXPECT_TRUE(waitUntil([&] { return joined.controller->isJoined(); }));
        return joined;
    }

    // The display as the sharer captures it, at the share's size.
    std::vector<std::uint32_t> snapshotNow() {
        // Dereferences the teacher's share description, so this is only valid while a share runs.
        const auto& s = *teacher().share().share();
        // Captures the first active display at the share's target size, as the sharer's own
        // capture does.
        platform::ShareCapture capture(platform::ShareCapture::activeDisplays().front().geometry);
        std::vector<std::uint32_t> pixels;
        EXPECT_TRUE(capture.snapshot(s.TargetWidth, s.TargetHeight, pixels));
        return pixels;
    }
    bool sees(Participant& p, const std::vector<std::uint32_t>& snapshot) {
        // Waits up to 10 s because frames travel through the server.
        return waitUntil([&] { return pictureMatches(p.view().picture(), snapshot); }, 10s);
    }
    void startSharing(int quality) {
        teacher().share().startShare({0, quality});
        ASSERT_TRUE(waitUntil([&] { return teacher().share().capturing(); }));
        // Only the first student's status is awaited; later participants are checked on their own.
        ASSERT_TRUE(waitUntil([&] { return people[1]->share().appShareStatus() == 1; }));
    }

    Participant& teacher() { return *people[0]; }
    Participant& student() { return *people[1]; }

    X11TestScreen screen;
    ServerProcess server;
    std::vector<std::unique_ptr<Participant>> people;
};

TEST_F(ScreenShareTogether, ViewersSeeTheSharersScreenAndItsChangesAndLateJoinersToo) {
    // Quality 2 halves the screen width, capped at 1600, as the next check states.
    startSharing(2);
    const auto& s = *teacher().share().share();
    EXPECT_EQ(s.TargetWidth, std::min(screen.width() / 2, 1600));
    EXPECT_EQ(s.SourceWidth, screen.width());
    EXPECT_EQ(student().share().sharerUid(), teacher().uid());
    // Only the sharer's window swaps its buttons.
    EXPECT_TRUE(teacher().controller->features().screenShareWindow().buttonsSwapped());
    EXPECT_FALSE(student().controller->features().screenShareWindow().buttonsSwapped());
    EXPECT_TRUE(sees(student(), snapshotNow()));
    EXPECT_EQ(student().controller->currentClassroomView(), ClassroomPage::SharedScreen);

    // A changing area reaches the viewer as XOR frames.
    screen.fill(screen.width() / 4, screen.height() / 4, 100, 60, 0x123456);
    const auto changed = snapshotNow();
    EXPECT_TRUE(sees(student(), changed));

    // Somebody who comes now gets the whole picture from the server.
    Participant& late = join("student2");
    // A viewer who joins mid-share cannot rely on the earlier XOR frames, so the full picture has
    // to come from the server.
    EXPECT_TRUE(sees(late, changed));
    EXPECT_EQ(late.share().sharerUid(), teacher().uid());

    // Every participant's status must return to 0 and the viewer's picture is cleared.
    teacher().share()._stopAppShareProcessor();
    EXPECT_TRUE(waitUntil([&] {
        return student().share().appShareStatus() == 0 && late.share().appShareStatus() == 0 &&
               teacher().share().appShareStatus() == 0;
    }));
    EXPECT_TRUE(student().view().picture().isNull());
    EXPECT_FALSE(teacher().controller->features().screenShareWindow().buttonsSwapped());
    // The button still works after its move and back.
    EXPECT_TRUE(teacher().controller->classroomView()->button(ClassroomControl::ScreenShare)->isEnabled());
}

TEST_F(ScreenShareTogether, TheHolderOfControlMovesClicksAndTypesOnTheSharersScreenUntilRevoked) {
    startSharing(1);
    ASSERT_TRUE(sees(student(), snapshotNow()));
    TSocketConnector* teacherLink = teacher().controller->connector();
    // Control is granted through the teacher's own connection, and both sides must see the grant
    // before input is sent.
    teacherLink->send_SetAppShareControlToUser(student().uid(), 1);
    ASSERT_TRUE(waitUntil([&] { return student().share().myControlStatus() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return teacher().share().appShareControlIn() == student().uid(); }));
    EXPECT_TRUE(student().view().controlOn());

    RemoteControlInput input;
    const QSizeF picture(student().view().picture().size());
    // Converts fractions of the viewer's picture into points; RemoteControlInput scales those to
    // 0..65535.
    auto move = [&](double fx, double fy, int flags) {
        student().share().sendControlPacket(*input.mouse(flags, QPointF(fx * picture.width(), fy * picture.height()), picture));
    };
    move(0.25, 0.5, ControlFlags::Move);
    int x = 0, y = 0;
    EXPECT_TRUE(waitUntil([&] {
        screen.pointer(x, y);
        // One pixel of slack allows for rounding between 65536 steps and the screen's pixels.
        return std::abs(x - screen.width() / 4) <= 1 && std::abs(y - screen.height() / 2) <= 1;
    })) << x << "," << y;
    // The far corner is the last pixel, not one past it.
    move(1.0, 1.0, ControlFlags::Move);
    EXPECT_TRUE(waitUntil([&] {
        screen.pointer(x, y);
        return x == screen.width() - 1 && y == screen.height() - 1;
    })) << x << "," << y;
    move(0.5, 0.5, ControlFlags::LeftDown);
    EXPECT_TRUE(waitUntil([&] { return screen.buttonMask() == Button1Mask; }));
    move(0.5, 0.5, ControlFlags::LeftUp);
    EXPECT_TRUE(waitUntil([&] { return screen.buttonMask() == 0; }));

    student().share().sendControlPacket(*input.key(0x41, true));
    EXPECT_TRUE(waitUntil([&] { return screen.keyHeld(XK_a); }));
    // The button is left down as well, so that revoking control has something to release.
    move(0.5, 0.5, ControlFlags::LeftDown);
    EXPECT_TRUE(waitUntil([&] { return screen.buttonMask() == Button1Mask; }));

    // Taking control back lets go of the key and the button the holder left down.
    teacherLink->send_SetAppShareControlToUser(student().uid(), 0);
    ASSERT_TRUE(waitUntil([&] { return student().share().myControlStatus() == 0; }));
    EXPECT_TRUE(waitUntil([&] { return !screen.anyKeyHeld() && screen.buttonMask() == 0; }));
    EXPECT_FALSE(student().view().controlOn());

    // Whatever a former holder still sends changes nothing: the server drops it, and so would
    // the sharer.
    teacher().share().Safe_AppShareRemoteControlPack(student().uid(), *input.key(0x42, true));
    screen.pointer(x, y);
    const int beforeX = x, beforeY = y;
    move(0.1, 0.1, ControlFlags::Move);
    // This one bypasses the share feature and is sent raw on the connection.
    student().controller->connector()->send_AppShareControlPacket(*input.key(0x43, true));
    // The condition never holds, so this only waits the full 200 ms before the screen is checked.
    waitUntil([] { return false; }, 200ms);
    screen.pointer(x, y);
    EXPECT_EQ(x, beforeX);
    EXPECT_EQ(y, beforeY);
    EXPECT_FALSE(screen.anyKeyHeld());
}

// The holder keeps Shift down; ending the share must release it within 2 s even without a revoke.
TEST_F(ScreenShareTogether, EndingTheShareReleasesWhatTheHolderHeld) {
    startSharing(4);
    teacher().controller->connector()->send_SetAppShareControlToUser(student().uid(), 1);
    ASSERT_TRUE(waitUntil([&] { return teacher().share().appShareControlIn() == student().uid(); }));
    ASSERT_TRUE(waitUntil([&] { return student().share().myControlStatus() == 1; }));
    RemoteControlInput input;
    student().share().sendControlPacket(*input.key(0x10, true));  // Shift
    ASSERT_TRUE(waitUntil([&] { return screen.keyHeld(XK_Shift_L); }));
    teacher().share()._stopAppShareProcessor();
    EXPECT_TRUE(waitUntil([&] { return !screen.anyKeyHeld(); }, 2s));
    EXPECT_TRUE(waitUntil([&] { return student().share().appShareStatus() == 0; }));
}

}  // namespace
}  // namespace veltrin::testing
