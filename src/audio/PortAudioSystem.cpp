#include "audio/PortAudioSystem.h"

#include <portaudio.h>

#include <chrono>
#include <mutex>

#include "audio/AudioFormat.h"
#include "audio/InitialisationWatchdog.h"
#include "audio/JackClientGate.h"
#include "audio/MonoStream.h"
#include "audio/SoundLibraryMessages.h"
#include "wire/Log.h"

namespace veltrin::audio {

namespace {
// PortAudio counts its initialisations without a lock, and the first one enumerates the devices:
// connectors and tests initialise from several threads at once.
std::mutex& initialisationMutex() {
    static std::mutex mutex;
    return mutex;
}

// Guarded by initialisationMutex().
int liveSessions = 0;

// The first initialisation asks every host system for its devices, and one of them can block for
// a long while or for good: the JACK client library waits on a shared lock that a killed process
// left behind. That must cost the user the sound, not the whole classroom, so the first
// initialisation runs under a watchdog that gives up waiting after this long. Sound is then off
// until the blocked call returns; the next session after that tries again.
constexpr auto kInitialisationTimeout = std::chrono::seconds(10);

InitialisationWatchdog& watchdog() {
    static InitialisationWatchdog w([] { return int(Pa_Initialize()); }, paTimedOut);
    return w;
}

// Logged once for each time the sound system stalls, not for every device that finds it so.
bool stallLogged = false;  // guarded by initialisationMutex()
}  // namespace

PortAudioSession::PortAudioSession() {
    // Before PortAudio's first start, whose device probing is what prints.
    routeSoundLibraryMessagesToLog();
    static const bool jackChecked = [] {
        if (!jackServerListening()) logDebug("No JACK server is running: its devices are not listed");
        return true;
    }();
    (void)jackChecked;
    std::lock_guard lock(initialisationMutex());
    // Later initialisations only count up, so only the first one needs the watchdog.
    error_ = liveSessions == 0 ? watchdog().start(kInitialisationTimeout) : Pa_Initialize();
    if (error_ == paTimedOut && watchdog().stalled()) {
        if (!stallLogged) logLine("PortAudio initialisation did not finish; sound is off until it does");
        stallLogged = true;
        return;
    }
    stallLogged = false;
    if (error_ == paNoError) {
        ++liveSessions;
        // Once up, PortAudio stays up until the process ends. Every terminate and fresh start unloads
        // and reloads the sound system's plugins, and one of them pulls in a runtime library whose
        // start-up code aborts the process when it runs a second time.
        static const bool heldForTheProcess = Pa_Initialize() == paNoError;
        (void)heldForTheProcess;
    } else {
        logPortAudioError(error_);
    }
}

PortAudioSession::~PortAudioSession() {
    std::lock_guard lock(initialisationMutex());
    if (error_ == paNoError) {
        Pa_Terminate();
        --liveSessions;
    }
}

bool soundSystemStalled() { return watchdog().stalled(); }

void logPortAudioError(int error) {
    logf("PortAudio error: %s", Pa_GetErrorText(error));
}

int EnumAudioDevices(std::vector<AudioDeviceEntry>& entries, bool input, bool output, bool addDefaultEntry) {
    entries.clear();
    PortAudioSession session;
    if (!session.ok()) return session.error();
    const int count = Pa_GetDeviceCount();
    if (count < 0) return count;
    if (addDefaultEntry) entries.push_back({-1, kDefaultDeviceTitle});
    for (int i = 0; i < count; ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (!info) continue;
        const std::string name = info->name ? info->name : "";
        if (input && info->maxInputChannels > 0) entries.push_back({i, name});
        if (output && info->maxOutputChannels > 0) entries.push_back({i, name});
    }
    return count;
}

bool isDeviceWithIdMatchesName(int deviceId, const std::string& name) {
    PortAudioSession session;
    if (!session.ok() || deviceId < 0 || deviceId >= Pa_GetDeviceCount()) return false;
    const PaDeviceInfo* info = Pa_GetDeviceInfo(deviceId);
    return info && info->name && name == info->name;
}

void closeMonoStream(PaStream*& stream) {
    if (!stream) return;
    std::lock_guard lock(initialisationMutex());
    Pa_CloseStream(stream);
    stream = nullptr;
}

PaError openMonoStream(PaStream** out, int deviceId, bool input, PaStreamCallback* onBuffer, void* userData,
                       MonoStreamBuffering buffering) {
    // Opening and closing a device reads the sound system's shared configuration, which is not safe
    // against another thread enumerating or opening devices at the same time (heap corruption in
    // two classrooms of one process): they take the initialisation lock too.
    std::lock_guard lock(initialisationMutex());
    if (deviceId < 0 && buffering.deviceFrames == 0)
        return Pa_OpenDefaultStream(out, input ? 1 : 0, input ? 0 : 1, paInt16, kSampleRate,
                                    buffering.framesPerCallback, onBuffer, userData);
    // A device buffer of a chosen length needs the device's parameters, the default one's too.
    if (deviceId < 0) deviceId = input ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
    const PaDeviceInfo* info = deviceId >= 0 && deviceId < Pa_GetDeviceCount() ? Pa_GetDeviceInfo(deviceId) : nullptr;
    if (!info) return paInvalidDevice;
    PaStreamParameters parameters{};
    parameters.device = deviceId;
    parameters.channelCount = 1;
    parameters.sampleFormat = paInt16;
    // Without a chosen length, the input latency on both sides, so that microphone and speakers
    // buffer alike.
    parameters.suggestedLatency = buffering.deviceFrames > 0 ? double(buffering.deviceFrames) / kSampleRate
                                                             : info->defaultLowInputLatency;
    parameters.hostApiSpecificStreamInfo = nullptr;
    const PaError error = Pa_OpenStream(out, input ? &parameters : nullptr, input ? nullptr : &parameters, kSampleRate,
                                        buffering.framesPerCallback, paNoFlag, onBuffer, userData);
    if (error == paNoError)
        if (const PaStreamInfo* stream = Pa_GetStreamInfo(*out))
            logf("Sound stream on device %d: %s latency %.0f ms, %lu frames per callback", deviceId,
                 input ? "input" : "output", 1000 * (input ? stream->inputLatency : stream->outputLatency),
                 buffering.framesPerCallback);
    return error;
}

}  // namespace veltrin::audio
