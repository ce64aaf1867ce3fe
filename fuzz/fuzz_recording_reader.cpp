// The recording player on arbitrary files. Input: four bytes of knobs, then the file.
//  - The block reader reads the file twice: once with all of it at hand, once as a download that
//    grows in odd steps from a source that answers short reads of random sizes, with the expected
//    size true, unknown, too small or too large. Both must see the same blocks, and neither may read
//    past what has been downloaded.
//  - The whole player (its thread, a clock that never sleeps) plays the file as it downloads, with
//    jumps asked for along the way; it must come to "Reached the end." or "Streaming failed...".
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <unistd.h>

#include "FuzzSupport.h"
#include "playback/PlaybackConnector.h"
#include "playback/RecordingReader.h"
#include "session/FrameHandler.h"
#include "wire/CommandIds.h"

using namespace veltrin;
using namespace veltrin::playback;

namespace {

// Small and deterministic: the knobs seed it, so a crash replays.
struct Random {
    std::uint32_t s;
    std::uint32_t next() {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
};

class ShortReads final : public RecordingBytes {
public:
    // `random` null: every read answers in full.
    ShortReads(std::span<const std::uint8_t> data, Random* random, const std::int64_t& limit)
        : data_(data), random_(random), limit_(limit) {}
    std::int64_t readAt(std::int64_t offset, std::uint8_t* dst, std::size_t n) override {
        fuzz::check(offset >= 0 && offset + static_cast<std::int64_t>(n) <= limit_);
        if (offset >= static_cast<std::int64_t>(data_.size())) return 0;
        std::size_t k = std::min(n, data_.size() - static_cast<std::size_t>(offset));
        if (random_ && random_->next() % 3 == 0) k = 1 + random_->next() % k;  // a short answer
        std::memcpy(dst, data_.data() + offset, k);
        return static_cast<std::int64_t>(k);
    }

private:
    std::span<const std::uint8_t> data_;
    Random* random_;
    const std::int64_t& limit_;
};

struct Seen {
    std::uint8_t frame[TCommand::kSize];
    Bytes payload;  // empty when dropped
    bool operator==(const Seen& o) const { return std::memcmp(frame, o.frame, sizeof frame) == 0 && payload == o.payload; }
};

std::int64_t expectedSize(std::uint8_t mode, std::size_t size) {
    const auto n = static_cast<std::int64_t>(size);
    switch (mode & 3) {
    case 0: return n;
    case 1: return -1;
    case 2: return n / 2 + 1;
    default: return n + 1000;
    }
}

// Reads the file with the download reaching `limit` at first and growing by `step` each time the
// reader asks for more; step 0 means everything is there from the start.
std::vector<Seen> readAll(std::span<const std::uint8_t> file, std::int64_t expected, Random* random, std::size_t step) {
    const auto size = static_cast<std::int64_t>(file.size());
    std::int64_t limit = step == 0 ? size : std::min<std::int64_t>(size, static_cast<std::int64_t>(step));
    // A small buffer: the inputs are small, and blocks larger than the buffer take their own path.
    RecordingReader reader(std::make_unique<ShortReads>(file, random, limit), RecordingReader::kMinBufferBytes);
    auto grow = [&]() {
        if (limit >= size) return false;
        limit = std::min(size, limit + static_cast<std::int64_t>(step));
        return true;
    };
    std::vector<Seen> seen;
    reader.setLimits(limit, expected);
    TSessionHeader session;
    TCommand join, header;
    TRoomHeader room;
    ReadResult r;
    // Short answers are read on from within a step, so once everything is downloaded "not yet"
    // is final.
    while ((r = reader.readHeaders(session, join, room)) == ReadResult::NeedMore) {
        if (!grow()) return seen;
        reader.setLimits(limit, expected);
    }
    if (r != ReadResult::Ok) return seen;
    Bytes payload;
    std::int64_t consumed = reader.consumed();
    for (int blocks = 0; blocks < 20000;) {
        r = reader.peekBlock(header);
        if (r == ReadResult::Ok) {
            Seen s;
            header.encode(s.frame);
            if (header.CommandID == cmd::AudioBlockIn || header.CommandID == cmd::Pointer) {
                reader.drop();
            } else {
                r = reader.take(payload);
                if (r == ReadResult::Ok) s.payload = payload;
            }
            if (r == ReadResult::Ok) {
                seen.push_back(std::move(s));
                ++blocks;
                fuzz::check(reader.consumed() > consumed && reader.consumed() <= limit);
                consumed = reader.consumed();
                continue;
            }
        }
        if (r != ReadResult::NeedMore) break;
        fuzz::check(reader.consumed() == consumed);  // a step that cannot finish consumes nothing
        if (!grow()) {
            fuzz::check(reader.atEnd(true));
            break;
        }
        reader.setLimits(limit, expected);
    }
    return seen;
}

// ---- the whole player

class NoSleepClock final : public PlaybackClock {
public:
    std::function<void()> onWait;
    double nowMs() override { return now_.load(); }
    bool waitMs(double ms) override {
        if (onWait) onWait();
        if (ms > 0 && ms < 1e7) now_.store(now_.load() + ms);
        return !woken_.exchange(false);
    }
    void wake() override { woken_ = true; }

private:
    std::atomic<double> now_{0};
    std::atomic<bool> woken_{false};
};

class Delegate final : public PlaybackDelegate, public FrameHandler {
public:
    std::function<void()> onCommand;
    std::atomic<std::int64_t> downloaded{0};
    std::atomic<bool> ended{false};

    void Safe_SetPlaybackStatus(PlaybackStatus status) override {
        std::lock_guard lock(mutex_);
        last_ = status;
        done_.notify_all();
    }
    void Safe_SetRecPlayedProgress(int block, int max) override { fuzz::check(block >= 0 && max >= block); }
    void Safe_InterfaceUpdates(bool) override {}
    void InitRoomVars(const TRoomHeader&) override {}
    int InitAudio() override { return -1; }
    void setWavPeak(int) override {}
    std::int64_t getRecBytesDownloaded() const override { return downloaded.load(); }
    bool downloadEnded() const override { return ended.load(); }
    std::unique_ptr<FrameHandler> createCommandHandler() override { return std::make_unique<Forward>(*this); }
    void HandleInput(const TCommand&, std::span<const std::uint8_t>) override {
        if (onCommand) onCommand();
    }

    bool waitForTheEnd() {
        std::unique_lock lock(mutex_);
        return done_.wait_for(lock, std::chrono::seconds(20), [this] {
            return last_ == PlaybackStatus::ReachedEnd || last_ == PlaybackStatus::StreamingFailed;
        });
    }

private:
    struct Forward final : FrameHandler {
        explicit Forward(Delegate& d) : d_(d) {}
        void HandleInput(const TCommand& c, std::span<const std::uint8_t> p) override { d_.HandleInput(c, p); }
        Delegate& d_;
    };
    std::mutex mutex_;
    std::condition_variable done_;
    PlaybackStatus last_ = PlaybackStatus::Playing;
};

const std::string& scratchFile() {
    static const std::string path = [] {
        const char* dir = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        return std::string(dir) + "/veltrin-fuzz-recording-" + std::to_string(::getpid()) + ".vc8";
    }();
    return path;
}

void playWhole(std::span<const std::uint8_t> file, std::int64_t expected, std::uint8_t growth, std::uint8_t jumps) {
    std::FILE* f = std::fopen(scratchFile().c_str(), "wb");
    if (!f) return;
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);

    Delegate delegate;
    auto clock = std::make_unique<NoSleepClock>();
    NoSleepClock* c = clock.get();
    const auto size = static_cast<std::int64_t>(file.size());
    const std::int64_t step = 1 + growth * 37;
    delegate.downloaded = std::min<std::int64_t>(size, 2000);
    c->onWait = [&] {
        const std::int64_t n = std::min(size, delegate.downloaded.load() + step);
        delegate.downloaded = n;
        if (n == size) delegate.ended = true;
    };
    {
        PlaybackConnector connector(delegate, nullptr, std::move(clock));
        int commands = 0;
        Random random{jumps};
        delegate.onCommand = [&] {
            if (jumps != 0 && ++commands % (1 + jumps % 13) == 0 && commands < 200)
                connector.setMoveToBlock(static_cast<int>(random.next() % 64));
        };
        connector.connectToFile(scratchFile(), expected);
        fuzz::check(delegate.waitForTheEnd());
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::uint8_t mode = data[0];
    const std::span<const std::uint8_t> file(data + 4, size - 4);
    const std::int64_t expected = expectedSize(mode, file.size());

    const std::vector<Seen> whole = readAll(file, expected, nullptr, 0);
    Random random{static_cast<std::uint32_t>(data[1] | data[2] << 8)};
    const std::vector<Seen> grown = readAll(file, expected, &random, 1 + data[1] % 200);
    fuzz::check(whole == grown);

    if (mode & 4) playWhole(file, expected, data[2], data[3]);
    return 0;
}
