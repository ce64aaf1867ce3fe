/*
 * Test doubles for the audio device layer. The factory logs every device id it is asked for and
 * hands out a fake microphone and fake players, or nullptr when micWorks or playersWork is false.
 * The microphone passes blocks to its delegate only when speak is called, and each player keeps
 * every block it receives so tests can compare what was heard. The factory holds raw pointers to
 * what it made, valid only while the connector still owns those objects.
 */
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "audio/AudioDevice.h"

namespace veltrin::audio::test {

// A microphone that speaks when the test says so.
class FakeMic final : public AudioInput {
public:
    explicit FakeMic(AudioInputDelegate& delegate) : delegate_(delegate) {}
    int OpenDeviceWithId(int) override { return 0; }
    // The assignment yields true, so start always succeeds and marks the microphone running.
    bool start() override { return running = true; }
    void stop() override {
        running = false;
        // Stopping reports a peak of zero, so the connector's level reading drops back to 0.
        delegate_.AcmInPeakLevel(*this, 0);
    }
    void setChangeSampleBy(int step) override { step_ = step; }
    int getChangeSampleBy() const override { return step_; }
    void setAutomaticMicState(bool) override {}
    // The delegate is called synchronously on the caller's thread, so the test thread plays the
    // device thread.
    void speak(const std::vector<std::uint8_t>& block) { delegate_.AcmInCompressedData(*this, block.data(), block.size()); }

    std::atomic<bool> running{false};

private:
    AudioInputDelegate& delegate_;
    std::atomic<int> step_{79};
};

// A player that keeps every block it is given.
class FakePlayer final : public AudioOutput {
public:
    int OpenDeviceWithId(int) override { return 0; }
    bool start() override { return started = true; }
    void stop() override { started = false; }
    void addBuffer(const std::uint8_t* data, std::size_t size) override {
        // The mutex is needed because the connector's reader thread adds blocks while the test
        // thread calls blocks().
        std::lock_guard lock(mutex_);
        blocks_.emplace_back(data, data + size);
    }
    void setChangeSampleBy(int step) override { step_ = step; }
    int getChangeSampleBy() const override { return step_; }
    // Returns a copy, a snapshot that later blocks do not change.
    std::vector<std::vector<std::uint8_t>> blocks() const {
        std::lock_guard lock(mutex_);
        return blocks_;
    }

    std::atomic<bool> started{false};

private:
    mutable std::mutex mutex_;
    std::vector<std::vector<std::uint8_t>> blocks_;
    std::atomic<int> step_{79};
};

// Hands out fakes and remembers them (valid while the connector keeps them: until it disconnects).
class FakeDevices final : public AudioDeviceFactory {
public:
    std::unique_ptr<AudioInput> createMicrophone(int deviceId, bool, AudioInputDelegate& delegate) override {
        std::lock_guard lock(mutex_);
        inputIds.push_back(deviceId);
        // The id is logged before the failure check, so a device that fails still counts as an
        // attempt.
        if (!micWorks) return nullptr;
        auto mic = std::make_unique<FakeMic>(delegate);
        this->mic = mic.get();
        return mic;
    }
    std::unique_ptr<AudioOutput> createPlayer(int deviceId, AudioOutputDelegate&) override {
        std::lock_guard lock(mutex_);
        outputIds.push_back(deviceId);
        if (!playersWork) return nullptr;
        auto player = std::make_unique<FakePlayer>();
        players.push_back(player.get());
        return player;
    }
    bool isDeviceWithIdMatchesName(int deviceId, const std::string& name) override {
        // Only id 3 under the name USB Headset matches, so any other stored output id is treated
        // as belonging to a different device.
        return deviceId == 3 && name == "USB Headset";
    }
    bool soundSystemStalled() override { return stalled; }

    bool micWorks = true;
    bool playersWork = true;
    std::atomic<bool> stalled{false};
    FakeMic* mic = nullptr;
    std::vector<FakePlayer*> players;  // in creation order: the last five are the live ones
    std::vector<int> inputIds, outputIds;

private:
    // Serialises the create calls; the public fields themselves are read without it.
    std::mutex mutex_;
};

}  // namespace veltrin::audio::test
