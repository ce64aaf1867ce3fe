/*
 * Plays a recorded line as microphone input: start launches a thread that hands each voice block
 * to the delegate on a fixed 200 ms steady-clock schedule, then calls spoken, while stop sets a
 * flag under the mutex that wakes any wait at once.
 */
#include "RecordedVoice.h"

#include <chrono>

#include "audio/AudioFormat.h"

namespace veltrin::attendee {

namespace {
// One capture buffer's length: a voice block.
constexpr std::chrono::milliseconds kBlockInterval{200};
}  // namespace

RecordedMicrophone::RecordedMicrophone(std::vector<std::uint8_t> blocks, audio::AudioInputDelegate& delegate,
                                       std::function<void()> spoken)
    : blocks_(std::move(blocks)), delegate_(delegate), spoken_(std::move(spoken)) {}

RecordedMicrophone::~RecordedMicrophone() {
    stop();
}

bool RecordedMicrophone::start() {
    // Stopping and joining any earlier thread first keeps at most one speak thread running.
    stop();
    {
        std::lock_guard lock(mutex_);
        stopping_ = false;
    }
    thread_ = std::thread([this] { speak(); });
    return true;
}

void RecordedMicrophone::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // The id check avoids a thread joining itself when stop runs on the speak thread.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    delegate_.AcmInPeakLevel(*this, 0);
}

void RecordedMicrophone::speak() {
    // Deadlines step from one start time, so lateness never accumulates: block k is due at start
    // plus k×200 ms, and block 0 goes out at once.
    auto next = std::chrono::steady_clock::now();
    for (std::size_t at = 0; at + audio::kVoiceBlockBytes <= blocks_.size(); at += audio::kVoiceBlockBytes) {
        {
            std::unique_lock lock(mutex_);
            // The wait returns true only once stopping_ is set, which ends the thread without
            // delivering more blocks or calling spoken.
            if (wake_.wait_until(lock, next, [this] { return stopping_; })) return;
        }
        delegate_.AcmInCompressedData(*this, blocks_.data() + at, audio::kVoiceBlockBytes);
        next += kBlockInterval;
    }
    // The last block lasts its 200 ms too before the line is over.
    {
        std::unique_lock lock(mutex_);
        if (wake_.wait_until(lock, next, [this] { return stopping_; })) return;
    }
    if (spoken_) spoken_();
}

}  // namespace veltrin::attendee
