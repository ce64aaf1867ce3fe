// The classroom's speaker and microphone volume sliders: what moving them changes, which of them
// can be used when, and the live levels they show.

#include <QLabel>

#include "classroom/audio/AudioSetupWindow.h"
#include "classroom/audio/ClassroomVolumeControls.h"
#include "classroom/audio/VolumeSlider.h"
#include "tests/classroom/audio/AudioFeatureRig.h"

using namespace std::chrono_literals;

namespace veltrin::testing {
namespace {

// Adds the volume sliders to the audio feature rig. Each test sets the stored volumes in
// `shell.settings` before making the feature, because the sliders read them at that point.
class ClassroomVolumeControlsTest : public AudioFeatureRig {
protected:
    // The feature with the sliders attached, as the classroom window has it.
    AudioFeature& makeWithControls() {
        // The stored volumes must already be in the settings before this call. The first test
        // reads 60 and 90 back from the sliders right after it.
        AudioFeature& f = make();
        f.attachVolumeControls(&controls);
        return f;
    }
    // The five players the live connector plays on.
    std::vector<audio::test::FakePlayer*> livePlayers() const {
        // Slices the last five entries of the devices' player list. It therefore only means
        // something after a connection has opened its players, and it leaves out any players made
        // before them.
        return {devices->players.end() - 5, devices->players.end()};
    }

    // Shared by `makeWithControls()`. The table test builds its own controls per case instead, so
    // that each case starts from a fresh widget.
    ClassroomVolumeControls controls;
};

// Follows one slider pair through three phases. Before a channel exists, both sliders show the
// stored volumes but are disabled. At connect, the stored volumes reach every live player and the
// microphone. Each move afterwards reaches its own device and is written back to the settings.
TEST_F(ClassroomVolumeControlsTest, MovingTheSlidersSetsTheDevicesAndStoresTheVolume) {
    // Automatic microphone level would fix the microphone slider and disable it (see the
    // neutral-step test). It is switched off so the slider stays movable.
    shell.settings.setDefAutoMicSettings(false);
    shell.settings.setDefStoredWavVolume(60);
    shell.settings.setDefStoredMicVolume(90);
    AudioFeature& f = makeWithControls();
    VolumeSlider* wav = controls.wavSlider();
    VolumeSlider* mic = controls.micSlider();
    EXPECT_EQ(wav->accessibleName(), "Speaker volume");
    EXPECT_EQ(mic->accessibleName(), "Microphone volume");
    EXPECT_EQ(wav->value(), 60);
    EXPECT_EQ(mic->value(), 90);
    EXPECT_FALSE(wav->isEnabled()) << "no audio channel yet: a move could change nothing";
    EXPECT_FALSE(mic->isEnabled());

    ASSERT_TRUE(connect(f));
    // State 0 with no connect pending is what these tests take as audio running.
    ASSERT_EQ(f.audioState(), 0);
    EXPECT_TRUE(wav->isEnabled());
    EXPECT_TRUE(mic->isEnabled());
    for (const audio::test::FakePlayer* p : livePlayers()) EXPECT_EQ(p->getChangeSampleBy(), 60) << "stored at connect";
    EXPECT_EQ(devices->mic->getChangeSampleBy(), 90);

    // The test assumes no page step size. It only requires a rise from 60, then compares the
    // devices and the settings against whatever value the slider reached.
    wav->triggerAction(QAbstractSlider::SliderPageStepAdd);
    const int wavStep = wav->value();
    EXPECT_GT(wavStep, 60);
    for (const audio::test::FakePlayer* p : livePlayers()) EXPECT_EQ(p->getChangeSampleBy(), wavStep);
    EXPECT_EQ(shell.settings.defStoredWavVolume(), wavStep);

    mic->triggerAction(QAbstractSlider::SliderPageStepSub);
    const int micStep = mic->value();
    EXPECT_LT(micStep, 90);
    EXPECT_EQ(devices->mic->getChangeSampleBy(), micStep);
    EXPECT_EQ(shell.settings.defStoredMicVolume(), micStep);
    EXPECT_EQ(shell.settings.defStoredWavVolume(), wavStep) << "each slider stores only its own volume";
}

TEST_F(ClassroomVolumeControlsTest, PeaksShowInTheBarsWhileAudioRunsAndClearWhenItStops) {
    AudioFeature& f = makeWithControls();
    EXPECT_FALSE(f.levelsRunning());
    ASSERT_TRUE(connect(f));
    ASSERT_TRUE(f.levelsRunning());

    // Reports as the devices' threads give them, through the connector.
    audio::AudioConnector& c = *f.connector();
    // Calls the connector's peak reports directly, as the devices' threads would. The bars update
    // later, so the checks poll with `waitUntil` rather than reading at once.
    c.AcmInPeakLevel(*devices->mic, 20000);
    c.AcmOutPeakLevel(*livePlayers().front(), 12000);
    VolumeSlider* wav = controls.wavSlider();
    VolumeSlider* mic = controls.micSlider();
    ASSERT_TRUE(waitUntil([&] { return mic->progressCurrentValue() == 20000 && wav->progressCurrentValue() == 12000; }));
    EXPECT_EQ(mic->progressMaxValue(), kPeakLevelMax);
    EXPECT_EQ(mic->progressColor(), QColor(Qt::blue));
    EXPECT_EQ(wav->progressColor(), QColor(Qt::green));
    // 12000 × 100 / 32767 is 36.6. Expecting 37 means the width is rounded rather than truncated.
    // The other 4 of the 104 pixels fall outside the groove.
    EXPECT_EQ(wav->progressWidth(104), 37) << "12000 / 32767 of the 100 points inside the groove";

    // A speaker who stops sends no more levels; the bar falls back instead of holding the last one.
    ASSERT_TRUE(waitUntil([&] { return wav->progressCurrentValue() == 0; }, 3s));

    c.AcmInPeakLevel(*devices->mic, 30000);
    ASSERT_TRUE(waitUntil([&] { return mic->progressCurrentValue() == 30000; }));
    // Unlike the silent speaker, a disconnect clears both bars at once, without waiting.
    f.DisconnectAudio();
    EXPECT_FALSE(f.levelsRunning());
    EXPECT_EQ(mic->progressCurrentValue(), 0);
    EXPECT_EQ(wav->progressCurrentValue(), 0);
}

// Each row gives a mode, and the widget states that must follow from it. In playback, the
// microphone slider and the automatic indicator are hidden. The speaker slider is enabled only
// with a live channel or a recording player. Automatic level shows the indicator and keeps the
// microphone slider disabled, even with a channel.
TEST_F(ClassroomVolumeControlsTest, WhichControlsAreUsable) {
    struct Case {
        const char* name;
        bool playback, automatic, channel, recordingPlayer;
        bool wavEnabled, micShown, micEnabled, indicatorShown;
    };
    const Case cases[] = {
        {"live, no channel", false, false, false, false, false, true, false, false},
        {"live, channel", false, false, true, false, true, true, true, false},
        {"live, channel, automatic", false, true, true, false, true, true, false, true},
        {"live, no channel, automatic", false, true, false, false, false, true, false, true},
        {"playback without a player", true, false, false, false, false, false, false, false},
        {"playback with a player", true, true, false, true, true, false, false, false},
    };
    host.parameters.port = closedPort();  // a connector without a connection is enough here
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        shell.settings.setDefAutoMicSettings(k.automatic);
        // The widget is shown so that `isVisible()` reports the feature's own choice. An unshown
        // widget would read as hidden whatever the feature did.
        ClassroomVolumeControls shown;
        shown.show();
        // Built directly rather than through `make()`, so that each case gets a feature made after
        // that case's automatic setting.
        AudioFeature f(host, shell.settings, shell.workers, devices);
        f.attachVolumeControls(&shown);
        f.setPlaybackMode(k.playback);
        if (k.channel) {
            ASSERT_TRUE(connect(f));
        }
        // Installing a volume callback is what gives playback a player. With it, the speaker
        // slider becomes usable without any channel.
        if (k.recordingPlayer) f.setRecordingPlayerVolume([](int) {});
        EXPECT_EQ(shown.wavSlider()->isEnabled(), k.wavEnabled);
        EXPECT_EQ(shown.micSlider()->isVisible(), k.micShown);
        EXPECT_EQ(shown.micSlider()->isEnabled(), k.micEnabled);
        EXPECT_EQ(shown.automaticIndicator()->isVisible(), k.indicatorShown);
    }
}

TEST_F(ClassroomVolumeControlsTest, PlaybackVolumeGoesToTheRecordingPlayer) {
    AudioFeature& f = makeWithControls();
    f.setPlaybackMode(true);
    controls.wavSlider()->setValue(100);  // no player: nothing to change, nothing stored
    // Still the value the settings started with: a move with no player is discarded.
    EXPECT_EQ(shell.settings.defStoredWavVolume(), 79);

    std::vector<int> applied;
    // The callback is called at once with the stored volume, then again on every slider move.
    f.setRecordingPlayerVolume([&](int step) { applied.push_back(step); });
    EXPECT_EQ(applied, std::vector<int>{79}) << "the player starts at the stored volume";
    EXPECT_TRUE(f.levelsRunning());
    controls.wavSlider()->setValue(40);
    EXPECT_EQ(applied, (std::vector<int>{79, 40}));
    EXPECT_EQ(shell.settings.defStoredWavVolume(), 40);
    // An empty callback removes the player. The level display stops and the speaker slider is
    // disabled again.
    f.setRecordingPlayerVolume({});
    EXPECT_FALSE(f.levelsRunning());
    EXPECT_FALSE(controls.wavSlider()->isEnabled());
}

TEST_F(ClassroomVolumeControlsTest, AutomaticMicrophoneLevelFixesTheSliderAtTheNeutralStep) {
    shell.settings.setDefAutoMicSettings(false);
    shell.settings.setDefStoredMicVolume(30);
    AudioFeature& f = makeWithControls();
    ASSERT_TRUE(connect(f));
    ASSERT_EQ(devices->mic->getChangeSampleBy(), 30);
    // Switching on moves the slider to `kVolumeStepNeutral` and disables it. It also sets the
    // microphone device to that step, replacing the stored 30.
    f.applyAutomaticMicSettings(true);
    EXPECT_EQ(controls.micSlider()->value(), kVolumeStepNeutral);
    EXPECT_FALSE(controls.micSlider()->isEnabled());
    EXPECT_FALSE(controls.automaticIndicator()->isHidden());
    EXPECT_EQ(devices->mic->getChangeSampleBy(), kVolumeStepNeutral);
    // Switching off re-enables the slider and hides the indicator. The test does not check whether
    // the stored 30 returns.
    f.applyAutomaticMicSettings(false);
    EXPECT_TRUE(controls.micSlider()->isEnabled());
    EXPECT_TRUE(controls.automaticIndicator()->isHidden());
}

TEST_F(ClassroomVolumeControlsTest, ClosingTheSetupTestTakesItsSliderValues) {
    shell.settings.setDefAutoMicSettings(false);
    AudioFeature& f = makeWithControls();
    // A single default device with tag -1 lets the setup window open without listing the real
    // sound devices.
    f.setDeviceLister([](std::vector<audio::AudioDeviceEntry>& e, bool, bool, bool) {
        e = {{-1, "Default Device"}};
        return 0;
    });
    ASSERT_TRUE(connect(f));
    // Opening the audio test takes the live channel down. The setup window's values only reach the
    // classroom when it closes.
    f.acAudioTest();
    ASSERT_NE(f.setupWindow(), nullptr);
    EXPECT_FALSE(f.levelsRunning()) << "the channel is down while the test runs";
    // Moved while no test runs: the test itself stores nothing.
    f.setupWindow()->wavSlider()->setValue(30);
    f.setupWindow()->micSlider()->setValue(120);
    f.setupWindow()->close();
    // Closing copies the setup sliders into the classroom sliders and into the stored volumes. It
    // then reconnects, and the new channel applies 30 and 120 to the devices.
    EXPECT_EQ(controls.wavSlider()->value(), 30);
    EXPECT_EQ(controls.micSlider()->value(), 120);
    EXPECT_EQ(shell.settings.defStoredWavVolume(), 30);
    EXPECT_EQ(shell.settings.defStoredMicVolume(), 120);
    ASSERT_TRUE(waitUntil([&] { return !f.isConnecting() && f.audioState() == 0; }));
    EXPECT_TRUE(f.levelsRunning());
    for (const audio::test::FakePlayer* p : livePlayers()) EXPECT_EQ(p->getChangeSampleBy(), 30);
    EXPECT_EQ(devices->mic->getChangeSampleBy(), 120);
}

}  // namespace
}  // namespace veltrin::testing
