// The classroom's audio feature against the reference server, with fake sound devices and a host
// that records what the classroom would show and send.

#include "tests/classroom/audio/AudioFeatureRig.h"

using namespace std::chrono_literals;

namespace veltrin::testing {
namespace {

// The exact notification expected after a successful connect; tests count how often it appears in
// host.notes.
constexpr char kConnected[] =
    "Your audio is connected. Your microphone is muted. To speak click the Mic button. If you cannot hear sound or "
    "talk please run a quick audio test.";
// The exact error line expected when an open audio connection drops.
constexpr char kLost[] =
    "Your audio connection was lost. Please try reconnecting in a few moments by pressing the Mic button on the main "
    "toolbar.";

// The exact error line for a stalled sound system, which is expected once per stall.
constexpr char kSoundSystemStalled[] =
    "Sound is not available: the computer's sound system is not responding. Use Reconnect Audio to try again "
    "later.";

using AudioFeatureTest = AudioFeatureRig;

// Each case connects with a different pair of working devices. One failing device gives one error
// line and a 1.5 second toast. Only with both failing is the state 35, with no error line. The
// connected line appears only when both devices work.
TEST_F(AudioFeatureTest, ConnectingShowsWhichDevicesWork) {
    struct Case {
        bool mic, players;
        int state;
        int errorLines;
        std::vector<std::string> toasts;
        bool connectedLine;
    };
    const std::vector<Case> cases = {
        {true, true, 0, 0, {}, true},
        {false, true, 0, 1, {"Your selected microhpne failed to start. See description in text messages."}, false},
        {true, false, 0, 1, {"Selected audio device failed to start. See description in text messages."}, false},
        {false, false, 35, 0, {}, false},
    };
    for (const Case& c : cases) {
        // Each case gets its own host and fakes, so recorded lines from one case do not carry into
        // the next; only the connect parameters are copied from the rig's host.
        RecordingHost h;
        h.parameters = host.parameters;
        auto fakes = std::make_shared<audio::test::FakeDevices>();
        fakes->micWorks = c.mic;
        fakes->playersWork = c.players;
        AudioFeature f(h, shell.settings, shell.workers, fakes);
        ASSERT_TRUE(connect(f));
        EXPECT_EQ(f.audioState(), c.state);
        EXPECT_EQ(h.audioState, c.state);
        EXPECT_EQ(h.microphoneUsable, c.mic);
        EXPECT_EQ(int(h.errors.size()), c.errorLines);
        std::vector<std::string> toastTexts;
        for (const auto& [text, seconds] : h.toasts) {
            toastTexts.push_back(text);
            EXPECT_EQ(seconds, 1.5);
        }
        EXPECT_EQ(toastTexts, c.toasts);
        EXPECT_EQ(h.count(h.notes, kConnected), c.connectedLine ? 1 : 0);
        // The mic button image is set only when the state is 0; otherwise it keeps the host's
        // empty initial string.
        EXPECT_EQ(h.buttonImage, c.state == 0 ? "tbf_48x96_mic_muted.png" : "");
        // Whatever the outcome, the button ends up enabled.
        EXPECT_TRUE(h.buttonEnabled) << "enabled again per VoiceAllowed";
    }
}

// A stall is reported once across repeated stalled connects; after one good connect, the next
// stall is reported again, so the count goes 1, 1, 1, 2.
TEST_F(AudioFeatureTest, AStalledSoundSystemIsToldOnceWhileItLasts) {
    AudioFeature& f = make();
    const auto connectWith = [&](bool stalled) {
        devices->stalled = stalled;
        // A stall also makes the mic and players fail, and a recovery makes both work.
        devices->micWorks = devices->playersWork = !stalled;
        // Disconnecting first makes each call a fresh connect.
        f.DisconnectAudio();
        return connect(f);
    };
    const auto told = [&] { return host.count(host.errors, kSoundSystemStalled); };
    ASSERT_TRUE(connectWith(true));
    EXPECT_EQ(f.audioState(), audio::kAudioNoDevice);
    EXPECT_EQ(told(), 1);
    ASSERT_TRUE(connectWith(true));
    EXPECT_EQ(told(), 1) << "once while sound stays unavailable";
    ASSERT_TRUE(connectWith(false));
    EXPECT_EQ(told(), 1);
    ASSERT_TRUE(connectWith(true));
    EXPECT_EQ(told(), 2) << "a new stall is told again";
}

// While connected, the Mic button only sends a command (id 6, then id 7) and does not itself start
// or stop capture; capture follows Safe_StartMic and Safe_StopMic, which also set micActive and
// the button image.
TEST_F(AudioFeatureTest, TheMicButtonAsksForTheFloorAndTheGrantStartsCapture) {
    AudioFeature& f = make();
    ASSERT_TRUE(connect(f));
    ASSERT_EQ(f.audioState(), 0);
    f.acMic();
    EXPECT_EQ(host.sent(), std::vector<int>{6});
    f.Safe_StartMic();  // the server's grant
    EXPECT_TRUE(host.micActive);
    EXPECT_TRUE(devices->mic->running);
    EXPECT_EQ(host.buttonImage, "tbf_48x96_mic_active.png");
    f.acMic();
    EXPECT_EQ(host.sent(), (std::vector<int>{6, 7}));
    f.Safe_StopMic();  // the server's release
    EXPECT_FALSE(host.micActive);
    EXPECT_FALSE(devices->mic->running);
    EXPECT_EQ(host.buttonImage, "tbf_48x96_mic_muted.png");
}

TEST_F(AudioFeatureTest, AFailedConnectionIsRetriedByTheMicButton) {
    // Nothing listens on this port, so the connect fails with kAudioConnectFailed, and no error
    // line or toast is shown.
    host.parameters.port = closedPort();
    AudioFeature& f = make();
    ASSERT_TRUE(connect(f));
    EXPECT_EQ(f.audioState(), audio::kAudioConnectFailed);
    EXPECT_TRUE(host.errors.empty() && host.toasts.empty());
    EXPECT_TRUE(host.buttonEnabled);
    // In the failed state, pressing Mic starts a new connect and disables the button until it
    // ends; no command is sent.
    f.acMic();
    EXPECT_TRUE(f.isConnecting()) << "the press connects instead of asking for the floor";
    EXPECT_FALSE(host.buttonEnabled) << "disabled while connecting";
    ASSERT_TRUE(waitUntil([&] { return !f.isConnecting(); }));
    EXPECT_TRUE(host.sent().empty());
}

// The server's control command drops the teacher's audio channel while the mic is active.
TEST_F(AudioFeatureTest, ALostChannelIsReportedOnceAndGivesTheFloorBack) {
    AudioFeature& f = make();
    ASSERT_TRUE(connect(f));
    f.Safe_StartMic();
    server.control(QStringLiteral("drop teacher"));
    // Both threads report the end; only then is the state final.
    ASSERT_TRUE(waitUntil([&] { return host.count(host.errors, kLost) == 1 && devices->players[0]->started == false; }));
    // The condition is never true, so this just waits 300 ms for any late report before the
    // once-only counts are checked.
    waitUntil([] { return false; }, 300ms);
    EXPECT_EQ(host.count(host.errors, kLost), 1);
    EXPECT_EQ(std::count(host.toasts.begin(), host.toasts.end(), std::pair<std::string, double>{"Audio connection lost.", 1.5}), 1);
    // Giving the floor back shows up as a single command with id 7.
    EXPECT_EQ(host.sent(), std::vector<int>{7});
    EXPECT_FALSE(host.micActive);
    EXPECT_EQ(host.buttonImage, "tbf_48x96_mic_disconnected.png");
    EXPECT_NE(f.audioState(), 0);

    // The Mic button reconnects; a later loss is reported again.
    f.acMic();
    // After the loss, the Mic button reconnects to state 0, and a second drop adds a second lost
    // line.
    ASSERT_TRUE(waitUntil([&] { return !f.isConnecting(); }));
    EXPECT_EQ(f.audioState(), 0);
    server.control(QStringLiteral("drop teacher"));
    ASSERT_TRUE(waitUntil([&] { return host.count(host.errors, kLost) == 2; }));
}

TEST_F(AudioFeatureTest, ReconnectAudioIsSilentAndAnnouncesPresenceAgain) {
    AudioFeature& f = make();
    ASSERT_TRUE(connect(f));
    host.notes.clear();
    f.reconnectAudio();
    // Errors are muted from the start of the reconnect until the connected line arrives.
    EXPECT_FALSE(f.showAudioErrors());
    ASSERT_TRUE(waitUntil([&] { return host.count(host.notes, kConnected) == 1; }, 5s));
    EXPECT_TRUE(f.showAudioErrors());
    EXPECT_EQ(host.count(host.errors, kLost), 0) << "the deliberate end is no loss";
    // The only command sent is id 64; the check below reads the buffer's last byte.
    EXPECT_EQ(host.sent(), std::vector<int>{64}) << "online status 0 after reconnecting";
    EXPECT_EQ(host.commands.data().back(), 0);
    EXPECT_EQ(f.audioState(), 0);
}

// The lister offers only the default device. Opening the setup test sends id 64 and disables the
// Mic button, and a second acAudioTest sends nothing more. The test waits for state 1 or 2, then
// closes the window. Closing reconnects without a lost line, sends id 64 again and clears
// setupWindow.
TEST_F(AudioFeatureTest, TheSetupTestDisconnectsSilentlyAndReconnectsWhenClosed) {
    AudioFeature& f = make();
    f.setDeviceLister([](std::vector<audio::AudioDeviceEntry>& e, bool, bool, bool) {
        e = {{-1, "Default Device"}};
        return 0;
    });
    ASSERT_TRUE(connect(f));
    host.notes.clear();
    f.acAudioTest();
    ASSERT_NE(f.setupWindow(), nullptr);
    EXPECT_EQ(host.sent(), std::vector<int>{64});
    EXPECT_FALSE(host.buttonEnabled);
    f.acAudioTest();  // brought up again, not opened twice
    EXPECT_EQ(host.sent(), std::vector<int>{64});
    ASSERT_TRUE(waitUntil([&] { return f.audioState() == 1 || f.audioState() == 2; }));
    f.setupWindow()->close();
    ASSERT_TRUE(waitUntil([&] { return host.count(host.notes, kConnected) == 1; }));
    EXPECT_EQ(host.count(host.errors, kLost), 0);
    EXPECT_EQ(host.sent(), (std::vector<int>{64, 64}));
    EXPECT_EQ(f.setupWindow(), nullptr);
}

TEST_F(AudioFeatureTest, LeavingWhileConnectingEndsTheChannel) {
    AudioFeature& f = make();
    // The connector is dropped right after ConnectAudio starts, while connecting is still in
    // progress.
    f.ConnectAudio();
    f.dropConnector();
    EXPECT_FALSE(f.hasConnector());
    // The workers must still finish on their own after the connector is dropped.
    EXPECT_TRUE(waitForWorkers(shell.workers, 10000)) << "the connector was ended by the thread that connected it";
    // Waits 200 ms so that a late report has time to arrive before host.notes is checked.
    waitUntil([] { return false; }, 200ms);
    EXPECT_TRUE(host.notes.empty()) << "a report that arrives after leaving shows nothing";
}

}  // namespace
}  // namespace veltrin::testing
