/*
 * Runs the audio channel's own connection. InitAudio ends any connection still up and joins its
 * threads, connects and logs on, then starts a reader and a writer thread and opens the microphone
 * and players. The reader hands each relayed voice block to the player slot of its speaker. The
 * microphone callback appends framed blocks to dataBuffer_ and wakes the writer, which swaps the
 * buffer out, writes it and queues a keep-alive when due. Stop flags, the report flag and the
 * stream pointer live under monitor_, queued bytes under outputMutex_, and devices and slots under
 * devicesMutex_; threads are joined only by the next InitAudio or the destructor.
 */
#include "audio/AudioConnector.h"

#include <pthread.h>

#include "wire/CommandIds.h"
#include "wire/Handshake.h"
#include "wire/Log.h"
#include "wire/VCTools.h"

namespace veltrin::audio {

namespace {

// Worked example: "AudioConnectorReader" has 20 characters and is set as "AudioConnectorR"; a
// longer name passed unshortened would make the call fail rather than be cut.
void nameThread(const char* name) {
    // The platform keeps 15 characters of a thread's name.
    const std::string shortName = std::string(name).substr(0, 15);
    ::pthread_setname_np(::pthread_self(), shortName.c_str());
}

}  // namespace

// voiceCommand_ is built once with the own user and room ids; AcmInCompressedData changes only its
// DataSize for each block.
AudioConnector::AudioConnector(AudioConnectorObserver& mainView, AudioDeviceFactory& devices, int codecId,
                               int numPlayers, std::string host, int port, std::string username,
                               std::string password, int roomId, int userId)
    : mainView_(mainView),
      devices_(devices),
      codecId_(codecId),
      numPlayers_(numPlayers),
      host_(std::move(host)),
      port_(port),
      username_(std::move(username)),
      password_(std::move(password)),
      rid_(roomId),
      uid_(userId),
      voiceCommand_(cmd::AudioBlockOut, static_cast<std::uint32_t>(userId), roomId) {}

AudioConnector::~AudioConnector() {
    // Joining first would wait for as long as the reader stays blocked in a receive, since only
    // the flags plus the socket shutdown end both loops.
    DisconnectAudio();
    joinThreads();
}

// ---- set-up

int AudioConnector::InitAudio(const AudioChannelSettings& settings) {
    // A connection that is still up (it came up without devices, say) is replaced. Its threads end
    // without reporting: the report of this attempt supersedes theirs, and a "connection lost"
    // would be false. They must be gone before their stream pair is replaced.
    {
        std::lock_guard lock(monitor_);
        if (!audioReaderTerminated_ || !audioWriterTerminated_) {
            reportThreadEnds_ = false;
            audioReaderTerminated_ = true;
            audioWriterTerminated_ = true;
            writerWake_.notify_all();
            if (streams_) streams_->shutdown();
        }
    }
    joinThreads();
    // A failure returns before any thread or device starts, and the observer hears nothing; the
    // caller sees only the return value.
    if (const int result = connectAndLogOn(settings); result != 0) return result;
    startThreads();

    int inputId = -1;
    int outputId = -1;
    startDevices(settings, inputId, outputId);
    const bool in = acmInStatus_.load();
    const bool out = acmOutStatus_.load();
    // Example: the microphone opens but a player fails, so in is true and out false, giving 0
    // reported with playback false; neither working gives 35.
    const int result = in || out ? kAudioConnected : kAudioNoDevice;
    logf("Init Audio: Result %d, AcmIn Device %d, Status %d | AcmOut Device %d, Status %d", result, inputId,
         in ? 1 : 0, outputId, out ? 1 : 0);
    mainView_.Safe_NotifyAudioStatusChange(result, out, in);
    return result;
}

// The new pair stays local and is published into streams_ only after log-on succeeds; every
// failure path closes it itself, so streams_ keeps the previous pair.
int AudioConnector::connectAndLogOn(const AudioChannelSettings& settings) {
    auto streams = std::make_unique<TcpStreamPair>(host_, port_);
    streams->setProxy(settings.proxy);
    int result = streams->open(kConnectTimeoutMs) ? 0 : kAudioConnectFailed;
    if (result == 0) streams->setNoDelay();
    logf("Audio Connect Result: %d", result);
    if (result != 0) {
        streams->close();
        return result;
    }
    streams->setReceiveTimeout(kLogOnTimeoutMs);
    InputStream& is = streams->input();
    OutputStream& os = streams->output();

    // The main channel has already dealt with an outdated client; here any refusal just fails.
    result = openChannel(ChannelSelector::Audio, is, os, {});
    if (result != 0) {
        logf("Audio Check Version %d", result);
        streams->close();
        return result;
    }

    TSimpleLogin login;
    login.UID = uid_;
    login.Username = username_;
    login.Password = password_;
    Bytes request;
    login.writeToMD(request);
    // The cast keeps the low 16 bits of rid_, which travel as one word after the login record.
    VCTools::writeWordMD(request, static_cast<std::uint16_t>(rid_));
    // Starting from the exchange-failure code makes a failed write, a missing answer or a short
    // skip all end the same way; only a full exchange takes the server's Result.
    result = kResultExchangeFailed;
    if (VCTools::writeToStream(os, request.data(), request.size())) {
        if (const auto answer = VCTools::readCommand(is)) {
            result = answer->Result;
            // The answer carries nothing the client uses.
            if (is.skip(answer->DataSize) != answer->DataSize) result = kResultExchangeFailed;
        }
    }
    if (result != 0) {
        logf("Audio Auth %d", result);
        streams->close();
        return result;
    }
    // Cleared once log-on is done, so the reader's receives are not bound by the log-on limit.
    streams->setReceiveTimeout(0);

    {
        std::lock_guard lock(monitor_);
        // Published under monitor_ because terminateBoth and DisconnectAudio use streams_ under
        // that lock from other threads.
        streams_ = std::move(streams);
    }
    {
        // Blocks queued for a connection that ended are stale.
        std::lock_guard lock(outputMutex_);
        dataBuffer_.clear();
    }
    return 0;
}

void AudioConnector::startThreads() {
    {
        std::lock_guard lock(monitor_);
        // Each loop exits at once while its flag is set, so the flags are cleared before the
        // threads exist; reportThreadEnds_ is restored after InitAudio may have cleared it for the
        // old pair.
        audioReaderTerminated_ = false;
        audioWriterTerminated_ = false;
        reportThreadEnds_ = true;
    }
    audioReaderThread_ = std::thread([this] { readerThreadProc(); });
    audioWriterThread_ = std::thread([this] { writerThreadProc(); });
}

void AudioConnector::startDevices(const AudioChannelSettings& settings, int& inputId, int& outputId) {
    inputId = settings.inputDeviceId;
    // Example: stored id 3 whose name no longer matches falls back to -1 and the observer is told;
    // a stored -1 with an empty name is not reported.
    if (!devices_.isDeviceWithIdMatchesName(inputId, settings.inputDeviceName)) {
        if (inputId != -1 || !settings.inputDeviceName.empty()) mainView_.storedAudioDeviceReset(true);
        inputId = -1;
    }
    outputId = settings.outputDeviceId;
    if (!devices_.isDeviceWithIdMatchesName(outputId, settings.outputDeviceName)) {
        if (outputId != -1 || !settings.outputDeviceName.empty()) mainView_.storedAudioDeviceReset(false);
        outputId = -1;
    }

    std::lock_guard lock(devicesMutex_);
    // An existing microphone or player is kept rather than recreated; only DisconnectAudio drops
    // them.
    if (!acmIn_) acmIn_ = devices_.createMicrophone(inputId, settings.autoMicSettings, *this);
    acmInStatus_.store(acmIn_ != nullptr);

    // Once a player fails to be created or to start, later players are still created and marked
    // present but not started, and output is reported unusable.
    bool outOk = true;
    for (int i = 0; i < kPlayerCount; ++i) {
        auto& player = players_[static_cast<std::size_t>(i)];
        if (!player) {
            player = devices_.createPlayer(outputId, *this);
            if (player) player->followLiveVoice();
            else outOk = false;
        }
        slots_.setPresent(i, player != nullptr);
        if (outOk) outOk = player->start();
    }
    acmOutStatus_.store(outOk);
}

void AudioConnector::DisconnectAudio() {
    {
        // Statuses go false before the devices stop, so HandleInput returns early; devices go
        // first, then the flags and socket shutdown end both threads, which are not joined here.
        std::lock_guard lock(devicesMutex_);
        acmInStatus_.store(false);
        acmOutStatus_.store(false);
        if (acmIn_) acmIn_->stop();
        acmIn_.reset();
        for (auto& player : players_)
            if (player) player->stop();
        for (auto& player : players_) player.reset();
        slots_.clear();
    }
    std::lock_guard lock(monitor_);
    audioReaderTerminated_ = true;
    audioWriterTerminated_ = true;
    writerWake_.notify_all();
    if (streams_) {
        logLine("Shutting down audio sockets");
        streams_->shutdown();
    }
}

void AudioConnector::joinThreads() {
    // The joinable checks let this run when no thread was started or both were already joined.
    if (audioReaderThread_.joinable()) audioReaderThread_.join();
    if (audioWriterThread_.joinable()) audioWriterThread_.join();
}

// ---- stop flags

void AudioConnector::terminateBoth() {
    std::lock_guard lock(monitor_);
    audioReaderTerminated_ = true;
    audioWriterTerminated_ = true;
    writerWake_.notify_all();
    // The reader may be blocked in a receive; ending the socket is what wakes it.
    if (streams_) streams_->shutdown();
}

bool AudioConnector::readerTerminated() const {
    // The flags are plain bools written by other threads, so each read takes the monitor.
    std::lock_guard lock(monitor_);
    return audioReaderTerminated_;
}

bool AudioConnector::shouldReportEnd() const {
    std::lock_guard lock(monitor_);
    return reportThreadEnds_;
}

bool AudioConnector::writerTerminated() const {
    std::lock_guard lock(monitor_);
    return audioWriterTerminated_;
}

// ---- threads

void AudioConnector::readerThreadProc() {
    nameThread("AudioConnectorReader");
    logLine("Entering audioReaderThreadProc");
    // streams_ is read once without the lock; it is replaced only after joinThreads, so the pair
    // stays fixed for this thread's life.
    InputStream& is = streams_->input();
    Bytes payload(kMaxVoicePayload);
    while (!readerTerminated()) {
        if (const auto header = VCTools::readCommand(is)) {
            const std::uint32_t size = header->DataSize;
            // Example: a 320-byte AudioBlockIn is read and passed on; a 10,000-byte one is
            // skipped; a frame above 64 MiB marks the stream unusable, which the readable check
            // below turns into terminateBoth.
            if (header->CommandID == cmd::AudioBlockIn && size <= kMaxVoicePayload) {
                // A short read drops the block; the stream check below then decides whether the
                // channel ends.
                if (is.readFully(payload.data(), size) == size) HandleInput(*header, {payload.data(), size});
            } else if (size > kMaxFramePayload) {
                // No frame of this channel comes near it: the stream is out of step or hostile, and
                // skipping gigabytes would leave the channel silent for the rest of the session.
                logf("Audio frame %u refused: %u payload bytes", static_cast<unsigned>(header->CommandID),
                     static_cast<unsigned>(size));
                is.markUnusable();
            } else {
                is.skip(size);
            }
        }
        if (!is.readable()) {
            logf("Audio ReaderStream status: %lu", static_cast<unsigned long>(is.status()));
            terminateBoth();
        }
    }
    {
        std::lock_guard lock(devicesMutex_);
        // Stopping the microphone here stops blocks from being queued for a writer that is also
        // ending.
        if (acmIn_) acmIn_->stop();
    }
    is.close();
    logLine("Exiting audioReaderThreadProc");
    // Read after the loop, so InitAudio clearing the flag before its shutdown suppresses this
    // report.
    if (shouldReportEnd()) mainView_.Safe_NotifyAudioStatusChange(kAudioReaderEnded, false, false);
}

void AudioConnector::writerThreadProc() {
    nameThread("AudioConnectorWriter");
    logLine("Entering audioWriterThreadProc");
    OutputStream& os = streams_->output();
    Bytes pending;
    auto nextKeepAlive = std::chrono::steady_clock::now() + keepAliveInterval_;
    while (!writerTerminated()) {
        {
            // Swapping keeps both buffers' capacity, so the microphone's callback rarely allocates.
            std::lock_guard lock(outputMutex_);
            std::swap(pending, dataBuffer_);
        }
        // pending is cleared whether or not it was written, so bytes from a failed write are never
        // sent again.
        if (!pending.empty() && os.writable()) os.writeAll(pending.data(), pending.size());
        pending.clear();
        if (!os.writable()) terminateBoth();

        // A voice block waiting for a timer tick would add up to a whole period to the delay the
        // listener hears, so the microphone wakes the writer as soon as it queues one.
        std::unique_lock lock(monitor_);
        writerWake_.wait_for(lock, kWriterPeriod, [this] { return audioWriterTerminated_ || outputQueued_; });
        outputQueued_ = false;
        lock.unlock();
        if (std::chrono::steady_clock::now() >= nextKeepAlive) {
            // The keep-alive is only queued; the next pass of the loop writes it, and one queued
            // just before termination stays behind until connectAndLogOn clears the buffer.
            send_KeepAlive();
            nextKeepAlive = std::chrono::steady_clock::now() + keepAliveInterval_;
        }
    }
    // Ending output with the writer mirrors the reader stopping the microphone.
    stopPlayers();
    os.close();
    logLine("Exiting audioWriterThreadProc");
    if (shouldReportEnd()) mainView_.Safe_NotifyAudioStatusChange(kAudioWriterEnded, false, false);
}

// ---- frames

void AudioConnector::HandleInput(const TCommand& header, std::span<const std::uint8_t> payload) {
    // Frames of another id, empty frames, unusable output and speakers without a slot (slotFor
    // below zero) are all dropped.
    if (header.CommandID != cmd::AudioBlockIn || header.DataSize == 0 || payload.empty()) return;
    // Held across addBuffer so DisconnectAudio cannot reset the player mid-call.
    std::lock_guard lock(devicesMutex_);
    if (!acmOutStatus_.load()) return;
    const int slot = slots_.slotFor(header.UserID);
    if (slot < 0) return;
    if (auto& player = players_[static_cast<std::size_t>(slot)]) player->addBuffer(payload.data(), payload.size());
}

void AudioConnector::send_KeepAlive() {
    // Appended to the writer's queue like a voice block, so it goes out in order with any voice
    // already queued.
    const TCommand keepAlive(cmd::AudioKeepAlive, static_cast<std::uint32_t>(uid_), rid_);
    std::lock_guard lock(outputMutex_);
    VCTools::writeCommandMD(dataBuffer_, keepAlive);
}

void AudioConnector::AcmInCompressedData(AudioInput&, const std::uint8_t* data, std::size_t size) {
    {
        std::lock_guard lock(outputMutex_);
        // Newest sound is dropped once the writer is far behind; what is queued still goes out in order.
        if (dataBuffer_.size() + TCommand::kSize + size > kMaxPendingOutput) return;
        // voiceCommand_ is changed only here, under outputMutex_, so concurrent callbacks cannot
        // mix sizes.
        voiceCommand_.DataSize = static_cast<std::uint32_t>(size);
        VCTools::writeCommandMD(dataBuffer_, voiceCommand_);
        dataBuffer_.insert(dataBuffer_.end(), data, data + size);
    }
    wakeWriter();
}

void AudioConnector::wakeWriter() {
    // Runs on the device callback: the monitor is held elsewhere only to read or set a flag or to
    // shut the socket down, never across a write, so this waits for no network.
    {
        std::lock_guard lock(monitor_);
        outputQueued_ = true;
    }
    writerWake_.notify_one();
}

// Relaxed order is enough: only the latest value is read and nothing else depends on it.
void AudioConnector::AcmInPeakLevel(AudioInput&, int peak) { micPeak_.store(peak, std::memory_order_relaxed); }

// Every player reports here, so the last peak reported by any player is what the observer holds.
void AudioConnector::AcmOutPeakLevel(AudioOutput&, int peak) { mainView_.setWavPeak(peak); }

// ---- devices

void AudioConnector::startMic() {
    std::lock_guard lock(devicesMutex_);
    if (acmIn_) acmIn_->start();
}

void AudioConnector::stopMic() {
    std::lock_guard lock(devicesMutex_);
    if (acmIn_) acmIn_->stop();
}

void AudioConnector::setMicVolumeCangeBy(int step) {
    std::lock_guard lock(devicesMutex_);
    if (acmIn_) acmIn_->setChangeSampleBy(step);
}

void AudioConnector::setWavVolumeCangeBy(int step) {
    std::lock_guard lock(devicesMutex_);
    for (auto& player : players_)
        if (player) player->setChangeSampleBy(step);
}

bool AudioConnector::OpenInputDeviceWithId(int deviceId) {
    std::lock_guard lock(devicesMutex_);
    // True only when a microphone exists and its open answers 0.
    return acmIn_ && acmIn_->OpenDeviceWithId(deviceId) == 0;
}

bool AudioConnector::OpenOutputDeviceWithId(int deviceId) {
    std::lock_guard lock(devicesMutex_);
    // Stops at the first missing or failing player, so earlier players are already on the new
    // device while later ones stay on the old.
    for (auto& player : players_)
        if (!player || player->OpenDeviceWithId(deviceId) != 0) return false;
    return true;
}

void AudioConnector::setAutomaticMicState(bool on) {
    std::lock_guard lock(devicesMutex_);
    if (acmIn_) acmIn_->setAutomaticMicState(on);
}

void AudioConnector::startPlayers() {
    std::lock_guard lock(devicesMutex_);
    for (auto& player : players_)
        if (player) player->start();
}

void AudioConnector::stopPlayers() {
    std::lock_guard lock(devicesMutex_);
    for (auto& player : players_)
        if (player) player->stop();
}

std::uint32_t AudioConnector::playerUid(int slot) const {
    std::lock_guard lock(devicesMutex_);
    // slots_ changes in startDevices and DisconnectAudio under devicesMutex_, so lookups take it
    // too.
    return slots_.uidOf(slot);
}

std::size_t AudioConnector::pendingOutputSize() const {
    std::lock_guard lock(outputMutex_);
    return dataBuffer_.size();
}

}  // namespace veltrin::audio
