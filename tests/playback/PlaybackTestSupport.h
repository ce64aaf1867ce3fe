/*
 * Fakes surround the playback connector. FakeClock stands in for time, and FakeDelegate records
 * each callback and dispatched command and lets a test wait for the final status. The delegate's
 * handler, RecordingHandler, routes every command back into that delegate. FakeAudioFactory hands
 * out FakePlayers that log into PlayerLogs it keeps, and TempRecording gives each test its own
 * file. The player calls in from its reader thread while the test thread reads, so recorded state
 * is guarded by a mutex and handed out as copies.
 */
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

#include "audio/AudioDevice.h"
#include "playback/PlaybackConnector.h"
#include "session/FrameHandler.h"
#include "wire/CommandIds.h"
#include "wire/TCommand.h"

namespace veltrin::playback::test {

// Time that passes only when the player waits (or a test says so), so recordings of minutes play
// in microseconds and every wait is on record.
class FakeClock final : public PlaybackClock {
public:
    // Called on the reader thread at the start of every wait, before the time moves on.
    std::function<void(double ms)> onWait;

    double nowMs() override {
        std::lock_guard lock(mutex_);
        return now_;
    }
    // onWait runs before the lock is taken, so the callback may call wake or advance, which lock
    // the same non-recursive mutex. A pending wake cancels one wait: it returns false and time
    // stays. Otherwise time jumps by the wait, for example from 1e6 to 1e6+40 for waitMs(40).
    // Every wait is recorded, woken or not, and zero or negative waits leave time unchanged.
    bool waitMs(double ms) override {
        if (onWait) onWait(ms);
        std::lock_guard lock(mutex_);
        waits_.push_back(ms);
        if (woken_) {
            woken_ = false;
            return false;
        }
        if (ms > 0) now_ += ms;
        return true;
    }
    // The flag is consumed by the next waitMs, so several wakes before a wait cancel only that one
    // wait.
    void wake() override {
        std::lock_guard lock(mutex_);
        woken_ = true;
    }
    // This moves time without recording a wait.
    void advance(double ms) {
        std::lock_guard lock(mutex_);
        now_ += ms;
    }
    std::vector<double> waits() const {
        std::lock_guard lock(mutex_);
        return waits_;
    }

private:
    mutable std::mutex mutex_;
    double now_ = 1e6;
    bool woken_ = false;
    std::vector<double> waits_;
};

// Defaulted == compares the id, user, time stamp and payload, so two replays can be compared as
// whole vectors.
struct Dispatched {
    std::uint16_t id;
    std::uint32_t uid;
    double timeStamp;
    std::vector<std::uint8_t> payload;
    bool operator==(const Dispatched&) const = default;
};

// The classroom as the player sees it. The "state" is what the dispatcher has been given since the
// room was last set up, pointer moves left out: two replays that end with equal states have drawn,
// written and shown the same.
class FakeDelegate final : public PlaybackDelegate {
public:
    // Called on the reader thread for every dispatched command (after it is recorded).
    std::function<void(const Dispatched&)> onCommand;

    // The notify reaches waitForFinalStatus, which is the only waiter on changed_.
    void Safe_SetPlaybackStatus(PlaybackStatus status) override {
        std::lock_guard lock(mutex_);
        statuses_.push_back(status);
        changed_.notify_all();
    }
    // Progress is only recorded and never notified.
    void Safe_SetRecPlayedProgress(int block, int max) override {
        std::lock_guard lock(mutex_);
        progress_.emplace_back(block, max);
    }
    void Safe_InterfaceUpdates(bool suppress) override {
        std::lock_guard lock(mutex_);
        interfaceUpdates_.push_back(suppress);
    }
    // Clearing state_ here makes state() cover only what was dispatched since the latest room
    // setup, while rooms_ keeps every header.
    void InitRoomVars(const TRoomHeader& room) override {
        std::lock_guard lock(mutex_);
        rooms_.push_back(room);
        state_.clear();
    }
    // This counts the calls and returns audioDevice, which the test may set before playing.
    int InitAudio() override {
        std::lock_guard lock(mutex_);
        ++initAudioCalls_;
        return audioDevice;
    }
    void setWavPeak(int peak) override {
        std::lock_guard lock(mutex_);
        peaks_.push_back(peak);
    }
    // These two are atomics read without the lock, so a test can move the download on while the
    // reader runs.
    std::int64_t getRecBytesDownloaded() const override { return downloaded.load(); }
    bool downloadEnded() const override { return ended.load(); }
    std::unique_ptr<FrameHandler> createCommandHandler() override;

    // The payload is copied because the span does not own it. Pointer commands go only into
    // dispatched_. onCommand runs after the lock is released, so the callback may use the
    // accessors.
    void record(const TCommand& c, std::span<const std::uint8_t> payload) {
        Dispatched d{c.CommandID, c.UserID, c.TimeStamp, {payload.begin(), payload.end()}};
        {
            std::lock_guard lock(mutex_);
            dispatched_.push_back(d);
            if (c.CommandID != cmd::Pointer) state_.push_back(d);
        }
        if (onCommand) onCommand(d);
    }

    // Waits (bounded) until the player has reported its last status: the end or a failure.
    bool waitForFinalStatus(std::chrono::seconds limit = std::chrono::seconds(20)) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [this] {
            return !statuses_.empty() && (statuses_.back() == PlaybackStatus::ReachedEnd ||
                                          statuses_.back() == PlaybackStatus::StreamingFailed);
        });
    }

    std::vector<PlaybackStatus> statuses() const { return locked(statuses_); }
    std::vector<std::pair<int, int>> progress() const { return locked(progress_); }
    std::vector<bool> interfaceUpdates() const { return locked(interfaceUpdates_); }
    std::vector<TRoomHeader> rooms() const { return locked(rooms_); }
    std::vector<Dispatched> dispatched() const { return locked(dispatched_); }
    std::vector<Dispatched> state() const { return locked(state_); }
    std::vector<int> peaks() const { return locked(peaks_); }
    int initAudioCalls() const {
        std::lock_guard lock(mutex_);
        return initAudioCalls_;
    }

    std::atomic<std::int64_t> downloaded{0};
    // By default the file counts as fully downloaded unless a test clears this.
    std::atomic<bool> ended{true};
    int audioDevice = 3;

private:
    // The copy is made under the lock and returned after the lock is released.
    template <class T>
    T locked(const T& v) const {
        std::lock_guard lock(mutex_);
        return v;
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<PlaybackStatus> statuses_;
    std::vector<std::pair<int, int>> progress_;
    std::vector<bool> interfaceUpdates_;
    std::vector<TRoomHeader> rooms_;
    std::vector<Dispatched> dispatched_;
    std::vector<Dispatched> state_;
    std::vector<int> peaks_;
    int initAudioCalls_ = 0;
};

// The handler keeps a reference, so the delegate must outlive every handler it creates.
class RecordingHandler final : public FrameHandler {
public:
    explicit RecordingHandler(FakeDelegate& d) : delegate_(d) {}
    void HandleInput(const TCommand& command, std::span<const std::uint8_t> payload) override {
        delegate_.record(command, payload);
    }

private:
    FakeDelegate& delegate_;
};

// This is defined here because it needs RecordingHandler complete.
inline std::unique_ptr<FrameHandler> FakeDelegate::createCommandHandler() {
    return std::make_unique<RecordingHandler>(*this);
}

// Players that keep what they are given.
struct PlayerLog {
    int deviceId = 0;
    int starts = 0;
    int stops = 0;
    int volumeStep = 0;
    std::vector<std::vector<std::uint8_t>> blocks;
};

class FakePlayer final : public audio::AudioOutput {
public:
    // The player shares the factory's mutex, so a players() snapshot never sees a log half-written
    // by a player.
    FakePlayer(PlayerLog& log, std::mutex& mutex, audio::AudioOutputDelegate& d) : log_(log), mutex_(mutex), delegate_(d) {}
    int OpenDeviceWithId(int deviceId) override {
        std::lock_guard lock(mutex_);
        log_.deviceId = deviceId;
        return 0;
    }
    bool start() override {
        std::lock_guard lock(mutex_);
        ++log_.starts;
        return true;
    }
    void stop() override {
        std::lock_guard lock(mutex_);
        ++log_.stops;
    }
    void addBuffer(const std::uint8_t* data, std::size_t size) override {
        {
            std::lock_guard lock(mutex_);
            log_.blocks.emplace_back(data, data + size);
        }
        // A level a test can recognise: the first byte of the block.
        delegate_.AcmOutPeakLevel(*this, size ? data[0] : 0);
    }
    void setChangeSampleBy(int step) override {
        std::lock_guard lock(mutex_);
        log_.volumeStep = step;
    }
    int getChangeSampleBy() const override {
        std::lock_guard lock(mutex_);
        return log_.volumeStep;
    }

private:
    PlayerLog& log_;
    std::mutex& mutex_;
    audio::AudioOutputDelegate& delegate_;
};

class FakeAudioFactory final : public audio::AudioDeviceFactory {
public:
    // No microphone is ever created: every request gets null.
    std::unique_ptr<audio::AudioInput> createMicrophone(int, bool, audio::AudioInputDelegate&) override { return nullptr; }
    std::unique_ptr<audio::AudioOutput> createPlayer(int deviceId, audio::AudioOutputDelegate& delegate) override {
        std::lock_guard lock(mutex_);
        // The first 16 requests get players, and a 17th or later gets null.
        if (logs_.size() >= 16) return nullptr;
        // Logs are held by unique_ptr, so the PlayerLog each player refers to stays in place when
        // the vector grows.
        logs_.emplace_back(std::make_unique<PlayerLog>());
        logs_.back()->deviceId = deviceId;
        return std::make_unique<FakePlayer>(*logs_.back(), mutex_, delegate);
    }
    bool isDeviceWithIdMatchesName(int, const std::string&) override { return true; }

    std::vector<PlayerLog> players() const {
        std::lock_guard lock(mutex_);
        std::vector<PlayerLog> out;
        for (const auto& l : logs_) out.push_back(*l);
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<PlayerLog>> logs_;
};

// A file of its own for each test, removed afterwards.
class TempRecording {
public:
    // The process id and a counter shared by all instances keep the names apart within a run and
    // between test processes. A stale file of the same name is removed first.
    TempRecording() {
        static std::atomic<int> counter{0};
        path_ = (std::filesystem::temp_directory_path() /
                 ("veltrin-playback-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".vc8"))
                    .string();
        std::filesystem::remove(path_);
    }
    // The error_code overload keeps the destructor from throwing when the file is already gone.
    ~TempRecording() {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    const std::string& path() const { return path_; }
    // "wb" truncates. A failed ASSERT_ in these void helpers returns only from the helper, and the
    // calling test goes on.
    void write(const std::vector<std::uint8_t>& bytes) const {
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
    }
    // "ab" adds bytes after whatever the file already holds.
    void append(const std::uint8_t* data, std::size_t n) const {
        std::FILE* f = std::fopen(path_.c_str(), "ab");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(data, 1, n, f), n);
        std::fclose(f);
    }

    // "r+b" needs the file to exist already, and it overwrites bytes in place without truncating.
    // The offset is cast to long for fseek.
    void writeAt(std::size_t offset, const std::uint8_t* data, std::size_t n) const {
        std::FILE* f = std::fopen(path_.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fseek(f, static_cast<long>(offset), SEEK_SET), 0);
        ASSERT_EQ(std::fwrite(data, 1, n, f), n);
        std::fclose(f);
    }

private:
    std::string path_;
};

}  // namespace veltrin::playback::test
