/*
 * Captures microphone sound through a PortAudio input stream and hands each buffer to processor_,
 * whose two sinks pass compressed data and peak levels to the delegate with this object as the
 * source. create opens the device and sets gain and noise suppression; start, stop and running
 * then act on the stream under streamMutex_. A device switch goes through switchMonoStreamDevice,
 * which is given openStream. openStream closes the old stream and reopens on the new device,
 * restarting only if the old stream was running. The buffer callback runs on PortAudio's thread,
 * outside the mutex.
 */
#include "audio/TACMIn.h"

#include <portaudio.h>

#include "audio/AudioFormat.h"
#include "audio/MonoStream.h"
#include "wire/Log.h"

namespace veltrin::audio {

std::unique_ptr<TACMIn> TACMIn::create(int deviceId, bool automaticGain, AudioInputDelegate& delegate) {
    std::unique_ptr<TACMIn> mic(new TACMIn(delegate));
    mic->deviceId_ = deviceId;  // nothing to fall back to yet
    // Without a working PortAudio session no device is opened and the caller gets nothing.
    if (!mic->session_.ok()) return nullptr;
    if (const int error = mic->OpenDeviceWithId(deviceId); error != paNoError) {
        logPortAudioError(error);
        return nullptr;
    }
    mic->setAutomaticMicState(automaticGain);
    // Noise suppression is always on for a new microphone; only gain follows the caller's flag.
    mic->processor_.setDenoise(true);
    return mic;
}

TACMIn::TACMIn(AudioInputDelegate& delegate)
    : delegate_(delegate),
      processor_([this](const std::uint8_t* data, std::size_t size) { delegate_.AcmInCompressedData(*this, data, size); },
                 [this](int peak) { delegate_.AcmInPeakLevel(*this, peak); }) {}

TACMIn::~TACMIn() {
    // Closing under the mutex keeps a concurrent device switch or start from touching the stream
    // halfway through.
    std::lock_guard lock(streamMutex_);
    closeStream();
}

void TACMIn::closeStream() { closeMonoStream(stream_); }

int TACMIn::OpenDeviceWithId(int deviceId) {
    std::lock_guard lock(streamMutex_);
    return switchMonoStreamDevice(stream_, deviceId_, deviceId, [this](int id) { return openStream(id); });
}

int TACMIn::openStream(int deviceId) {
    // Whether the old stream was running is read before it is closed, so a stopped microphone
    // stays stopped after a device switch.
    const bool restart = stream_ && Pa_IsStreamActive(stream_) == 1;
    if (restart) Pa_StopStream(stream_);
    closeStream();
    // The reset happens while no stream exists, so the buffer callback cannot run during it.
    processor_.reset();

    // Runs on PortAudio's thread; the processor neither allocates nor blocks for long.
    PaStreamCallback* onBuffer = [](const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                                    PaStreamCallbackFlags, void* self) -> int {
        // Callbacks without input are skipped; paContinue keeps the stream running either way.
        if (input) static_cast<TACMIn*>(self)->processor_.process(static_cast<const std::int16_t*>(input), frames);
        return paContinue;
    };
    // One callback per block, so the processor always gets a whole block at once.
    PaError error = openMonoStream(&stream_, deviceId, true, onBuffer, this,
                                   {.framesPerCallback = kSamplesPerBlock, .deviceFrames = 0});
    if (error != paNoError) {
        // With stream_ cleared, start answers false and running answers false until a later open
        // succeeds.
        stream_ = nullptr;
        return error;
    }
    if (restart) return Pa_StartStream(stream_);
    return paNoError;
}

bool TACMIn::start() {
    std::lock_guard lock(streamMutex_);
    if (!stream_) return false;
    if (Pa_IsStreamActive(stream_) == 1) return true;
    if (const PaError error = Pa_StartStream(stream_); error != paNoError) {
        logPortAudioError(error);
        return false;
    }
    return true;
}

bool TACMIn::running() {
    std::lock_guard lock(streamMutex_);
    return stream_ && Pa_IsStreamActive(stream_) == 1;
}

void TACMIn::stop() {
    {
        std::lock_guard lock(streamMutex_);
        // Pa_IsStreamStopped answers 0 only for a running stream; 1 and negative error codes skip
        // the stop.
        if (stream_ && Pa_IsStreamStopped(stream_) == 0) {
            if (const PaError error = Pa_StopStream(stream_); error != paNoError) logPortAudioError(error);
        }
    }
    // The reset and the zero peak happen outside the lock, so the level display drops to silence
    // even if no stream existed.
    processor_.reset();
    delegate_.AcmInPeakLevel(*this, 0);
}

}  // namespace veltrin::audio
