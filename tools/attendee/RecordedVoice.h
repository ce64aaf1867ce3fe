#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/AudioDevice.h"

namespace veltrin::attendee {

// A microphone that says a recorded line: started, it hands the line's voice blocks to the audio
// channel one every 200 ms, as a capture device delivers its buffers, then calls `spoken` (on its
// own thread) and falls silent until it is started again.
class RecordedMicrophone final : public audio::AudioInput {
public:
    RecordedMicrophone(std::vector<std::uint8_t> blocks, audio::AudioInputDelegate& delegate,
                       std::function<void()> spoken);
    ~RecordedMicrophone() override;

    int OpenDeviceWithId(int) override { return 0; }
    bool start() override;
    void stop() override;
    void setChangeSampleBy(int) override {}
    int getChangeSampleBy() const override { return 0; }
    void setAutomaticMicState(bool) override {}

private:
    void speak();

    const std::vector<std::uint8_t> blocks_;
    audio::AudioInputDelegate& delegate_;
    std::function<void()> spoken_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

// A speaker that hears nothing: the attendee has no use for the room's voices.
class SilentSpeaker final : public audio::AudioOutput {
public:
    int OpenDeviceWithId(int) override { return 0; }
    bool start() override { return true; }
    void stop() override {}
    void addBuffer(const std::uint8_t*, std::size_t) override {}
    void setChangeSampleBy(int) override {}
    int getChangeSampleBy() const override { return 0; }
};

// The attendee's devices: its recorded line as the microphone and silent speakers.
class RecordedVoiceDevices final : public audio::AudioDeviceFactory {
public:
    RecordedVoiceDevices(std::vector<std::uint8_t> blocks, std::function<void()> spoken)
        : blocks_(std::move(blocks)), spoken_(std::move(spoken)) {}

    std::unique_ptr<audio::AudioInput> createMicrophone(int, bool,
                                                        audio::AudioInputDelegate& delegate) override {
        return std::make_unique<RecordedMicrophone>(blocks_, delegate, spoken_);
    }
    std::unique_ptr<audio::AudioOutput> createPlayer(int, audio::AudioOutputDelegate&) override {
        return std::make_unique<SilentSpeaker>();
    }
    bool isDeviceWithIdMatchesName(int, const std::string&) override { return true; }

private:
    std::vector<std::uint8_t> blocks_;
    std::function<void()> spoken_;
};

}  // namespace veltrin::attendee
