#include "playback/PlaybackConnector.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

#include "audio/AudioDevice.h"
#include "audio/PlayerSlots.h"
#include "platform/ThreadName.h"
#include "playback/RecordingReader.h"
#include "session/FrameHandler.h"
#include "wire/CommandIds.h"
#include "wire/Log.h"

namespace veltrin::playback {

namespace {

constexpr double kStartDelayMs = 1000;
constexpr double kMaxWaitMs = 5000;
constexpr double kMsPerDay = 86400000.0;
constexpr double kPausePollMs = 1000;
constexpr double kHeaderRetryMs = 1000;
constexpr int kHeaderTries = 3;
// While data is missing: short enough that play resumes soon after the download catches up.
constexpr double kBufferingPollMs = 200;
// Progress during a jump: often enough for the slider to move, rarely enough to cost nothing.
constexpr double kSkipProgressIntervalMs = 100;
// Day counts outside 0 .. 31 Dec 9999 are not times a recorder wrote: such a block waits 0 and does
// not move the replay clock.
constexpr double kMaxDayCount = 2958465.0;

bool plausibleTime(double dayCount) {
    return std::isfinite(dayCount) && dayCount >= 0 && dayCount <= kMaxDayCount;
}

class SteadyClock final : public PlaybackClock {
public:
    double nowMs() override {
        using namespace std::chrono;
        return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
    }
    bool waitMs(double ms) override {
        std::unique_lock lock(mutex_);
        if (ms > 0 && !woken_)
            wakeUp_.wait_for(lock, std::chrono::duration<double, std::milli>(ms), [this] { return woken_; });
        return !std::exchange(woken_, false);
    }
    void wake() override {
        {
            std::lock_guard lock(mutex_);
            woken_ = true;
        }
        wakeUp_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable wakeUp_;
    bool woken_ = false;
};

// Ids whose payload the player never looks at, and those it looks at only while playing.
bool payloadWanted(std::uint16_t commandId, bool skipping, bool audioReady) {
    switch (commandId) {
    case cmd::AudioBlockIn:
        return !skipping && audioReady;
    case cmd::ForceDocDownload:
    case cmd::InetLinkOpen:
        return false;
    case cmd::Pointer:
        return !skipping;
    default:
        return true;
    }
}

}  // namespace

struct PlaybackConnector::Impl final : audio::AudioOutputDelegate {
    Impl(PlaybackDelegate& d, audio::AudioDeviceFactory* f, std::unique_ptr<PlaybackClock> c)
        : delegate(d), devices(f), clock(c ? std::move(c) : std::make_unique<SteadyClock>()) {}

    PlaybackDelegate& delegate;
    audio::AudioDeviceFactory* const devices;
    const std::unique_ptr<PlaybackClock> clock;

    // ---- shared with the controlling thread
    mutable std::mutex monitor;
    bool paused = false;    // under monitor
    int blockToMoveTo = 0;  // under monitor; 0: no jump pending
    TSessionHeader sessionHeader;  // written once by the reader, under monitor
    std::string fileName;
    std::thread readerThread;
    std::atomic<bool> readerTerminated{true};
    std::atomic<std::int64_t> expectedSize{-1};
    std::atomic<int> headerBlocksCount{0};
    std::atomic<int> currentBlockNo{0};

    // The players: filled by the reader, adjusted from the controlling thread.
    std::mutex devicesMutex;
    std::array<std::unique_ptr<audio::AudioOutput>, audio::PlayerSlots::kCount> players;
    audio::PlayerSlots slots;
    bool AudioIsReady = false;
    int volumeStep = 0;

    // ---- the reader thread's own
    std::unique_ptr<RecordingReader> reader;
    std::unique_ptr<FrameHandler> handler;
    TCommand cmdJoin;
    TRoomHeader roomHeader;
    TSessionHeader sessionHeaderScratch;
    Bytes payload;
    double lastTime = NAN;  // time stamp the next wait is measured from
    double previousTimeStamp = NAN;
    bool headerSeen = false;
    bool statusReported = false;
    PlaybackStatus lastStatus = PlaybackStatus::Playing;

    bool terminated() const { return readerTerminated.load(); }
    int blocksCount() const { return std::max(headerBlocksCount.load(), currentBlockNo.load()); }

    void AcmOutPeakLevel(audio::AudioOutput&, int peak) override { delegate.setWavPeak(peak); }

    // ---- reporting
    void report(PlaybackStatus status) {
        if (statusReported && status == lastStatus) return;
        statusReported = true;
        lastStatus = status;
        delegate.Safe_SetPlaybackStatus(status);
    }
    void reportProgress() { delegate.Safe_SetRecPlayedProgress(currentBlockNo.load(), blocksCount()); }

    // Snapshot of the download: whether it has ended is asked first, so that a download ending
    // between the two questions cannot make a part of the file look like all of it.
    bool refreshLimits() {
        const bool ended = delegate.downloadEnded();
        reader->setLimits(delegate.getRecBytesDownloaded(), expectedSize.load());
        return ended;
    }

    int takeMoveToBlock() {
        std::lock_guard lock(monitor);
        return std::exchange(blockToMoveTo, 0);
    }
    bool jumpPending() const {
        std::lock_guard lock(monitor);
        return blockToMoveTo != 0;
    }
    bool isPaused() const {
        std::lock_guard lock(monitor);
        return paused;
    }

    void readerThreadProc();
    enum class Opened { Ok, Failed, Stopped };
    Opened streamStartOver();
    void play();
    void waitWhilePaused();
    void skipBlocks(int target);
    // The next whole block (its payload in `payload` unless it is not wanted), waiting while it
    // downloads. End: nothing more can be read (the end, a failure, an impossible size).
    // Interrupted: while waiting, the player was terminated, a jump was asked or play was paused.
    enum class Next { Block, End, Interrupted };
    Next nextBlock(TCommand& header, bool skipping);
    void processCommand(const TCommand& header, bool skipping);
    void waitForTimeStamp(double timeStamp, double roundStart);
    void moveClock(double timeStamp);

    void InitAudio();
    void DestroyAudio();
};

// ---- the reader thread

void PlaybackConnector::Impl::readerThreadProc() {
    nameThisThread("PlaybackConnectorReader");
    clock->waitMs(kStartDelayMs);
    bool failed = false;
    if (!terminated()) {
        handler = delegate.createCommandHandler();
        delegate.Safe_InterfaceUpdates(false);
        switch (streamStartOver()) {
        case Opened::Failed:
            failed = true;
            break;
        case Opened::Stopped:
            break;
        case Opened::Ok:
            InitAudio();
            play();
            break;
        }
    }
    readerTerminated = true;
    reader.reset();
    handler.reset();
    DestroyAudio();
    if (!failed) report(PlaybackStatus::ReachedEnd);
    logLine("Playback Exiting readerThreadProc");
}

PlaybackConnector::Impl::Opened PlaybackConnector::Impl::streamStartOver() {
    currentBlockNo = 0;
    if (reader) {
        // Positioned reads: going back to the start needs no new descriptor (nor a new buffer).
        reader->rewind();
    } else {
        auto file = RecordingFile::open(fileName);
        if (!file) {
            report(PlaybackStatus::StreamingFailed);
            return Opened::Failed;
        }
        reader = std::make_unique<RecordingReader>(std::move(file));
    }
    int shortTries = 0;
    for (;;) {
        const bool ended = refreshLimits();
        const ReadResult r = reader->readHeaders(sessionHeaderScratch, cmdJoin, roomHeader);
        if (r == ReadResult::Ok) break;
        if (r != ReadResult::NeedMore) {
            logLine("Playback: the file is not a recording");
            report(PlaybackStatus::StreamingFailed);
            return Opened::Failed;
        }
        if (terminated()) return Opened::Stopped;
        const bool tooShort = reader->available() < RecordingReader::kMinHeaderBytes;
        if (ended || (tooShort && shortTries == kHeaderTries)) {
            logLine("Playback: the recording's headers did not arrive");
            report(PlaybackStatus::StreamingFailed);
            return Opened::Failed;
        }
        report(PlaybackStatus::Buffering);
        if (tooShort) ++shortTries;
        clock->waitMs(tooShort ? kHeaderRetryMs : kBufferingPollMs);
        if (terminated()) return Opened::Stopped;
    }
    if (!headerSeen) {
        std::lock_guard lock(monitor);
        sessionHeader = sessionHeaderScratch;
        headerSeen = true;
    }
    headerBlocksCount = std::max(sessionHeaderScratch.BlocksCount, 0);
    currentBlockNo = 1;
    lastTime = plausibleTime(cmdJoin.TimeStamp) ? cmdJoin.TimeStamp : NAN;
    previousTimeStamp = cmdJoin.TimeStamp;
    delegate.InitRoomVars(roomHeader);
    reportProgress();
    return Opened::Ok;
}

void PlaybackConnector::Impl::play() {
    while (!terminated()) {
        waitWhilePaused();
        if (terminated()) break;
        const double roundStart = clock->nowMs();
        TCommand header;
        switch (nextBlock(header, false)) {
        case Next::End:
            readerTerminated = true;
            continue;
        case Next::Interrupted:
            break;
        case Next::Block: {
            ++currentBlockNo;
            reportProgress();
            // A pointer that did not move in time is the same pointer again.
            const bool repeatedPointer =
                header.CommandID == cmd::Pointer && header.TimeStamp == previousTimeStamp;
            if (!repeatedPointer) {
                report(PlaybackStatus::Playing);
                processCommand(header, false);
            }
            previousTimeStamp = header.TimeStamp;
            waitForTimeStamp(header.TimeStamp, roundStart);
            break;
        }
        }
        // A jump asked for while the last one ran is taken before another block plays.
        while (!terminated()) {
            const int target = takeMoveToBlock();
            if (target == 0) break;
            skipBlocks(target);
        }
        if (!terminated() && reader->atEnd(refreshLimits())) readerTerminated = true;
    }
}

void PlaybackConnector::Impl::waitWhilePaused() {
    while (!terminated() && isPaused()) {
        statusReported = false;  // every round: the title says "Paused." while it lasts
        report(PlaybackStatus::Paused);
        clock->waitMs(kPausePollMs);
        if (const int target = takeMoveToBlock(); target != 0) {
            skipBlocks(target);
            statusReported = false;
        }
    }
}

PlaybackConnector::Impl::Next PlaybackConnector::Impl::nextBlock(TCommand& header, bool skipping) {
    for (;;) {
        // The download's count is asked only when the bytes already known run out.
        ReadResult r = reader->peekBlock(header);
        if (r == ReadResult::NeedMore) {
            refreshLimits();
            r = reader->peekBlock(header);
        }
        if (r == ReadResult::Ok) {
            if (!payloadWanted(header.CommandID, skipping, AudioIsReady)) {
                reader->drop();
                payload.clear();
                return Next::Block;
            }
            r = reader->take(payload);
            if (r == ReadResult::Ok) return Next::Block;
        }
        switch (r) {
        case ReadResult::TooLarge:
            logf("Playback: block %d claims %u bytes, more than the recording can hold",
                 currentBlockNo.load() + 1, header.DataSize);
            return Next::End;
        case ReadResult::Failed:
        case ReadResult::BadHeader:
            logLine("Playback: reading the recording failed");
            return Next::End;
        default:
            break;
        }
        // Not all of the block has arrived.
        if (reader->atEnd(refreshLimits())) return Next::End;
        if (terminated()) return Next::Interrupted;
        if (jumpPending() || (!skipping && isPaused())) return Next::Interrupted;
        const PlaybackStatus before = lastStatus;
        report(PlaybackStatus::Buffering);
        clock->waitMs(kBufferingPollMs);
        if (skipping) report(before);
    }
}

void PlaybackConnector::Impl::processCommand(const TCommand& header, bool skipping) {
    switch (header.CommandID) {
    case cmd::AudioBlockIn: {
        if (skipping || header.DataSize == 0) return;
        std::lock_guard lock(devicesMutex);
        if (!AudioIsReady) return;
        const int slot = slots.slotFor(header.UserID);
        if (slot < 0) return;
        if (auto& player = players[static_cast<std::size_t>(slot)])
            player->addBuffer(payload.data(), payload.size());
        return;
    }
    case cmd::ForceDocDownload:
    case cmd::InetLinkOpen:
        return;
    case cmd::Pointer:
        if (skipping) return;
        break;
    default:
        break;
    }
    if (handler) handler->HandleInput(header, payload);
}

void PlaybackConnector::Impl::waitForTimeStamp(double timeStamp, double roundStart) {
    if (!plausibleTime(timeStamp)) return;
    if (timeStamp > lastTime) {  // false while lastTime is NaN
        const double gap = (timeStamp - lastTime) * kMsPerDay;
        const double wait = std::min(gap, kMaxWaitMs) - (clock->nowMs() - roundStart);
        if (wait > 0) clock->waitMs(wait);
    }
    lastTime = timeStamp;
}

void PlaybackConnector::Impl::moveClock(double timeStamp) {
    if (plausibleTime(timeStamp)) lastTime = timeStamp;
}

// A jump replays every block up to the target as quickly as the dispatcher takes them: no waits,
// voice and pointer payloads skipped unread, the screen left alone until the end.
void PlaybackConnector::Impl::skipBlocks(int target) {
    delegate.Safe_InterfaceUpdates(true);
    report(PlaybackStatus::Skipping);
    if (target < currentBlockNo.load()) {
        if (streamStartOver() != Opened::Ok) {
            readerTerminated = true;
            delegate.Safe_InterfaceUpdates(false);
            return;
        }
        report(PlaybackStatus::Skipping);
    }
    double lastProgress = clock->nowMs();
    while (currentBlockNo.load() < target && !terminated()) {
        TCommand header;
        const Next next = nextBlock(header, true);
        if (next == Next::End) {
            readerTerminated = true;
            break;
        }
        if (next == Next::Interrupted) break;
        ++currentBlockNo;
        if (jumpPending()) break;  // the newer target is taken up by the next round
        processCommand(header, true);
        previousTimeStamp = header.TimeStamp;
        moveClock(header.TimeStamp);
        if (const double now = clock->nowMs(); now - lastProgress >= kSkipProgressIntervalMs) {
            lastProgress = now;
            reportProgress();
        }
    }
    reportProgress();
    delegate.Safe_InterfaceUpdates(false);
}

// ---- players

void PlaybackConnector::Impl::InitAudio() {
    if (!devices) return;
    const int deviceId = delegate.InitAudio();
    std::lock_guard lock(devicesMutex);
    for (std::size_t i = 0; i < players.size(); ++i) {
        auto& player = players[i];
        if (!player) {
            player = devices->createPlayer(deviceId, *this);
            if (player && volumeStep != 0) player->setChangeSampleBy(volumeStep);
        }
        slots.setPresent(static_cast<int>(i), player != nullptr);
        if (player) player->start();
    }
    AudioIsReady = true;
}

void PlaybackConnector::Impl::DestroyAudio() {
    std::lock_guard lock(devicesMutex);
    AudioIsReady = false;
    for (auto& player : players)
        if (player) player->stop();
    for (auto& player : players) player.reset();
    slots.clear();
}

// ---- the controlling thread

PlaybackConnector::PlaybackConnector(PlaybackDelegate& delegate, audio::AudioDeviceFactory* devices,
                                     std::unique_ptr<PlaybackClock> clock)
    : impl_(std::make_unique<Impl>(delegate, devices, std::move(clock))) {}

PlaybackConnector::~PlaybackConnector() {
    TerminateReader();
}

void PlaybackConnector::connectToFile(const std::string& path, std::int64_t size) {
    TerminateReader();
    // The previous file's reader has been joined: its state is this thread's to reset.
    impl_->headerSeen = false;
    impl_->statusReported = false;
    impl_->headerBlocksCount = 0;
    impl_->currentBlockNo = 0;
    {
        std::lock_guard lock(impl_->monitor);
        impl_->blockToMoveTo = 0;
    }
    impl_->fileName = path;
    impl_->expectedSize = size;
    impl_->readerTerminated = false;
    impl_->readerThread = std::thread([impl = impl_.get()] { impl->readerThreadProc(); });
}

void PlaybackConnector::setExpectedSize(std::int64_t size) {
    impl_->expectedSize = size;
}

void PlaybackConnector::TerminateReader() {
    impl_->readerTerminated = true;
    impl_->clock->wake();
    // From the reader itself (a delegate call that ends playback) the flag alone stops it.
    if (impl_->readerThread.joinable() && impl_->readerThread.get_id() != std::this_thread::get_id())
        impl_->readerThread.join();
}

void PlaybackConnector::setPaused(bool paused) {
    {
        std::lock_guard lock(impl_->monitor);
        impl_->paused = paused;
    }
    impl_->clock->wake();
}

bool PlaybackConnector::isPaused() const {
    return impl_->isPaused();
}

void PlaybackConnector::setMoveToBlock(int block) {
    // Without a block count there is no scale to jump on.
    if (impl_->headerBlocksCount.load() <= 0) return;
    const int target = std::clamp(block, 1, impl_->blocksCount());
    {
        std::lock_guard lock(impl_->monitor);
        impl_->blockToMoveTo = target;
    }
    impl_->clock->wake();
}

int PlaybackConnector::getMoveToBlock() const {
    std::lock_guard lock(impl_->monitor);
    return impl_->blockToMoveTo;
}

int PlaybackConnector::getNumberOfBlocks() const {
    return impl_->blocksCount();
}

int PlaybackConnector::getCurrentBlock() const {
    return impl_->currentBlockNo.load();
}

void PlaybackConnector::setWavVolumeCangeBy(int step) {
    std::lock_guard lock(impl_->devicesMutex);
    impl_->volumeStep = step;
    for (auto& player : impl_->players)
        if (player) player->setChangeSampleBy(step);
}

void PlaybackConnector::setAudioDevice(int deviceId) {
    std::lock_guard lock(impl_->devicesMutex);
    for (auto& player : impl_->players)
        if (player) player->OpenDeviceWithId(deviceId);
}

const TSessionHeader& PlaybackConnector::sessionHeader() const {
    std::lock_guard lock(impl_->monitor);
    return impl_->sessionHeader;
}

}  // namespace veltrin::playback
