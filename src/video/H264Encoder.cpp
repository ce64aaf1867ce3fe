/*
 * Turns BGR pictures into H.264 packets through libx264 inside libavcodec. create checks the
 * settings, fills a codec context from either the channel's own table or x264's fastest preset,
 * opens it, and allocates one reusable YUV 4:2:0 frame and one packet. State owns all four library
 * objects. encode converts each picture into that frame with a cached libswscale context, stamps
 * it with the next frame count and sends it, then takes back the single packet the zero-latency
 * setup yields. The packet's bytes belong to State and are replaced on the next encode.
 */
#include "video/H264Encoder.h"

#include <mutex>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/log.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "wire/Log.h"

namespace veltrin::video {

namespace {

// libavcodec reports every broken frame of a hostile stream and x264 its statistics on stderr;
// the channel reports its own failures, so only the library's fatal messages stay.
void quietLibraryLog() {
    // call_once changes the level a single time for the whole process, even when encoders are
    // created on several threads at once; the level is global to libavcodec, so it covers decoders
    // too.
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_FATAL); });
}

}  // namespace

// Owned through d_. The picture frame and the packet are reused for every encode, so nothing is
// allocated per picture.
struct H264Encoder::State {
    AVCodecContext* context = nullptr;
    AVFrame* picture = nullptr;  // YUV 4:2:0 at the encoder's size
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    // Presentation time in units of the context's time base (1 / frameRate), so each encoded
    // picture advances by exactly one frame interval.
    std::int64_t pts = 0;

    // Releases in reverse order of creation. When create returns early it drops a partly built
    // State, and this destructor frees whatever that State holds.
    ~State() {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&picture);
        avcodec_free_context(&context);
    }
};

namespace {

void setOption(AVCodecContext* context, const char* name, const std::string& value) {
    // Options go to the codec's private data, where x264's own options live. A refused option is
    // only logged, and the encoder is still opened with the rest.
    if (av_opt_set(context->priv_data, name, value.c_str(), 0) < 0) logf("H264 encoder option %s refused", name);
}

// The channel's encoder settings. Where libavcodec has a context field for a setting it is set
// there; the rest go to x264 by name. Zero latency comes first: it turns off everything that
// holds frames back (look-ahead, B-frames, frame threads), and the table then sets the rest.
void applyClassroomSettings(AVCodecContext* c, const EncoderSettings& s) {
    setOption(c, "tune", "zerolatency");
    // For the default 96 kbit: the average rate is 96 × 1000 × 6 / 10 = 57 600 bit/s, the ceiling
    // is 96 × 900 = 86 400 bit/s and the tolerance is 57 600 / 5 = 11 520. The buffer size and its
    // initial fill both equal the ceiling.
    const std::int64_t bitRate = static_cast<std::int64_t>(s.kbit) * 1000 * 6 / 10;
    const int maxRate = s.kbit * 900;
    c->bit_rate = bitRate;
    c->bit_rate_tolerance = static_cast<int>(bitRate / 5);
    c->rc_max_rate = maxRate;
    c->rc_buffer_size = maxRate;
    c->rc_initial_buffer_occupancy = maxRate;
    if (s.constantQuality) {
        // In constant-quality mode the kbit number itself is passed as crf; a kbit of zero or less
        // falls back to a fixed quantiser of 23.
        if (s.kbit > 0) setOption(c, "crf", std::to_string(s.kbit));
        else setOption(c, "qp", "23");
    }
    c->qmin = 25;
    c->qmax = 32;
    c->max_qdiff = 4;
    c->qcompress = 0.6f;
    c->qblur = 0.5f;
    c->i_quant_factor = 0.70721358f;
    c->b_quant_factor = 1.3f;
    c->me_range = 16;
    c->me_cmp = FF_CMP_CHROMA;
    c->trellis = 1;
    // With one reference frame and no B-frames, each packet depends only on earlier pictures,
    // which matches the one-in, one-out use in encode.
    c->refs = 1;
    c->max_b_frames = 0;
    c->level = FF_LEVEL_UNKNOWN;
    c->sample_aspect_ratio = AVRational{0, 1};
    c->flags |= AV_CODEC_FLAG_LOOP_FILTER;
    setOption(c, "motion-est", "hex");
    setOption(c, "sc_threshold", "40");
    setOption(c, "b_strategy", "1");
    setOption(c, "weightp", "smart");
    setOption(c, "weightb", "1");
    setOption(c, "aq-mode", "variance");
    setOption(c, "aq-strength", "1.0");
    setOption(c, "psy", "1");
    setOption(c, "psy-rd", "1.0:0.0");
    setOption(c, "mixed-refs", "1");
    setOption(c, "8x8dct", "1");
    setOption(c, "fast-pskip", "1");
    setOption(c, "aud", "0");
    setOption(c, "ssim", "0");
    setOption(c, "rc-lookahead", "0");
    // Macroblock-tree rate control needs look-ahead; with none x264 has nothing to run it on.
    setOption(c, "mbtree", "0");
    // Settings without a named option of their own go as one colon-separated x264 parameter list.
    // Like rc-lookahead above, sync-lookahead=0 keeps frames from being held back.
    setOption(c, "x264-params", "subme=7:chroma-me=1:cplxblur=20:nr=0:sync-lookahead=0");
}

}  // namespace

H264Encoder::H264Encoder(std::unique_ptr<State> state) : d_(std::move(state)) {}
H264Encoder::~H264Encoder() = default;

std::unique_ptr<H264Encoder> H264Encoder::create(const EncoderSettings& s) {
    quietLibraryLog();
    // Only sizes 2..4096 and a frame rate of at least 1 are checked here; anything else the codec
    // rejects surfaces as a failed avcodec_open2 below. Every early return drops st, which frees
    // whatever was already allocated.
    if (s.width < 2 || s.height < 2 || s.width > 4096 || s.height > 4096 || s.frameRate < 1) return nullptr;
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) {
        logLine("H264 encoder not available");
        return nullptr;
    }
    auto st = std::make_unique<State>();
    AVCodecContext* c = st->context = avcodec_alloc_context3(codec);
    if (!c) return nullptr;
    c->codec_type = AVMEDIA_TYPE_VIDEO;
    c->pix_fmt = AV_PIX_FMT_YUV420P;
    c->width = s.width;
    c->height = s.height;
    // time_base and pts together give picture n a time of n / frameRate seconds; framerate states
    // the same rate the other way round.
    c->time_base = AVRational{1, s.frameRate};
    c->framerate = AVRational{s.frameRate, 1};
    // With the default interval of 5 at 15 frames a second, a key frame comes three times a
    // second. keyint_min falls back to one second's worth of frames when no interval is set.
    c->gop_size = s.keyFrameInterval;
    c->keyint_min = s.keyFrameInterval > 0 ? s.keyFrameInterval : s.frameRate;
    // A single thread, so no frame threads hold pictures back before a packet comes out.
    c->thread_count = 1;
    if (s.tuning == EncoderTuning::Classroom) {
        applyClassroomSettings(c, s);
    } else {
        // The Fastest branch sets only the preset, zero latency, the same average rate and no
        // B-frames; everything else stays at x264's defaults.
        setOption(c, "preset", "ultrafast");
        setOption(c, "tune", "zerolatency");
        c->bit_rate = static_cast<std::int64_t>(s.kbit) * 1000 * 6 / 10;
        c->max_b_frames = 0;
    }
    if (avcodec_open2(c, codec, nullptr) < 0) {
        logLine("H264 encoder could not be opened");
        return nullptr;
    }
    st->picture = av_frame_alloc();
    st->packet = av_packet_alloc();
    if (!st->picture || !st->packet) return nullptr;
    st->picture->format = AV_PIX_FMT_YUV420P;
    st->picture->width = s.width;
    st->picture->height = s.height;
    // Allocates the frame's planes once; encode writes into them for every picture.
    if (av_frame_get_buffer(st->picture, 0) < 0) return nullptr;
    return std::unique_ptr<H264Encoder>(new H264Encoder(std::move(st)));
}

H264Encoder::Packet H264Encoder::encode(std::span<const std::uint8_t> bgr, int width, int height) {
    State& s = *d_;
    // The input may be up to 8192 on a side because it is scaled to the encoder's size. A buffer
    // shorter than width × height × 3 yields an empty packet instead of a read past its end.
    if (width < 1 || height < 1 || width > 8192 || height > 8192) return {};
    const std::size_t needed = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    if (bgr.size() < needed) return {};
    // The cached context is rebuilt only when the input size changes. A camera that switches
    // resolution mid-stream therefore costs one new scaler, and the output size stays fixed.
    s.scaler = sws_getCachedContext(s.scaler, width, height, AV_PIX_FMT_BGR24, s.context->width,
                                    s.context->height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    // The encoder may still reference the frame's buffers from the previous picture. Making the
    // frame writable gives sws_scale planes it can overwrite without changing what the encoder
    // holds.
    if (!s.scaler || av_frame_make_writable(s.picture) < 0) return {};
    const std::uint8_t* src[1] = {bgr.data()};
    const int srcStride[1] = {width * 3};
    sws_scale(s.scaler, src, srcStride, 0, height, s.picture->data, s.picture->linesize);
    // pts counts encoded pictures, not grab times, so a late grab leaves no gap in the stream's
    // timing.
    s.picture->pts = s.pts++;

    // Releasing the previous packet here is what ends the validity of the Packet returned by the
    // last call.
    av_packet_unref(s.packet);
    if (avcodec_send_frame(s.context, s.picture) < 0) return {};
    // One frame in, at most one packet out: the encoder holds nothing back.
    if (avcodec_receive_packet(s.context, s.packet) < 0) return {};
    // The span points into the packet State owns. The key flag tells the caller which pictures a
    // new viewer can start from.
    return {std::span<const std::uint8_t>(s.packet->data, static_cast<std::size_t>(s.packet->size)),
            (s.packet->flags & AV_PKT_FLAG_KEY) != 0};
}

// The encoder's own size, not the size of the last picture handed in.
int H264Encoder::width() const { return d_->context->width; }
int H264Encoder::height() const { return d_->context->height; }

}  // namespace veltrin::video
