#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "audio/AudioDevice.h"
#include "audio/AudioFormat.h"
#include "audio/PortAudioSystem.h"
#include "audio/VoicePlayback.h"

typedef void PaStream;  // NOLINT: PortAudio's own declaration

namespace veltrin::audio {

// A speaker: VoicePlayback fed by addBuffer, drained by a PortAudio output stream of its own
// (mono, 16-bit, 16000 Hz) that plays silence when nothing is queued.
class TACMOut final : public AudioOutput {
public:
    // The callback runs for every 10 ms the device frees (half a Speex frame), so a decoded block
    // starts into the device within that instead of waiting for the next whole-block buffer.
    static constexpr unsigned long kPlaybackFramesPerCallback = kSamplesPerFrame / 2;
    // What the device holds ahead of the listener: every frame of it is delay, and too few let a
    // late callback run the device dry. 80 ms: 120 ms less delay than a whole block's buffer, and
    // still room for a callback that comes a few periods late.
    static constexpr int kPlaybackDeviceFrames = 1280;
    // What may stay queued when the next block arrives, apart from speech (40 ms): a block
    // normally finds less than one callback's worth left, so more means an earlier block came late.
    static constexpr std::size_t kPlaybackBacklogBytes = 2 * kSamplesPerFrame * sizeof(std::int16_t);

    // Nothing when PortAudio or the device fails (logged). The stream is open and stopped.
    static std::unique_ptr<TACMOut> create(int deviceId, AudioOutputDelegate& delegate);
    ~TACMOut() override;

    int OpenDeviceWithId(int deviceId) override;
    bool start() override;
    void stop() override;
    void addBuffer(const std::uint8_t* data, std::size_t size) override { playback_.addBuffer(data, size); }
    void setChangeSampleBy(int step) override { playback_.setChangeSampleBy(step); }
    int getChangeSampleBy() const override { return playback_.getChangeSampleBy(); }
    void followLiveVoice() override { playback_.setMaxBacklogBytes(kPlaybackBacklogBytes); }
    bool stopped() const { return stopped_.load(); }

private:
    explicit TACMOut(AudioOutputDelegate& delegate);
    void closeStream();
    int openStream(int deviceId);  // under streamMutex_

    PortAudioSession session_;
    AudioOutputDelegate& delegate_;
    VoicePlayback playback_;
    std::mutex streamMutex_;
    PaStream* stream_ = nullptr;
    int deviceId_ = -1;
    std::atomic<bool> stopped_{true};
};

}  // namespace veltrin::audio
