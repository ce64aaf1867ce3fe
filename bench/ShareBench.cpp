// Screen frames of 1600 × 900 of four kinds, made the same way on every run: an office page (key
// frame), a photo (key frame), a small change (an edited line) and a scroll (the page moved up by
// 40 rows). For each: libdeflate at level 6 against zlib at level 9 (time, and bytes as counters),
// the sharer's whole frame without the capture (XOR, pack, compress), the viewer's inflate and
// paste; with an X server (DISPLAY), XShm against XGetImage for a snapshot of its screen, scaled.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstring>

#include <cmath>
#include <optional>
#include <random>
#include <vector>

#include "platform/media/ShareCapture.h"
#include "screenshare/codec/Deflater.h"
#include "screenshare/codec/FrameEncoder.h"
#include "screenshare/codec/SharePicture.h"
#include "wire/VCTools.h"

using namespace veltrin;

namespace {

constexpr int W = 1600, H = 900;
using Picture = std::vector<std::uint32_t>;

std::uint32_t rgb(int r, int g, int b) {
    return 0xFF000000u | static_cast<std::uint32_t>(b) << 16 | static_cast<std::uint32_t>(g) << 8 |
           static_cast<std::uint32_t>(r);
}

// A document window: a title bar, grey margins and a white page of anti-aliased text, drawn with
// the platform's default font; `scroll` moves the page up by that many rows.
Picture office(int scroll = 0) {
    QImage image(W, H, QImage::Format_RGBA8888);
    image.fill(QColor(230, 230, 230));
    QPainter p(&image);
    p.fillRect(200, 0, 1200, H, Qt::white);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font = p.font();
    font.setPixelSize(14);
    p.setFont(font);
    p.setPen(QColor(30, 30, 30));
    std::mt19937 rng(7);
    static const char* const words[] = {"screen", "share", "the", "lesson", "of", "today", "pieces", "frame",
                                        "viewer", "and", "a", "picture", "with", "remote", "control", "class"};
    for (int line = 0; line < 80; ++line) {
        QString text;
        while (text.size() < 150) text += QString::fromLatin1(words[rng() % 16]) + QLatin1Char(' ');
        p.drawText(240, 60 + line * 18 - scroll, text);
    }
    p.fillRect(0, 0, W, 30, QColor(40, 80, 160));
    p.setPen(Qt::white);
    p.drawText(12, 20, QStringLiteral("Lesson notes - Editor"));
    p.end();
    Picture out(W * H);
    for (int y = 0; y < H; ++y) std::memcpy(out.data() + y * W, image.constScanLine(y), W * 4);
    return out;
}

Picture photo() {
    Picture p(W * H);
    std::mt19937 rng(11);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double v = 0.5 + 0.25 * std::sin(x * 0.013) * std::cos(y * 0.017) + 0.2 * std::sin((x + y) * 0.003);
            const int n = static_cast<int>(rng() % 5) - 2;
            p[y * W + x] = rgb(std::clamp(static_cast<int>(v * 220) + n, 0, 255), std::clamp(static_cast<int>(v * 180) + 20 + n, 0, 255),
                               std::clamp(static_cast<int>(255 - v * 200) + n, 0, 255));
        }
    return p;
}

// A word typed into one line of the page.
Picture smallChange() {
    Picture p = office();
    for (int y = 405; y < 417; ++y)
        for (int x = 300; x < 372; ++x) p[y * W + x] = (x / 3 + y) % 4 ? rgb(255, 255, 255) : rgb(30, 30, 30);
    return p;
}

struct Kind {
    const char* name;
    Picture previous;  // empty: a key frame
    Picture current;
};

const std::vector<Kind>& kinds() {
    static const std::vector<Kind> all = {
        {"office_key", {}, office()},
        {"photo_key", {}, photo()},
        {"small_change", office(), smallChange()},
        {"scroll", office(), office(40)},
    };
    return all;
}

// The body the sharer packs for this kind.
const Bytes& body(int kind) {
    static std::vector<Bytes> bodies = [] {
        std::vector<Bytes> out;
        for (const Kind& k : kinds()) {
            Picture values = k.current;
            if (!k.previous.empty())
                for (std::size_t i = 0; i < values.size(); ++i) values[i] ^= k.previous[i];
            Bytes b;
            share::packBody24(values.data(), W, H, 5, !k.previous.empty(), b);
            out.push_back(std::move(b));
        }
        return out;
    }();
    return bodies[static_cast<std::size_t>(kind)];
}

void BM_Libdeflate(benchmark::State& state) {
    const Bytes& raw = body(static_cast<int>(state.range(0)));
    share::Deflater d(static_cast<int>(state.range(1)));
    Bytes out;
    for (auto _ : state) benchmark::DoNotOptimize(d.compress(raw, out));
    state.counters["bytes"] = static_cast<double>(out.size());
    state.counters["raw"] = static_cast<double>(raw.size());
    state.SetLabel(kinds()[static_cast<std::size_t>(state.range(0))].name);
}

void BM_Zlib9(benchmark::State& state) {
    const Bytes& raw = body(static_cast<int>(state.range(0)));
    Bytes out;
    for (auto _ : state) benchmark::DoNotOptimize(VCTools::compressData(raw.data(), raw.size(), 9, out));
    state.counters["bytes"] = static_cast<double>(out.size());
    state.SetLabel(kinds()[static_cast<std::size_t>(state.range(0))].name);
}

// The sharer's work per frame after the capture: XOR against the last snapshot, pack, compress.
void BM_SharerFrame(benchmark::State& state) {
    const Kind& k = kinds()[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) {
        state.PauseTiming();
        share::FrameEncoder enc;
        TAppShareFrame header;
        if (!k.previous.empty()) enc.encode(k.previous, W, H, header);
        state.ResumeTiming();
        benchmark::DoNotOptimize(enc.encode(k.current, W, H, header).size());
    }
    state.SetLabel(k.name);
}

// The viewer's work per frame: inflate into the picture's buffer and paste the pieces.
void BM_ViewerFrame(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    share::Deflater d;
    Bytes packed;
    d.compress(body(kind), packed);
    TAppShareStruct s;
    s.PixFrmt = 6;
    s.TargetWidth = W;
    s.TargetHeight = H;
    s.PiecesPerLine = 5;
    auto picture = share::SharePicture::create(s);
    const bool xorFrame = !kinds()[static_cast<std::size_t>(kind)].previous.empty();
    for (auto _ : state) benchmark::DoNotOptimize(picture->applyFrame(xorFrame, packed));
    state.SetLabel(kinds()[static_cast<std::size_t>(kind)].name);
}

// The X server's first display; nothing (the benchmark skipped) without one.
std::optional<QRect> firstDisplay(benchmark::State& state) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no X server (DISPLAY)");
        return std::nullopt;
    }
    const auto displays = platform::ShareCapture::activeDisplays();
    if (displays.empty()) {
        state.SkipWithError("no display");
        return std::nullopt;
    }
    return displays.front().geometry;
}

// A snapshot of the X server's screen scaled to 1600 wide, through shared memory or XGetImage.
void BM_Snapshot(benchmark::State& state) {
    const auto area = firstDisplay(state);
    if (!area) return;
    const QRect g = *area;
    platform::ShareCapture capture(g, state.range(0) != 0);
    const auto target = std::min(g.width(), 1600);
    const int th = g.height() * target / g.width();
    std::vector<std::uint32_t> out;
    for (auto _ : state) benchmark::DoNotOptimize(capture.snapshot(target, th, out));
    state.SetLabel((capture.usesSharedMemory() ? "XShm " : "XGetImage ") + std::to_string(g.width()) + "x" +
                   std::to_string(g.height()) + " -> " + std::to_string(target));
}

// The sharer's whole interval on a still screen: a snapshot of the X server's screen scaled to
// 1600 wide, and the frame made of it. As a share of the 250 ms interval, this is the capture
// thread's CPU while nothing moves (its CPU time per iteration over 250 ms).
void BM_StillScreenFrame(benchmark::State& state) {
    const auto area = firstDisplay(state);
    if (!area) return;
    const QRect g = *area;
    platform::ShareCapture capture(g);
    const int target = std::min(g.width(), 1600);
    const int th = g.height() * target / g.width();
    share::FrameEncoder encoder;
    std::vector<std::uint32_t> snapshot;
    TAppShareFrame header;
    for (auto _ : state) {
        if (!capture.snapshot(target, th, snapshot)) {
            state.SkipWithError("snapshot failed");
            return;
        }
        benchmark::DoNotOptimize(encoder.encode(snapshot, target, th, header).size());
    }
}

}  // namespace

BENCHMARK(BM_Libdeflate)->ArgsProduct({{0, 1, 2, 3}, {6, 9}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Zlib9)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SharerFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ViewerFrame)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Snapshot)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StillScreenFrame)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
