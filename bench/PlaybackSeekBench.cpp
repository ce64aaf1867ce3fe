// Jumps in a synthetic one-hour recording (about 26,000 blocks: 18,000 voice, 3,000 pointer,
// 2,000 board objects, 300 chat lines, 2,400 screen frames with small changes), through the real
// player (its thread, its reader, its skip) into a dispatcher with the chat and participant
// decoders of the session layer. The baseline is the plain replay loop measured in the same run:
// every block read whole, its progress and status reported, then a 1 ms pause.
//
//   veltrin_bench_playback_seek                      # every case
//   veltrin_bench_playback_seek --benchmark_filter=Fast
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>
#include <unistd.h>

#include "NullClassroom.h"
#include "playback/PlaybackConnector.h"
#include "playback/RecordingBuilder.h"
#include "playback/RecordingReader.h"
#include "wire/CommandIds.h"
#include "wire/TextMessage.h"

namespace veltrin::bench {
namespace {

using playback::PlaybackStatus;
using Clock = std::chrono::steady_clock;

constexpr double kT0 = 45000.0;
constexpr double kHourSeconds = 3600.0;

// The recording, written once per process.
struct Recording {
    std::string path;
    std::int64_t size = 0;
    int blocks = 0;

    Recording() {
        playback::RecordingBuilder b(kT0);
        std::mt19937 random(9);
        struct Kind {
            std::uint16_t id;
            int count;
        };
        // Interleaved in proportion over the hour, in time order.
        const Kind kinds[] = {{cmd::AudioBlockIn, 18000}, {cmd::Pointer, 3000}, {cmd::PaintXObject, 2000},
                              {cmd::TextMessage, 300},    {cmd::AppShareFrame, 2400}};
        int total = 0;
        for (const Kind& k : kinds) total += k.count;
        std::vector<std::uint16_t> order;
        for (const Kind& k : kinds) order.insert(order.end(), static_cast<std::size_t>(k.count), k.id);
        std::shuffle(order.begin(), order.end(), random);
        Bytes chat;
        TTextMessage line;
        line.FromUID = 5;
        line.Text = "A line of chat of an ordinary length, asking about the last slide.";
        line.writeToMD(chat);
        for (int i = 0; i < total; ++i) {
            const double t = kT0 + (i * kHourSeconds / total) / 86400.0;
            const std::uint16_t id = order[static_cast<std::size_t>(i)];
            switch (id) {
            case cmd::AudioBlockIn: b.add(id, 5 + random() % 3, t, Bytes(320, 0x55)); break;
            case cmd::Pointer: b.add(id, 5, t, Bytes(12, 1)); break;
            case cmd::PaintXObject: b.add(id, 5, t, Bytes(200 + random() % 1600, 2)); break;  // on one of 8 boards
            case cmd::TextMessage: b.add(id, 5, t, chat); break;
            default: b.add(id, 5, t, Bytes(1000 + random() % 6000, 3)); break;
            }
        }
        const Bytes bytes = b.finish();
        blocks = b.blocks();
        size = static_cast<std::int64_t>(bytes.size());
        path = (std::filesystem::temp_directory_path() / ("veltrin-seek-bench-" + std::to_string(::getpid()) + ".vc8")).string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
        std::fclose(f);
    }
    ~Recording() { std::filesystem::remove(path); }
};

const Recording& recording() {
    static const Recording r;
    return r;
}

// Counts what reaches the dispatcher, then hands it to the real one.
class CountingHandler final : public FrameHandler {
public:
    CountingHandler(std::unique_ptr<FrameHandler> inner, std::atomic<long>& count) : inner_(std::move(inner)), count_(count) {}
    void HandleInput(const TCommand& c, std::span<const std::uint8_t> payload) override {
        count_.fetch_add(1, std::memory_order_relaxed);
        inner_->HandleInput(c, payload);
    }

private:
    std::unique_ptr<FrameHandler> inner_;
    std::atomic<long>& count_;
};

class BenchDelegate final : public playback::PlaybackDelegate {
public:
    void Safe_SetPlaybackStatus(PlaybackStatus status) override {
        statuses.fetch_add(1, std::memory_order_relaxed);
        if (status != PlaybackStatus::ReachedEnd) return;
        std::lock_guard lock(mutex_);
        ended_ = true;
        changed_.notify_all();
    }
    void Safe_SetRecPlayedProgress(int, int) override { progress.fetch_add(1, std::memory_order_relaxed); }
    void Safe_InterfaceUpdates(bool suppress) override {
        std::lock_guard lock(mutex_);
        if (!suppress) ++allowed_;
        changed_.notify_all();
    }
    void InitRoomVars(const TRoomHeader&) override {
        std::lock_guard lock(mutex_);
        ++rooms_;
        changed_.notify_all();
    }
    int InitAudio() override { return -1; }
    void setWavPeak(int) override {}
    std::int64_t getRecBytesDownloaded() const override { return recording().size; }
    bool downloadEnded() const override { return true; }
    std::unique_ptr<FrameHandler> createCommandHandler() override {
        return std::make_unique<CountingHandler>(classroom_.createHandler(0, 0), dispatched);
    }

    // Waits until the interface has been allowed `n` times in all.
    void waitAllowed(int n) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return allowed_ >= n; });
    }
    int allowed() {
        std::lock_guard lock(mutex_);
        return allowed_;
    }
    void waitEnd() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return ended_; });
    }
    void waitRoom() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return rooms_ >= 1; });
    }

    std::atomic<long> dispatched{0};
    std::atomic<long> statuses{0};
    std::atomic<long> progress{0};

private:
    NullClassroom classroom_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int allowed_ = 0;
    int rooms_ = 0;
    bool ended_ = false;
};

// The player, paused right after the headers, so that jumps are all it does.
struct PausedPlayer {
    BenchDelegate delegate;
    playback::PlaybackConnector connector{delegate, nullptr};

    PausedPlayer() {
        connector.setPaused(true);
        connector.connectToFile(recording().path, recording().size);
        delegate.waitRoom();
    }
    // Seconds from asking for the jump until the screen is allowed again.
    double jump(int block) {
        const int before = delegate.allowed();
        const auto t0 = Clock::now();
        connector.setMoveToBlock(block);
        delegate.waitAllowed(before + 1);
        return std::chrono::duration<double>(Clock::now() - t0).count();
    }
};

void BM_Fast_JumpStartToEnd(benchmark::State& state) {
    const int last = recording().blocks;
    for (auto _ : state) {
        PausedPlayer p;
        const double s = p.jump(last);
        state.SetIterationTime(s);
        if (p.connector.getCurrentBlock() != last) state.SkipWithError("the jump fell short");
        state.counters["dispatched"] = static_cast<double>(p.delegate.dispatched.load());
    }
    state.counters["blocks"] = last;
}

void BM_Fast_JumpEndToMiddle(benchmark::State& state) {
    const int last = recording().blocks;
    for (auto _ : state) {
        PausedPlayer p;
        p.jump(last);
        const long before = p.delegate.dispatched.load();
        const double s = p.jump(last / 2);
        state.SetIterationTime(s);
        if (p.connector.getCurrentBlock() != last / 2) state.SkipWithError("the jump fell short");
        state.counters["dispatched"] = static_cast<double>(p.delegate.dispatched.load() - before);
    }
}

// Waits are counted, not slept: an hour of replay then costs only its processing.
class CountingClock final : public playback::PlaybackClock {
public:
    double nowMs() override { return now_.load(); }
    bool waitMs(double ms) override {
        if (ms > 0) now_.store(now_.load() + ms);
        return true;
    }
    void wake() override {}
    std::atomic<double> now_{0};
};

// The CPU a whole hour of replay takes the player and the dispatcher (voice not decoded: no
// devices), and the hour of waits it asked for.
void BM_Fast_ReplayWholeHour(benchmark::State& state) {
    for (auto _ : state) {
        BenchDelegate delegate;
        auto clock = std::make_unique<CountingClock>();
        CountingClock* c = clock.get();
        {
            playback::PlaybackConnector connector(delegate, nullptr, std::move(clock));
            connector.connectToFile(recording().path, recording().size);
            delegate.waitEnd();
            if (connector.getCurrentBlock() != recording().blocks) state.SkipWithError("the replay fell short");
            state.counters["waited_s"] = c->nowMs() / 1000.0;
        }
        state.counters["dispatched"] = static_cast<double>(delegate.dispatched.load());
    }
}

// The plain loop: from the headers to `target`, each block read whole, progress and status
// reported, processed as skipping, then 1 ms of pause.
long plainSkip(int target, bool sleepPerBlock, BenchDelegate& delegate, FrameHandler& handler) {
    auto reader = std::make_unique<playback::RecordingReader>(playback::RecordingFile::open(recording().path));
    reader->setLimits(recording().size, recording().size);
    TSessionHeader session;
    TCommand join, h;
    TRoomHeader room;
    if (reader->readHeaders(session, join, room) != playback::ReadResult::Ok) std::abort();
    delegate.InitRoomVars(room);
    Bytes payload;
    long dispatched = 0;
    for (int block = 1; block < target;) {
        if (reader->peekBlock(h) != playback::ReadResult::Ok || reader->take(payload) != playback::ReadResult::Ok) break;
        ++block;
        delegate.Safe_SetRecPlayedProgress(block, recording().blocks);
        delegate.Safe_SetPlaybackStatus(PlaybackStatus::Skipping);
        if (h.CommandID != cmd::AudioBlockIn && h.CommandID != cmd::Pointer && h.CommandID != cmd::ForceDocDownload &&
            h.CommandID != cmd::InetLinkOpen) {
            handler.HandleInput(h, payload);
            ++dispatched;
        }
        if (sleepPerBlock) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return dispatched;
}

void plainJump(benchmark::State& state, int target) {
    const bool sleepPerBlock = state.range(0) != 0;
    for (auto _ : state) {
        BenchDelegate delegate;
        auto handler = delegate.createCommandHandler();
        const auto t0 = Clock::now();
        const long dispatched = plainSkip(target, sleepPerBlock, delegate, *handler);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        state.counters["dispatched"] = static_cast<double>(dispatched);
    }
}

// Going back, the plain loop starts over and replays up to the middle; going to the end it replays
// everything.
void BM_Plain_JumpStartToEnd(benchmark::State& state) { plainJump(state, recording().blocks); }
void BM_Plain_JumpEndToMiddle(benchmark::State& state) { plainJump(state, recording().blocks / 2); }

BENCHMARK(BM_Fast_JumpStartToEnd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);
BENCHMARK(BM_Fast_JumpEndToMiddle)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(9);
BENCHMARK(BM_Fast_ReplayWholeHour)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);
// Argument 0: the plain loop without its pauses (what reading and dispatching alone cost); 1: as it is.
BENCHMARK(BM_Plain_JumpStartToEnd)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_Plain_JumpEndToMiddle)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace
}  // namespace veltrin::bench

BENCHMARK_MAIN();
