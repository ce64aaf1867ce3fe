/*
 * RecordingHost answers every AudioFeatureHost call from, or into, public fields that tests set
 * beforehand or read afterwards, and sent() parses the command buffer back into ids.
 * AudioFeatureRig starts a server process with the test rooms and points the host's connect
 * parameters at that server's port. Tests then build one AudioFeature with make() and call
 * connect(), which starts ConnectAudio and polls until the feature stops connecting. TearDown
 * destroys the feature before it expects the shell's workers to finish within ten seconds.
 */
#pragma once

// A host that records what the classroom would show and send, and a fixture that runs the audio
// feature against the reference server with fake sound devices.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/DefaultFlags.h"
#include "classroom/audio/AudioFeature.h"
#include "session/OutgoingCommands.h"
#include "tests/audio/FakeAudioDevices.h"
#include "tests/classroom/FakeShell.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TestRooms.h"
#include "wire/VCTools.h"

namespace veltrin::testing {

class RecordingHost final : public AudioFeatureHost {
public:
    // While live is false the feature is handed nullptr, so a test can make the main connection
    // look absent; otherwise every command the feature sends lands in commands.
    OutgoingCommands* audioCommands() override { return live ? &commands : nullptr; }
    bool audioVoiceAllowed() const override { return voiceAllowed; }
    bool audioMicActive() const override { return micActive; }
    void setAudioMicActive(bool active) override { micActive = active; }
    AudioConnectParameters audioConnectParameters() const override { return parameters; }
    void addErrorMessage(const std::string& text) override { errors.push_back(text); }
    void addNotificationMessage(const std::string& text) override { notes.push_back(text); }
    void displayToast(const std::string& text, double seconds) override { toasts.push_back({text, seconds}); }
    void setMicButton(const char* image) override { buttonImage = image; }
    void setMicButtonEnabled(bool enabled) override { buttonEnabled = enabled; }
    void audioStateChanged(int state, bool usable) override {
        audioState = state;
        microphoneUsable = usable;
    }
    // No parent widget is given, so any window the feature opens from here is top-level.
    QWidget* audioTestParent() override { return nullptr; }

    // The command ids sent on the main connection so far.
    std::vector<int> sent() const {
        std::vector<int> ids;
        const Bytes& d = commands.data();
        // Each command needs a full TCommand::kSize header, and the next one starts kSize plus
        // DataSize bytes later; for example, a header followed by 4 data bytes puts the next
        // header at kSize + 4. A trailing partial header ends the loop, and so does a read that
        // fails.
        for (std::size_t at = 0; at + TCommand::kSize <= d.size();) {
            MemoryInputStream in(std::span<const std::uint8_t>(d).subspan(at));
            const auto c = VCTools::readCommand(in);
            if (!c) break;
            ids.push_back(c->CommandID);
            at += TCommand::kSize + c->DataSize;
        }
        return ids;
    }
    // Counts lines equal to the whole text, so a line that only contains the text is not counted.
    int count(const std::vector<std::string>& lines, const std::string& text) const {
        return int(std::count(lines.begin(), lines.end(), text));
    }

    bool live = true;
    bool voiceAllowed = true;
    bool micActive = false;
    AudioConnectParameters parameters;
    CommandBuffer commands{101, 1001};
    std::vector<std::string> errors, notes;
    std::vector<std::pair<std::string, double>> toasts;
    std::string buttonImage;
    bool buttonEnabled = true;
    // Holds -100 until the feature first reports a state through audioStateChanged.
    int audioState = -100;
    bool microphoneUsable = false;
};

class AudioFeatureRig : public ::testing::Test {
protected:
    void SetUp() override {
        // The server gets the test rooms through a temporary file; if it fails to start, the test
        // stops with the server's own error text.
        ASSERT_TRUE(server.start(1, {QStringLiteral("--rooms"), writeTempFile(QString::fromLatin1(kTestRooms))}))
            << server.error().toStdString();
        // Points the connection at the local server on the port it actually opened; the other
        // values are used as given.
        host.parameters = {"127.0.0.1", server.port(), "teacher", "teacher", 1001, 101, 0};
    }
    void TearDown() override {
        // The feature goes first so that whatever it still has queued can finish before the worker
        // check.
        feature.reset();
        EXPECT_TRUE(waitForWorkers(shell.workers, 10000));
    }
    AudioFeature& make() {
        feature = std::make_unique<AudioFeature>(host, shell.settings, shell.workers, devices);
        return *feature;
    }
    bool connect(AudioFeature& f) {
        f.ConnectAudio();
        // Returns false if connecting has not ended before waitUntil gives up, and callers assert
        // on that.
        return waitUntil([&] { return !f.isConnecting(); });
    }

    ServerProcess server;
    FakeShell shell;
    RecordingHost host;
    // The rig and the feature share these fakes, so a test can change how the devices behave and
    // then inspect the mic and players the feature created.
    std::shared_ptr<audio::test::FakeDevices> devices = std::make_shared<audio::test::FakeDevices>();
    std::unique_ptr<AudioFeature> feature;
};

}  // namespace veltrin::testing
