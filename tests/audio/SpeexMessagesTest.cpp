// libspeex's complaints about damaged voice blocks: into the debug log at a bounded rate, never
// onto the terminal.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "audio/AudioFormat.h"
#include "audio/MessageRateLimiter.h"
#include "audio/SpeexCodec.h"
#include "tests/support/LogCapture.h"

namespace veltrin::audio {
namespace {

using namespace std::chrono_literals;

// What reaches file descriptor 2 while alive.
class DescriptorCapture {
public:
    // Points descriptor 2 at an anonymous temporary file and keeps a duplicate of the original.
    // stderr is flushed first so that output buffered before the capture still goes to the
    // terminal.
    DescriptorCapture() : file_(std::tmpfile()), saved_(::dup(STDERR_FILENO)) {
        std::fflush(stderr);
        ::dup2(::fileno(file_), STDERR_FILENO);
    }
    ~DescriptorCapture() {
        restore();
        std::fclose(file_);
    }
    std::string text() {
        // Restores the descriptor before reading, so writes made after text() reach the terminal
        // again; reading starts from the file's beginning.
        restore();
        std::string out;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;) out.push_back(static_cast<char>(c));
        return out;
    }

private:
    void restore() {
        // saved_ becomes -1 once restored, so a second text() or the destructor after text()
        // changes nothing.
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    std::FILE* file_;
    int saved_;
};

TEST(SpeexMessages, RandomBlocksLeaveTheTerminalQuietAndTheLogBounded) {
    testing::LogCapture log;
    DescriptorCapture terminal;
    VoiceDecoder decoder;
    // A fixed seed gives the same 5000 random blocks on every run.
    std::mt19937 random(19);
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<std::uint8_t> block(kVoiceBlockBytes);
    std::vector<std::int16_t> samples(kSamplesPerBlock);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 5000; ++i) {
        std::generate(block.begin(), block.end(), [&] { return static_cast<std::uint8_t>(byte(random)); });
        // Random bytes are damaged frames to libspeex; each decode may make it complain.
        decoder.decode(block, samples);
    }
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    // Stdio of the test's own thread still reaches the terminal once the decoding is over.
    std::fputs("after decoding\n", stderr);

    EXPECT_EQ(terminal.text(), "after decoding\n");
    const auto lines = log.lines();
    const auto speexLines = std::count_if(lines.begin(), lines.end(),
                                          [](const std::string& line) { return line.rfind("Speex: ", 0) == 0; });
    EXPECT_GT(speexLines, 0) << "random blocks are damaged frames, and libspeex says so";
    // Up to a burst of messages, then one per interval elapsed; the +1 allows for the part-second
    // lost when the elapsed time is truncated to whole seconds.
    const auto bound = kSpeexMessageBurst + (seconds / kSpeexMessageInterval) + 1;
    EXPECT_LE(speexLines, bound) << "over " << seconds.count() << " s";
}

TEST(MessageRateLimiter, LetsABurstThroughThenOneAnIntervalAndCountsTheRest) {
    const MessageRateLimiter::Clock::time_point t0{};
    MessageRateLimiter limiter(3, 1s);
    struct Step {
        std::chrono::milliseconds at;
        bool admitted;
        int heldBack;  // reported when admitted
    };
    // Burst of 3 and one token a second. Three are taken by 10 ms, and none by 999 ms. At 1000 ms
    // one is admitted, reporting the two refused. At 5000 ms four seconds have passed, but tokens
    // stop at three; the first admit there reports the one refused at 1001 ms.
    const Step steps[] = {
        {0ms, true, 0},    {0ms, true, 0},     {10ms, true, 0},     // the burst
        {20ms, false, 0},  {999ms, false, 0},                       // held back: two
        {1000ms, true, 2}, {1001ms, false, 0},                      // one token a second
        {5000ms, true, 1}, {5000ms, true, 0},   {5000ms, true, 0},  // refilled to the burst, no more
        {5000ms, false, 0}, {5999ms, false, 0}, {6000ms, true, 2},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        // -1 is never a valid count, and heldBack is compared only when the message is admitted.
        int heldBack = -1;
        EXPECT_EQ(limiter.admit(t0 + steps[i].at, heldBack), steps[i].admitted) << "step " << i;
        if (steps[i].admitted) {
            EXPECT_EQ(heldBack, steps[i].heldBack) << "step " << i;
        }
    }
}

}  // namespace
}  // namespace veltrin::audio
