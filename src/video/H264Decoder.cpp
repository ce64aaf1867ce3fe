#include "video/H264Decoder.h"

#include <mutex>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include "wire/Log.h"

namespace veltrin::video {

namespace {

// libavcodec reports every broken frame of a hostile stream and x264 its statistics on stderr;
// the channel reports its own failures, so only the library's fatal messages stay.
void quietLibraryLog() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

}  // namespace

struct H264Decoder::State {
    AVCodecContext* context = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> picture;  // BGR at the announced size

    ~State() {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&context);
    }
};

H264Decoder::H264Decoder(std::unique_ptr<State> state) : d_(std::move(state)) {}
H264Decoder::~H264Decoder() = default;

std::unique_ptr<H264Decoder> H264Decoder::create(int width, int height) {
    quietLibraryLog();
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return nullptr;
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!codec) return nullptr;
    auto st = std::make_unique<State>();
    st->context = avcodec_alloc_context3(codec);
    if (!st->context) return nullptr;
    st->context->thread_count = 1;
    st->context->flags |= AV_CODEC_FLAG_LOW_DELAY;
    // A sequence header from the network may claim any size; the decoder refuses what no window
    // of ours could show before it allocates for it.
    st->context->max_pixels = static_cast<std::int64_t>(kMaxSide) * kMaxSide;
    if (avcodec_open2(st->context, codec, nullptr) < 0) return nullptr;
    st->frame = av_frame_alloc();
    st->packet = av_packet_alloc();
    if (!st->frame || !st->packet) return nullptr;
    st->width = width;
    st->height = height;
    st->picture.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
    return std::unique_ptr<H264Decoder>(new H264Decoder(std::move(st)));
}

std::span<const std::uint8_t> H264Decoder::decode(std::span<const std::uint8_t> data) {
    State& s = *d_;
    if (data.empty() || data.size() > static_cast<std::size_t>(INT32_MAX - AV_INPUT_BUFFER_PADDING_SIZE)) return {};
    // libavcodec reads past the end of a packet, so the data is copied into a padded buffer.
    if (av_new_packet(s.packet, static_cast<int>(data.size())) < 0) return {};
    std::copy(data.begin(), data.end(), s.packet->data);
    const int sent = avcodec_send_packet(s.context, s.packet);
    av_packet_unref(s.packet);
    if (sent < 0) {
        // A broken frame leaves the decoder waiting for the next key frame; nothing to show.
        if (sent != AVERROR(EAGAIN)) return {};
    }
    bool got = false;
    // Low delay gives at most one picture per packet; any more that a hostile stream manages to
    // queue are drained so they cannot pile up, and the newest is shown.
    while (avcodec_receive_frame(s.context, s.frame) >= 0) {
        const AVFrame* f = s.frame;
        if (f->width > 0 && f->height > 0) {
            s.scaler = sws_getCachedContext(s.scaler, f->width, f->height, static_cast<AVPixelFormat>(f->format),
                                            s.width, s.height, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr,
                                            nullptr);
            if (s.scaler) {
                std::uint8_t* dst[1] = {s.picture.data()};
                const int dstStride[1] = {s.width * 3};
                if (sws_scale(s.scaler, f->data, f->linesize, 0, f->height, dst, dstStride) > 0) got = true;
            }
        }
        av_frame_unref(s.frame);
    }
    if (!got) return {};
    return s.picture;
}

int H264Decoder::width() const { return d_->width; }
int H264Decoder::height() const { return d_->height; }

}  // namespace veltrin::video
