/*
 * Exercises the settings window over a DefaultFlags store backed by an INI file in a temporary
 * directory. open() builds a window with a fake SettingsSession: fixed device and camera lists,
 * callbacks that journal what the window reports, and connection state and user type read from
 * fixture fields at call time. Tests change controls found by their object names, press Apply,
 * Cancel or Reset, and then read the flags back from the file or from memory. Opening the window
 * again shows whether stored values are loaded back into the controls.
 */
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QAbstractButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include "app/VideoSettingsPage.h"
#include "app/settings/SettingsWindow.h"
#include "core/DefaultFlags.h"

namespace veltrin::testing {
namespace {

class SettingsWindowTest : public ::testing::Test {
protected:
    DefaultFlags::Storage storage() const { return {dir_.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat}; }

    SettingsWindow& open() {
        SettingsSession session;
        // Each direction offers the default device with id -1 and one named device with id 3.
        session.audioDevices = [](bool input) {
            std::vector<SettingsChoice> list{{-1, QStringLiteral("Default Device")}};
            list.push_back({3, input ? QStringLiteral("USB Mic") : QStringLiteral("Speakers")});
            return list;
        };
        session.cameras = [] { return std::vector<video::CameraEntry>{{"cam-1", "Camera One"}, {"test-pattern", "Test Pattern"}}; };
        session.audioDeviceChosen = [this](bool input, int id) { journal.push_back((input ? "mic " : "speaker ") + std::to_string(id)); };
        // These callbacks read the fixture fields when the window calls them, so each case sets
        // connected and userType before open().
        session.connected = [this] { return connected; };
        session.ownUserType = [this] { return userType; };
        session.sendNumberOfMikes = [this](int n) { journal.push_back("mikes " + std::to_string(n)); };
        session.closed = [this] { journal.push_back("closed"); };
        // The window has no parent, and guard is a QPointer that becomes null if the window is
        // destroyed elsewhere.
        window = new SettingsWindow(flags, std::move(session), nullptr);
        guard = window;
        return *window;
    }
    template <typename W>
    W* control(const char* caption) {
        W* w = window->findChild<W*>(QString::fromUtf8(caption));
        EXPECT_NE(w, nullptr) << caption;
        return w;
    }
    void click(const char* caption) { control<QPushButton>(caption)->click(); }

    QTemporaryDir dir_;
    DefaultFlags flags{storage()};
    SettingsWindow* window = nullptr;
    QPointer<SettingsWindow> guard;
    std::vector<std::string> journal;
    bool connected = false;
    int userType = 0;

    // Deletes the window only if it still exists, because guard is null once the window is gone.
    ~SettingsWindowTest() override { delete guard.data(); }
};

// Each control carries its key: set in the window, applied, and read back from the file.
TEST_F(SettingsWindowTest, EveryControlRoundTripsThroughTheStore) {
    open();
    auto choose = [](QComboBox* box, const QVariant& tag) { box->setCurrentIndex(box->findData(tag)); };
    choose(control<QComboBox>("Proxy"), 2);
    // Surrounding spaces are trimmed before the address is stored.
    control<QLineEdit>("Proxy address")->setText(QStringLiteral(" proxy.example "));
    control<QSpinBox>("Proxy port")->setValue(1081);
    control<QLineEdit>("Proxy user")->setText(QStringLiteral("ann"));
    control<QLineEdit>("Proxy password")->setText(QStringLiteral("pw"));
    choose(control<QComboBox>("Push-to-talk key"), 122);
    control<QCheckBox>("Automatic microphone level")->setChecked(false);
    control<QCheckBox>("Remind me to start the recorder")->setChecked(true);
    control<QLineEdit>("Recorder name")->setText(QStringLiteral("Robbie"));
    control<QCheckBox>("Show tips when entering")->setChecked(false);
    control<QCheckBox>("Sound when someone enters")->setChecked(true);
    control<QCheckBox>("Sound when someone leaves")->setChecked(true);
    control<QCheckBox>("Sound on text messages")->setChecked(true);
    control<QCheckBox>("Sound on raised hands and other motions")->setChecked(true);
    control<QCheckBox>("Show enter and leave notices in the chat")->setChecked(false);
    choose(control<QComboBox>("Slide quality"), 1024);
    auto* video = window->findChild<VideoSettingsPage*>();
    ASSERT_NE(video, nullptr);
    choose(video->cameraPopUp(), QStringLiteral("cam-1"));
    // Format button 216 stands for a 384×216 frame, as the read-back below expects.
    video->formatGroup()->button(216)->setChecked(true);
    auto* speaker = control<QComboBox>("Speaker");
    speaker->setCurrentIndex(speaker->findData(3));
    // setCurrentIndex does not emit activated, so the test emits it. The speaker choice is
    // reported at once as "speaker 3" and stored with its name.
    emit speaker->activated(speaker->currentIndex());
    click("Apply");

    const DefaultFlags reread(storage());
    EXPECT_EQ(reread.defProxyType(), 2);
    EXPECT_EQ(reread.defProxyAddress(), QStringLiteral("proxy.example"));
    EXPECT_EQ(reread.defProxyPort(), 1081);
    EXPECT_EQ(reread.defProxyUsername(), QStringLiteral("ann"));
    EXPECT_EQ(reread.defProxyPassword(), QStringLiteral("pw"));
    EXPECT_EQ(reread.defPushToTalkKey(), 122);
    EXPECT_FALSE(reread.defAutoMicSettings());
    EXPECT_TRUE(reread.defRecordingReminder());
    EXPECT_EQ(reread.defRecordingRobotName(), QStringLiteral("Robbie"));
    EXPECT_FALSE(reread.defShowModeratorTips());
    EXPECT_TRUE(reread.defBeepOnEnter() && reread.defBeepOnExit() && reread.defBeepOnMessages() &&
                reread.defBeepOnMotions());
    EXPECT_FALSE(reread.defShowNotificationsInChat());
    EXPECT_EQ(reread.defSlideUploadQuality(), 1024);
    EXPECT_EQ(reread.defVideoSelectedWebCam(), QStringLiteral("cam-1"));
    EXPECT_EQ(QSize(reread.defVideoFrameWidth(), reread.defVideoFrameHeight()), QSize(384, 216));
    EXPECT_EQ(reread.defAudioOutputDeviceId(), 3);
    EXPECT_EQ(reread.defAudioOutputDeviceName(), QStringLiteral("Speakers"));
    // The speaker report comes first, and "closed" follows because Apply closes the window.
    EXPECT_EQ(journal, (std::vector<std::string>{"speaker 3", "closed"}));

    // Opened again, the window shows what is stored.
    open();
    EXPECT_EQ(control<QComboBox>("Proxy")->currentData().toInt(), 2);
    EXPECT_EQ(control<QComboBox>("Speaker")->currentData().toInt(), 3);
    EXPECT_EQ(control<QComboBox>("Push-to-talk key")->currentData().toInt(), 122);
    EXPECT_EQ(window->findChild<VideoSettingsPage*>()->formatGroup()->checkedId(), 216);
}

TEST_F(SettingsWindowTest, TabsByTagAndProxyFieldsOnlyWithAProxy) {
    auto& w = open();
    // Tag 702 appears again at the end to show that switching back to an earlier tab works.
    for (const auto& [tag, tab] : std::vector<std::pair<int, int>>{{702, 1}, {703, 2}, {802, 3}, {201, 3}, {702, 1}}) {
        w.selectTabForTag(tag);
        EXPECT_EQ(w.currentTab(), tab) << tag;
    }
    auto* type = control<QComboBox>("Proxy");
    const char* fields[] = {"Proxy address", "Proxy port", "Proxy user", "Proxy password"};
    // The proxy fields are enabled for types 1 and 2 and disabled again on returning to type 0.
    for (const auto& [proxy, enabled] : std::vector<std::pair<int, bool>>{{0, false}, {1, true}, {2, true}, {0, false}}) {
        type->setCurrentIndex(type->findData(proxy));
        for (const char* f : fields) EXPECT_EQ(control<QWidget>(f)->isEnabled(), enabled) << f << " type " << proxy;
    }
}

// The microphones count is offered only to a moderator of a connected room that has a count, and
// Apply sends it then.
TEST_F(SettingsWindowTest, MicrophonesCountOnlyForAConnectedModerator) {
    struct Case {
        bool connected;
        int count;
        int type;
        bool enabled;
    };
    // Only the last case has all three conditions: connected, a nonzero count and user type 1.
    for (const Case c : {Case{false, 2, 1, false}, Case{true, 0, 1, false}, Case{true, 2, 0, false}, Case{true, 2, 1, true}}) {
        connected = c.connected;
        userType = c.type;
        // The count goes into the in-memory flags the window reads; it is not saved to the file.
        flags.setDefMikesCount(c.count);
        journal.clear();
        open();
        auto* mikes = control<QComboBox>("Microphones at once");
        EXPECT_EQ(mikes->isEnabled(), c.enabled);
        mikes->setCurrentIndex(mikes->findData(4));
        click("Apply");
        const bool sent = std::find(journal.begin(), journal.end(), "mikes 4") != journal.end();
        EXPECT_EQ(sent, c.enabled);
        // The stored count becomes 4 only when the control was enabled; otherwise it keeps the
        // case's value.
        EXPECT_EQ(flags.defMikesCount(), c.enabled ? 4 : c.count);
    }
}

TEST_F(SettingsWindowTest, CancelChangesNothingAndResetRestoresTheDefaults) {
    flags.setDefBeepOnEnter(true);
    flags.setDefSlideUploadQuality(1280);
    flags.SaveDefaultProperties();
    open();
    control<QCheckBox>("Sound when someone enters")->setChecked(false);
    click("Cancel");
    EXPECT_TRUE(DefaultFlags(storage()).defBeepOnEnter());
    // Cancel reports only the close, and the file keeps the saved value.
    EXPECT_EQ(journal, (std::vector<std::string>{"closed"}));

    open();
    click("Reset to defaults");
    EXPECT_FALSE(flags.defBeepOnEnter());
    // Reset changes the in-memory flags to the defaults: beep on enter off and slide quality 800.
    EXPECT_EQ(flags.defSlideUploadQuality(), 800);
    // The flags are saved here so that the reset values can be read back from the file.
    flags.SaveDefaultProperties();
    EXPECT_FALSE(DefaultFlags(storage()).defBeepOnEnter());
}

}  // namespace
}  // namespace veltrin::testing
