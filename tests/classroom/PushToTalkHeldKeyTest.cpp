// The push-to-talk key really held down on an X server (Xvfb, driven with xdotool through XTest):
// the server's auto-repeat must not let the speaking channel go while the key is down.

#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "classroom/PushToTalkMonitor.h"
#include "tests/support/ServerProcess.h"
#include "wire/CommandIds.h"

using namespace std::chrono_literals;

namespace veltrin::testing {
namespace {

constexpr int kPushToTalk = 120;  // F2

// Counts what the window system delivers for F2 before any filtering.
class RawKeyCounter final : public QObject {
public:
    int releases = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyRelease && watched->isWindowType() &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_F2)
            ++releases;
        return QObject::eventFilter(watched, event);
    }
};

bool xdotool(const QString& action, const QString& key) {
    return QProcess::execute(QStringLiteral("xdotool"), {action, key}) == 0;
}

TEST(PushToTalkHeldKey, HoldingTheKeyForSecondsTakesTheChannelOnceAndReleasesItOnce) {
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) GTEST_SKIP() << "needs an X server";
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) << "xdotool is not installed";

    // What the classroom sends for the key, with the channel granted at once.
    std::vector<int> sent;
    bool micActive = false;
    PushToTalkMonitor monitor([&](int virtualKey, bool down, bool isRepeat) {
        if (virtualKey != kPushToTalk) return false;
        if (down && !isRepeat && !micActive) {
            sent.push_back(cmd::ObtainSpeakingChannel);
            micActive = true;
        } else if (!down && micActive) {
            sent.push_back(cmd::ReleaseSpeakingChannel);
            micActive = false;
        }
        return true;
    });
    RawKeyCounter raw;
    qApp->installEventFilter(&raw);

    QWidget window;
    window.resize(200, 100);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    ASSERT_TRUE(xdotool(QStringLiteral("keydown"), QStringLiteral("F2")));
    // Held until the server has repeated the key for well over a second (repeats start after
    // 660 ms and come 25 times a second).
    const bool repeated = waitUntil([&] { return raw.releases >= 30; }, 20s);
    ASSERT_TRUE(xdotool(QStringLiteral("keyup"), QStringLiteral("F2")));
    ASSERT_TRUE(repeated) << "the X server did not repeat the held key";
    EXPECT_EQ(sent, std::vector<int>{cmd::ObtainSpeakingChannel}) << "while the key was held";

    EXPECT_TRUE(waitUntil([&] { return !micActive; }, 10s));
    EXPECT_EQ(sent, (std::vector<int>{cmd::ObtainSpeakingChannel, cmd::ReleaseSpeakingChannel}));
    qApp->removeEventFilter(&raw);
}

}  // namespace
}  // namespace veltrin::testing
