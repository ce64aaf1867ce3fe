/*
 * Exercises the video feature: which toast or box appears when the own webcam cannot start, that
 * the own video runs only once, that a camera which fails to start says so, that watching a user
 * who does not publish leaves nothing behind, that two quick watches share one stream, and where
 * video windows are placed. Each Participant pairs a raw main connection in room 1001 with a
 * VideoFeature whose host answers permission questions from plain fields. Passing no server gives
 * an offline participant, which is enough for the checks that never reach the network.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>

#include "InProcessServer.h"
#include "RawClient.h"
#include "classroom/video/VideoFeature.h"
#include "classroom/video/VideoWindow.h"
#include "tests/classroom/FakeShell.h"
#include "tests/video/VideoTestSupport.h"
#include "video/PictureConversion.h"
#include "video/TestPattern.h"

namespace veltrin {
namespace {

using testing::FakeShell;
using testing::FeatureContext;
using Toast = std::pair<std::string, double>;

constexpr int kRoom = 1001;

// Answers the feature's questions from fields that each case sets; the classroom widget only
// serves as the windows' parent.
class Host final : public VideoFeatureHost {
public:
    VideoConnectParameters videoConnectParameters() const override { return parameters; }
    bool videoAllowed() const override { return allowed; }
    bool sharingScreen() const override { return sharing; }
    QWidget* videoWindowParent() override { return &classroom; }

    VideoConnectParameters parameters;
    bool allowed = true;
    bool sharing = false;
    QWidget classroom;
};

// One participant's video feature against the reference server, with its main connection in the
// room, toasts recorded and the test pattern as its only camera.
struct Participant {
    // With a server, the user name doubles as the password, the room is joined, and the uid the
    // server assigned becomes both the video login's and the client record's.
    Participant(server::test::InProcessServer* server, const std::string& user) : fc(shell) {
        fc.context.setToastDisplay([this](const std::string& text, double seconds) { toasts.push_back({text, seconds}); });
        if (server) {
            EXPECT_EQ(main.open("127.0.0.1", server->port(), user, user), 0);
            EXPECT_TRUE(main.join(kRoom));
            host.parameters = {"127.0.0.1", server->port(), user, user, kRoom, main.uid()};
            fc.context.clientRecord().UID = main.uid();
        }
        shell.settings.setDefVideoSelectedWebCam(QString::fromLatin1(video::kTestPatternId));
        feature = std::make_unique<VideoFeature>(host, fc.context);
        // Only the test pattern can be created, yet "broken" counts as an existing camera, so
        // choosing it passes the existence check and then fails to start.
        feature->setCameraFactory(&video::test::testPatternOnly);
        feature->setCameraExists([](const std::string& id) { return id == video::kTestPatternId || id == "broken"; });
    }
    ~Participant() { feature.reset(); }

    FakeShell shell;
    FeatureContext fc;
    testkit::RawClient main;
    Host host;
    std::vector<Toast> toasts;
    std::unique_ptr<VideoFeature> feature;
};

// Each case runs on a fresh offline participant and checks the toasts with their seconds, the
// number of boxes, and that no video runs.
TEST(VideoFeature, StartingTheOwnWebcamShowsTheRightToastOrBox) {
    struct Case {
        const char* name;
        bool allowed, sharing;
        const char* camera;
        bool direct;  // StartMyVideo rather than the button
        std::vector<Toast> toasts;
        int boxes;
    };
    const char* noWebcam = "No webcam selected. Please select your webcam from the Video -> Webcam Settings menu.";
    const Case cases[] = {
        {"not allowed, button", false, false, "test-pattern", false, {{"Tool not allowed.", 1.5}}, 0},
        {"not allowed, menu", false, false, "test-pattern", true, {{"No video allowed in this session.", 2}}, 0},
        {"sharing the screen", true, true, "test-pattern", false, {}, 1},
        {"no camera chosen", true, false, "", false, {{noWebcam, 4}}, 0},
        {"camera gone", true, false, "unplugged", false, {{noWebcam, 4}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Participant p(nullptr, "teacher");
        // Suppressing toasts does not hide these, as the expected lists show.
        p.fc.context.setToastsSuppressed(true);  // these toasts show even so
        p.host.allowed = c.allowed;
        p.host.sharing = c.sharing;
        p.shell.settings.setDefVideoSelectedWebCam(QString::fromLatin1(c.camera));
        if (c.direct) p.feature->StartMyVideo();
        else p.feature->acStartMyCam();
        EXPECT_EQ(p.toasts, c.toasts);
        ASSERT_EQ(static_cast<int>(p.shell.ui.boxes.size()), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(p.shell.ui.boxes[0].title, QStringLiteral("Unable to Start Live Video"));
            EXPECT_TRUE(p.shell.ui.boxes[0].text.startsWith(QStringLiteral("You cannot start a webcam session")));
            EXPECT_EQ(p.shell.ui.boxes[0].buttons, QStringList{QStringLiteral("OK")});
        }
        EXPECT_FALSE(p.feature->ownVideoRunning());
    }
}

TEST(VideoFeature, OwnVideoRunsOnceAndABrokenCameraSaysSo) {
    server::test::InProcessServer server;
    Participant teacher(&server, "teacher");
    teacher.feature->acStartMyCam();
    ASSERT_TRUE(teacher.feature->ownVideoRunning());
    // The second start only toasts; it must not open a second capture.
    teacher.feature->acStartMyCam();
    EXPECT_EQ(teacher.toasts, (std::vector<Toast>{{"Video already running.", 2}}));
    // The own window comes up with the picture.
    ASSERT_TRUE(QTest::qWaitFor([&] { return teacher.feature->videocap() &&
                                             teacher.feature->windowFor(teacher.feature->videocap()); }, 10000));
    EXPECT_EQ(teacher.feature->windowFor(teacher.feature->videocap())->windowTitle(), QStringLiteral("Video"));
    teacher.feature->stopAll();
    EXPECT_FALSE(teacher.feature->ownVideoRunning());

    Participant other(&server, "student1");
    other.shell.settings.setDefVideoSelectedWebCam(QStringLiteral("broken"));
    other.feature->acStartMyCam();
    // The failure is reported asynchronously, so the wait covers both the toast and the feature no
    // longer running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !other.toasts.empty() && !other.feature->ownVideoRunning(); }, 10000));
    EXPECT_EQ(other.toasts, (std::vector<Toast>{{"Failed to initialize the webcam.", 2}}));
}

// The teacher never starts a camera, so the watch is refused and no connector is kept.
TEST(VideoFeature, WatchingAUserWhoDoesNotPublishToastsAndLeavesNoConnector) {
    server::test::InProcessServer server;
    Participant teacher(&server, "teacher");
    Participant student(&server, "student1");
    student.feature->StartVideoFromUser(teacher.main.uid());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !student.toasts.empty(); }, 10000));
    EXPECT_EQ(student.toasts, (std::vector<Toast>{{"No video from this user at the moment.", 2}}));
    EXPECT_EQ(student.feature->watchedCount(), 0u);
}

TEST(VideoFeature, TwoQuickWatchesMakeOneStreamWhichEndsWithThePublisher) {
    server::test::InProcessServer server;
    Participant teacher(&server, "teacher");
    Participant student(&server, "student1");
    TUserItem teacherItem;
    teacherItem.UID = teacher.main.uid();
    teacherItem.FullName = "Grace Teacher";
    // The student needs the teacher's user item, since the watching window takes its title from
    // FullName.
    student.fc.participants.Safe_AddUserItem(teacherItem);

    teacher.feature->acStartMyCam();
    // Watching is only started after the student's own main connection has seen the teacher's
    // VideoOn.
    ASSERT_TRUE(student.main.waitFor(cmd::VideoOn));
    student.feature->StartVideoFromUser(teacher.main.uid());
    // The second call finds the stream already being set up and adds none.
    student.feature->StartVideoFromUser(teacher.main.uid());
    EXPECT_EQ(student.feature->watchedCount(), 1u);

    video::VideoConnector* stream = student.feature->getVideoConenctorForUserId(teacher.main.uid());
    ASSERT_TRUE(stream);
    ASSERT_TRUE(QTest::qWaitFor([&] { return student.feature->windowFor(stream) != nullptr; }, 10000));
    VCVideoWindowController* window = student.feature->windowFor(stream);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Grace Teacher"));
    // The 160 × 120 picture plus 10 in each direction, matching the placement test below.
    EXPECT_EQ(window->size(), QSize(170, 130));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stream->framesHandled() >= 3; }, 10000));

    // What the window draws is the pattern, upright.
    QApplication::processEvents();
    const QImage shot = window->videoView()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // A 5-pixel border is cut off so that only the picture itself is read.
    const QImage inner = shot.copy(shot.rect().adjusted(5, 5, -5, -5));
    const auto reading = video::pattern::readTopDownRgb32(reinterpret_cast<const std::uint32_t*>(inner.constBits()),
                                                          inner.width(), inner.height(),
                                                          static_cast<int>(inner.bytesPerLine() / 4));
    ASSERT_TRUE(reading);
    EXPECT_TRUE(reading->upright());

    teacher.feature->stopAll();
    // Stopping the publisher ends the viewer's stream without the viewer doing anything.
    ASSERT_TRUE(QTest::qWaitFor([&] { return student.feature->watchedCount() == 0; }, 10000));
    EXPECT_EQ(student.feature->getVideoConenctorForUserId(teacher.main.uid()), nullptr);
}

TEST(VideoWindow, StacksBesideTheClassroomAndStaysOnTheScreen) {
    const QRect classroom(100, 400, 1000, 600);
    const QRect screen(0, 0, 1920, 1080);
    const int title = 22;
    // The arguments after the classroom are picture width and height, title bar height, the
    // window's index and the screen.
    const QRect first = videoWindowFrame(classroom, 160, 120, title, 1, screen);
    const QRect second = videoWindowFrame(classroom, 160, 120, title, 2, screen);
    EXPECT_EQ(first.size(), QSize(170, 130 + title));
    // With the classroom's right edge at 1100, x = 1100 − (160 + 30) = 910, and the 170-wide frame
    // ends at 1080.
    EXPECT_EQ(first.right() + 1, classroom.right() + 1 - 30 + 10);  // x = right − (w + 30)
    // Each further window sits 22 + 120 + 20 = 162 lower.
    EXPECT_EQ(second.top() - first.top(), title + 120 + 20);
    // The first window's own origin lies above the classroom window; off the top of the
    // screen it is moved down onto it.
    const QRect own = videoWindowFrame(QRect(0, 0, 1000, 700), 160, 120, title, 0, screen);
    EXPECT_GE(own.top(), 0);
    EXPECT_TRUE(screen.contains(own));
    // A large window for index 3 near the bottom-right corner is still pulled fully onto the
    // screen.
    EXPECT_TRUE(screen.contains(videoWindowFrame(QRect(1800, 1000, 500, 500), 640, 480, title, 3, screen)));
}

}  // namespace
}  // namespace veltrin
