// The audio setup test window with fake devices: pop-ups, the playback sample, the microphone loop
// and what is stored.

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>

#include <gtest/gtest.h>

#include "core/DefaultFlags.h"
#include "classroom/audio/AudioSetupWindow.h"
#include "classroom/audio/VolumeSlider.h"
#include "tests/audio/FakeAudioDevices.h"
#include "tests/classroom/FakeShell.h"
#include "tests/support/ServerProcess.h"

namespace veltrin::testing {
namespace {

// Lists the default entry (tag -1) when asked, "USB Headset" (tag 0) for input, and "USB Headset"
// and "Speakers" (tags 0 and 1) for output. It returns 2 in every case, so the speaker popup gets
// 3 entries and the microphone popup 2.
int listDevices(std::vector<audio::AudioDeviceEntry>& entries, bool input, bool output, bool addDefault) {
    entries.clear();
    if (addDefault) entries.push_back({-1, "Default Device"});
    if (input) entries.push_back({0, "USB Headset"});
    if (output) entries.push_back({0, "USB Headset"});
    if (output) entries.push_back({1, "Speakers"});
    return 2;
}

struct SetupWindowTest : ::testing::Test {
    void SetUp() override {
        // Tag 1 is "Speakers" in listDevices, while input id 5 is never listed.
        shell.settings.setDefAudioOutputDeviceId(1);
        shell.settings.setDefAudioInputDeviceId(5);  // gone: the default entry is selected
    }
    std::unique_ptr<AudioSetupWindow> open() {
        auto w = std::make_unique<AudioSetupWindow>(shell.settings, devices, &listDevices, false, nullptr);
        // With delete-on-close off, close() leaves the unique_ptr owning a live window.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        return w;
    }
    // Writes a 60-byte header, then wholeBlocks blocks of 320 bytes each filled with its block
    // number plus 1, then trailing bytes. For example, (3, 100) writes 60 + 960 + 100 = 1120
    // bytes.
    QString writeSample(int wholeBlocks, int trailing) {
        const QString path = shell.dir.filePath(QStringLiteral("sample.wav"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray bytes(60, 'h');
        for (int b = 0; b < wholeBlocks; ++b) bytes.append(QByteArray(320, char(b + 1)));
        bytes.append(QByteArray(trailing, 'x'));
        f.write(bytes);
        return path;
    }

    FakeShell shell;
    std::shared_ptr<audio::test::FakeDevices> devices = std::make_shared<audio::test::FakeDevices>();
};

TEST_F(SetupWindowTest, PopupsStartWithTheDefaultEntryAndSelectTheStoredDevice) {
    auto w = open();
    // Default plus two output devices gives 3 entries, and stored id 1 selects "Speakers".
    ASSERT_EQ(w->speakerPopup()->count(), 3);
    EXPECT_EQ(w->speakerPopup()->itemText(0), QStringLiteral("Default Device"));
    EXPECT_EQ(w->speakerPopup()->itemData(0).toInt(), -1);
    EXPECT_EQ(w->speakerPopup()->currentText(), QStringLiteral("Speakers"));
    EXPECT_EQ(w->microphonePopup()->count(), 2);
    // The microphone popup holds the default and the headset; stored input id 5 is absent, so
    // index 0, the default, is selected.
    EXPECT_EQ(w->microphonePopup()->currentIndex(), 0);
    EXPECT_EQ(w->currentPage(), AudioSetupWindow::kPlaybackPage);
    // Each acNextTest flips between the playback and microphone pages, and the button's label
    // names the other page.
    w->acNextTest();
    EXPECT_EQ(w->currentPage(), AudioSetupWindow::kMicrophonePage);
    EXPECT_EQ(w->nextButton()->text(), QStringLiteral("<< Playback Test"));
    w->acNextTest();
    EXPECT_EQ(w->nextButton()->text(), QStringLiteral("Microphone Test >>"));
}

TEST_F(SetupWindowTest, ReloadListsTheDevicesAgainAndKeepsTheSelectionWhereTheDeviceRemains) {
    // Devices come and go between the two listings, and indexes move with them.
    std::vector<audio::AudioDeviceEntry> present = {{0, "USB Headset"}, {1, "Speakers"}, {2, "Dock"}};
    // present is captured by reference, so reassigning it between construction and reload changes
    // what the reload lists.
    const auto lister = [&present](std::vector<audio::AudioDeviceEntry>& entries, bool, bool, bool addDefault) {
        entries.clear();
        if (addDefault) entries.push_back({-1, "Default Device"});
        entries.insert(entries.end(), present.begin(), present.end());
        return int(present.size());
    };
    struct Case {
        const char* name;
        int selectedTag;
        std::vector<audio::AudioDeviceEntry> after;
        QString keptTitle;
        int keptTag;
    };
    // Each case gives the tag selected before reload, the devices listed after, and the title and
    // tag expected then. For example, "Speakers" had tag 1 and has tag 0 after reload, so the
    // selection follows the name to tag 0.
    const Case cases[] = {
        {"the device moved to another index", 1, {{0, "Speakers"}, {1, "Dock"}}, QStringLiteral("Speakers"), 0},
        {"the device is gone", 0, {{0, "Speakers"}, {1, "Dock"}}, QStringLiteral("Default Device"), -1},
        {"the default stays the default", -1, {{0, "Dock"}}, QStringLiteral("Default Device"), -1},
        {"a new device is listed too", 2, {{0, "Webcam"}, {1, "USB Headset"}, {2, "Speakers"}, {3, "Dock"}},
         QStringLiteral("Dock"), 3},
    };
    for (const Case& c : cases) {
        // Each window is built from the same three devices before the list changes.
        present = {{0, "USB Headset"}, {1, "Speakers"}, {2, "Dock"}};
        AudioSetupWindow w(shell.settings, devices, lister, false, nullptr);
        w.setAttribute(Qt::WA_DeleteOnClose, false);
        for (QComboBox* popup : {w.speakerPopup(), w.microphonePopup()})
            popup->setCurrentIndex(popup->findData(c.selectedTag));
        present = c.after;
        ASSERT_NE(w.reloadButton(), nullptr);
        w.reloadButton()->click();
        for (QComboBox* popup : {w.speakerPopup(), w.microphonePopup()}) {
            // After reload, each popup holds every listed device plus the default entry.
            EXPECT_EQ(popup->count(), int(c.after.size()) + 1) << c.name;
            EXPECT_EQ(popup->currentText(), c.keptTitle) << c.name;
            EXPECT_EQ(popup->currentData().toInt(), c.keptTag) << c.name;
        }
    }
}

TEST_F(SetupWindowTest, PlaybackFeedsTheWholeBlocksOfTheSampleAndStoresTheSpeaker) {
    auto w = open();
    // Three whole blocks and a 100-byte tail; only the 3 blocks are fed.
    w->setSamplePath(writeSample(3, 100));
    w->acPlay();
    EXPECT_EQ(w->playButton()->text(), QStringLiteral("STOP"));
    EXPECT_FALSE(w->nextButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return w->playButton()->text() == QStringLiteral("Start Over"); }));
    EXPECT_EQ(w->blocksFed(), 3);
    // The output was opened once, on stored id 1, and finishing stores that id and its name.
    ASSERT_EQ(devices->outputIds, std::vector<int>{1});
    EXPECT_TRUE(w->nextButton()->isEnabled());
    // The level slider's progress is back at 0 once playback ends.
    EXPECT_EQ(w->wavSlider()->progressCurrentValue(), 0);
    EXPECT_EQ(shell.settings.defAudioOutputDeviceId(), 1);
    EXPECT_EQ(shell.settings.defAudioOutputDeviceName(), QStringLiteral("Speakers"));
}

TEST_F(SetupWindowTest, PlayDuringAPlaybackTestStopsIt) {
    auto w = open();
    // Forty blocks make the test long enough to still be running at the second press.
    w->setSamplePath(writeSample(40, 0));
    w->acPlay();
    ASSERT_TRUE(w->testRunning());
    w->acPlay();
    ASSERT_TRUE(waitUntil([&] { return w->playButton()->text() == QStringLiteral("Start Over"); }));
    EXPECT_LT(w->blocksFed(), 40);
    EXPECT_FALSE(w->testRunning());
}

// Recording runs the mic and disables its popup. One spoken 320-byte block reaches the single
// player as one block. A second acRec ends the test, and the settings get the default entry's -1
// and an empty name, since stored id 5 was not listed.
TEST_F(SetupWindowTest, TheMicrophoneTestLoopsBlocksToThePlayer) {
    auto w = open();
    w->acRec();
    ASSERT_TRUE(waitUntil([&] { return devices->mic != nullptr && devices->mic->running; }));
    EXPECT_FALSE(w->microphonePopup()->isEnabled());
    devices->mic->speak(std::vector<std::uint8_t>(320, 9));
    ASSERT_EQ(devices->players.size(), 1u);
    EXPECT_EQ(devices->players[0]->blocks().size(), 1u);
    w->acRec();
    ASSERT_TRUE(waitUntil([&] { return w->recordButton()->text() == QStringLiteral("Try Again"); }));
    EXPECT_TRUE(w->microphonePopup()->isEnabled());
    EXPECT_EQ(shell.settings.defAudioInputDeviceId(), -1);
    EXPECT_EQ(shell.settings.defAudioInputDeviceName(), QString());
}

TEST_F(SetupWindowTest, AutomaticMicrophoneSettingFixesTheSlider) {
    // Manual mic settings with a stored volume of 40 leave the slider enabled at 40.
    shell.settings.setDefAutoMicSettings(false);
    shell.settings.setDefStoredMicVolume(40);
    auto w = open();
    EXPECT_TRUE(w->micSlider()->isEnabled());
    EXPECT_EQ(w->micSlider()->value(), 40);
    // Checking the automatic box disables the slider and sets it to 79; closing the window stores
    // the choice.
    w->automaticMicBox()->setChecked(true);
    EXPECT_FALSE(w->micSlider()->isEnabled());
    EXPECT_EQ(w->micSlider()->value(), 79);
    w->close();
    EXPECT_TRUE(shell.settings.defAutoMicSettings());
}

// At full level the bar is 100 for a width of 104, and at the minimum it is 0; with minimum and
// maximum both 0 there is no bar.
TEST(VolumeSlider, LevelBarWidthFollowsTheLevel) {
    VolumeSlider s;
    s.setProgressValues(32767, 0, 32767, Qt::green);
    EXPECT_EQ(s.progressWidth(104), 100);
    s.setProgressValues(0, 0, 32767, Qt::green);
    EXPECT_EQ(s.progressWidth(104), 0);
    s.setProgressValues(5, 0, 0, Qt::green);
    EXPECT_EQ(s.progressWidth(104), 0) << "no range, no bar";
}

}  // namespace
}  // namespace veltrin::testing
