#include "audio/SpeexCodec.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>

#include "audio/AudioFormat.h"
#include "audio/MessageRateLimiter.h"
#include "wire/Log.h"

namespace veltrin::audio {

namespace {
constexpr int kWidebandMode = 1;
constexpr int kEncoderQuality = 4;
constexpr int kEncoderComplexity = 3;
constexpr float kAgcLevel = 8000.0f;
constexpr int kNoiseSuppressDb = -40;

// libspeex reports damaged frames with fprintf on stderr, several lines for one bad block, and has
// no hook for it (its warning-function requests are declared but not implemented). A broken or
// hostile peer would fill the user's terminal. So while it decodes, the stdio stream stderr names
// is one that collects the text, which then goes to the debug log, a burst and then one line a
// second. Decoders of every thread share that stream, hence the lock around each decode.
class SpeexMessages {
public:
    static SpeexMessages& instance() {
        static SpeexMessages messages;
        return messages;
    }

    template <typename Decode>
    void capture(Decode decode) {
        std::lock_guard lock(mutex_);
        if (stream_ == nullptr) {
            decode();
            return;
        }
        length_ = 0;
        std::FILE* const saved = stderr;
        stderr = stream_;
        decode();
        std::fflush(stream_);
        stderr = saved;
        if (length_ > 0) deliver({text_.data(), length_});
    }

private:
    SpeexMessages() {
        static constexpr cookie_io_functions_t kFunctions{nullptr, &SpeexMessages::collect, nullptr, nullptr};
        stream_ = fopencookie(this, "w", kFunctions);
        if (stream_ != nullptr) std::setvbuf(stream_, nullptr, _IONBF, 0);
    }

    // Whatever does not fit is dropped: the first lines tell what went wrong.
    static ssize_t collect(void* cookie, const char* data, std::size_t size) {
        auto* self = static_cast<SpeexMessages*>(cookie);
        const std::size_t room = self->text_.size() - self->length_;
        const std::size_t taken = std::min(room, size);
        std::memcpy(self->text_.data() + self->length_, data, taken);
        self->length_ += taken;
        return static_cast<ssize_t>(size);
    }

    // libspeex's lines start with its level; anything else came from another thread that wrote to
    // stderr meanwhile and goes on to the terminal.
    void deliver(std::string_view text) {
        while (!text.empty()) {
            const std::size_t end = std::min(text.find('\n'), text.size());
            const std::string_view line = text.substr(0, end);
            text.remove_prefix(std::min(end + 1, text.size()));
            if (line.empty()) continue;
            const bool fromSpeex = line.starts_with("notification: ") || line.starts_with("warning: ") ||
                                   line.starts_with("Fatal (internal) error");
            if (!fromSpeex) {
                const std::string whole = std::string(line) + '\n';
                [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, whole.data(), whole.size());
                continue;
            }
            int heldBack = 0;
            if (!limiter_.admit(MessageRateLimiter::Clock::now(), heldBack)) continue;
            if (heldBack > 0)
                logDebugf("Speex: %.*s (%d similar messages not shown)", static_cast<int>(line.size()), line.data(),
                          heldBack);
            else
                logDebugf("Speex: %.*s", static_cast<int>(line.size()), line.data());
        }
    }

    std::mutex mutex_;
    std::FILE* stream_ = nullptr;
    std::array<char, 4096> text_{};
    std::size_t length_ = 0;
    MessageRateLimiter limiter_{kSpeexMessageBurst, kSpeexMessageInterval};
};

}  // namespace

VoiceEncoder::VoiceEncoder() {
    speex_bits_init(&bits_);
    state_ = speex_encoder_init(speex_lib_get_mode(kWidebandMode));
    int rate = kSampleRate;
    speex_encoder_ctl(state_, SPEEX_SET_SAMPLING_RATE, &rate);
    speex_encoder_ctl(state_, SPEEX_GET_FRAME_SIZE, &frameSize_);
    int complexity = kEncoderComplexity;
    speex_encoder_ctl(state_, SPEEX_SET_COMPLEXITY, &complexity);
    int quality = kEncoderQuality;
    speex_encoder_ctl(state_, SPEEX_SET_QUALITY, &quality);
    preprocess_ = speex_preprocess_state_init(frameSize_, kSampleRate);
}

VoiceEncoder::~VoiceEncoder() {
    if (preprocess_) speex_preprocess_state_destroy(preprocess_);
    speex_encoder_destroy(state_);
    speex_bits_destroy(&bits_);
}

void VoiceEncoder::setAGC(bool on) {
    if (!preprocess_) return;
    int flag = on ? 1 : 0;
    speex_preprocess_ctl(preprocess_, SPEEX_PREPROCESS_SET_AGC, &flag);
    float level = kAgcLevel;
    speex_preprocess_ctl(preprocess_, SPEEX_PREPROCESS_SET_AGC_LEVEL, &level);
}

void VoiceEncoder::setDenoise(bool on) {
    if (!preprocess_) return;
    int flag = on ? 1 : 0;
    speex_preprocess_ctl(preprocess_, SPEEX_PREPROCESS_SET_DENOISE, &flag);
    int suppress = kNoiseSuppressDb;
    speex_preprocess_ctl(preprocess_, SPEEX_PREPROCESS_SET_NOISE_SUPPRESS, &suppress);
}

void VoiceEncoder::preprocess(std::span<std::int16_t> samples) {
    if (!preprocess_ || frameSize_ <= 0) return;
    const auto frame = static_cast<std::size_t>(frameSize_);
    for (std::size_t at = 0; at + frame <= samples.size(); at += frame)
        speex_preprocess_run(preprocess_, samples.data() + at);
}

std::size_t VoiceEncoder::encode(std::span<const std::int16_t> samples, std::span<std::uint8_t> out) {
    if (frameSize_ <= 0) return 0;
    const auto frame = static_cast<std::size_t>(frameSize_);
    for (std::size_t at = 0; at + frame <= samples.size(); at += frame) {
        // speex_encode_int keeps its input untouched in practice but is declared non-const.
        speex_encode_int(state_, const_cast<spx_int16_t*>(samples.data() + at), &bits_);
    }
    const auto length = static_cast<std::size_t>(speex_bits_nbytes(&bits_));
    std::size_t written = 0;
    if (length <= out.size())
        written = static_cast<std::size_t>(speex_bits_write(&bits_, reinterpret_cast<char*>(out.data()),
                                                            static_cast<int>(out.size())));
    speex_bits_reset(&bits_);
    return written;
}

VoiceDecoder::VoiceDecoder() {
    speex_bits_init(&bits_);
    state_ = speex_decoder_init(speex_lib_get_mode(kWidebandMode));
    speex_decoder_ctl(state_, SPEEX_GET_FRAME_SIZE, &frameSize_);
    int enhance = 1;
    speex_decoder_ctl(state_, SPEEX_SET_ENH, &enhance);
}

VoiceDecoder::~VoiceDecoder() {
    speex_decoder_destroy(state_);
    speex_bits_destroy(&bits_);
}

void VoiceDecoder::decode(std::span<const std::uint8_t> block, std::span<std::int16_t> samples) {
    if (frameSize_ <= 0) return;
    SpeexMessages::instance().capture([&] { decodeFrames(block, samples); });
}

void VoiceDecoder::decodeFrames(std::span<const std::uint8_t> block, std::span<std::int16_t> samples) {
    speex_bits_read_from(&bits_, reinterpret_cast<const char*>(block.data()), static_cast<int>(block.size()));
    const auto frame = static_cast<std::size_t>(frameSize_);
    for (std::size_t at = 0; at + frame <= samples.size(); at += frame) {
        // A damaged block (the decoder reports an error) plays as silence rather than noise.
        if (speex_decode_int(state_, &bits_, samples.data() + at) != 0)
            std::fill(samples.begin() + static_cast<std::ptrdiff_t>(at),
                      samples.begin() + static_cast<std::ptrdiff_t>(at + frame), std::int16_t{0});
    }
    speex_bits_reset(&bits_);
}

}  // namespace veltrin::audio
