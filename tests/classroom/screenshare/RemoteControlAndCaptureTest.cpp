// The viewer's side of remote control (point translation, the modifiers' order) and the capture
// thread's pacing, back-pressure and XOR chain, without a window system or a network.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "classroom/screenshare/AppShareProcessor.h"
#include "classroom/screenshare/RemoteControlInput.h"
#include "platform/media/WindowsKeys.h"
#include "screenshare/codec/SharePicture.h"

using namespace std::chrono_literals;

namespace veltrin {
namespace {

// The view point is scaled by the larger of the two size ratios and offset by the bars. 1600 × 900
// in 800 × 600 gives a factor of 2 and a 450-point-high picture, so (400, 75) becomes ((400 − 0) ×
// 2, (75 − 75) × 2) = (800, 0). 900 × 1600 in 600 × 800 gives a factor of 2 and a 450-point-wide
// picture, with 75 points on each side.
TEST(TranslatePoint, FitsThePictureAndCentresIt) {
    struct Case {
        QSizeF picture, view;
        QPointF in, out;
    } cases[] = {
        // 1600 × 900 in 800 × 600: o = 2, 75 points above and below.
        {{1600, 900}, {800, 600}, {400, 75}, {800, 0}},
        {{1600, 900}, {800, 600}, {800, 525}, {1600, 900}},
        {{1600, 900}, {800, 600}, {0, 300}, {0, 450}},
        // Taller than the view: bars left and right.
        {{900, 1600}, {600, 800}, {75, 0}, {0, 0}},
        {{900, 1600}, {600, 800}, {300, 400}, {450, 800}},
    };
    for (const Case& c : cases) {
        const QPointF p = translatePoint(c.in, c.picture, c.view);
        // The tolerance absorbs floating-point error, and the streamed input names the failing
        // case.
        EXPECT_NEAR(p.x(), c.out.x(), 0.01) << c.in.x() << "," << c.in.y();
        EXPECT_NEAR(p.y(), c.out.y(), 0.01) << c.in.x() << "," << c.in.y();
    }
    // The fitted rectangle is the picture's area in the view: 800 × 450 starting 75 points down.
    EXPECT_EQ(fittedRect({1600, 900}, {800, 600}), QRectF(0, 75, 800, 450));
}

// Picture coordinates are scaled to 0..65535, so the far corner (1600, 900) reaches 65535 on both
// axes.
TEST(RemoteControlInput, MousePacketsScaleToTheFullRangeAndStayInsideThePicture) {
    RemoteControlInput input;
    const QSizeF picture(1600, 900);
    auto corner = input.mouse(ControlFlags::LeftDown, {1600, 900}, picture);
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->EventType, 1);
    EXPECT_EQ(corner->Param1, 32770);
    EXPECT_EQ(corner->Param2, 65535);
    EXPECT_EQ(corner->Param3, 65535);
    auto middle = input.mouse(ControlFlags::Move, {800, 450}, picture);
    EXPECT_EQ(middle->Param1, 32769);
    // 800 / 1600 × 65535 = 32767.5, which rounds up to 32768.
    EXPECT_EQ(middle->Param2, 32768);  // round(32767.5)
    // Even half a point past any edge yields no packet, so clicks on the bars send nothing.
    for (QPointF outside : {QPointF(-0.5, 10), QPointF(10, -1), QPointF(1600.5, 10), QPointF(10, 900.5)})
        EXPECT_FALSE(input.mouse(ControlFlags::Move, outside, picture)) << outside.x() << "," << outside.y();
    auto key = input.key(0x41, false);
    EXPECT_EQ(key->EventType, 0);
    // With false, Param1 is 2, the same value the modifier test gets for a release, and Param6
    // carries the key code unchanged.
    EXPECT_EQ(key->Param1, 2);
    EXPECT_EQ(key->Param6, 0x41);
    // Key code 0 yields no packet at all.
    EXPECT_FALSE(input.key(0, true));
}

TEST(RemoteControlInput, ModifiersReportOneChangeAtATimeInOrder) {
    RemoteControlInput input;
    // Reduces each packet to (key code, Param1): 0 on a press, 2 on a release.
    auto codes = [](const std::vector<TAppShareControlPacket>& packets) {
        std::vector<std::pair<int, int>> out;
        for (const auto& p : packets) out.emplace_back(p.Param6, p.Param1);
        return out;
    };
    using V = std::vector<std::pair<int, int>>;
    EXPECT_EQ(codes(input.flagsChanged(true, false, false, false)), (V{{16, 0}}));
    EXPECT_EQ(codes(input.flagsChanged(true, true, false, false)), (V{{17, 0}}));
    // Both released in one event: Shift first, Control with the next event.
    EXPECT_EQ(codes(input.flagsChanged(false, false, false, false)), (V{{16, 2}}));
    EXPECT_EQ(codes(input.flagsChanged(false, false, false, false)), (V{{17, 2}}));
    EXPECT_EQ(codes(input.flagsChanged(false, false, true, false)), (V{{18, 0}}));
    EXPECT_EQ(codes(input.flagsChanged(false, false, false, false)), (V{{18, 2}}));
    // The fourth flag reports a press and its release together from a single call.
    EXPECT_EQ(codes(input.flagsChanged(false, false, false, true)), (V{{20, 0}, {20, 2}}));
    EXPECT_TRUE(input.flagsChanged(false, false, false, false).empty());
    // reset() forgets the held Shift, so the same flags are reported again as a new press instead
    // of as no change.
    input.flagsChanged(true, false, false, false);
    input.reset();
    EXPECT_EQ(codes(input.flagsChanged(true, false, false, false)), (V{{16, 0}}));
}

// The sharer's one table: letters, digits, modifiers and function keys have keysyms; codes without
// a key (0 among them, which must not type "a") have none and inject nothing.
TEST(WindowsKeys, MapToKeysymsOrToNothing) {
    struct Case {
        int windows;
        unsigned long keysym;
    } cases[] = {
        {0x41, 0x61},    {0x5A, 0x7A},    {0x30, 0x30},   {0x39, 0x39},   {0x10, 0xFFE1}, {0x11, 0xFFE3},
        {0x12, 0xFFE9},  {0x14, 0xFFE5},  {0x0D, 0xFF0D}, {0x08, 0xFF08}, {0x25, 0xFF51}, {0x28, 0xFF54},
        {0x70, 0xFFBE},  {0x87, 0xFFD5},  {0x60, 0xFFB0}, {0xBA, 0x3B},   {0xDE, 0x27},   {0x2E, 0xFFFF},
        {0, 0},          {0x07, 0},       {0x0A, 0},      {0x88, 0},      {0xFF, 0},      {-1, 0},
        {256, 0},
    };
    // The Windows code is streamed so that a failure names its row.
    for (const Case& c : cases) EXPECT_EQ(platform::keysymForWindowsKey(c.windows), c.keysym) << c.windows;
}

// The connection as the capture sees it: a queue size the test sets, frames collected.
class FakeOutput final : public AppShareOutput {
public:
    // The test stores byte counts here to act as data queued on the connection.
    std::size_t pendingOutput() override { return pending.load(); }
    // bytesPerSecond stays 0 in every test here.
    int maxQueue() override { return bytesPerSecond; }
    // Called on the capture thread; the body is copied because the span is only valid during the
    // call, and the lock guards against the test reading at the same moment.
    void sendFrame(const TAppShareFrame& header, std::span<const std::uint8_t> body) override {
        std::lock_guard lock(mutex);
        headers.push_back(header);
        bodies.emplace_back(body.begin(), body.end());
    }
    // Atomic because the stop is sent from the capture thread while the test reads the count.
    void sendStop() override { stops++; }

    std::atomic<std::size_t> pending{0};
    int bytesPerSecond = 0;
    std::atomic<int> stops{0};
    std::mutex mutex;
    std::vector<TAppShareFrame> headers;
    std::vector<Bytes> bodies;
    std::size_t frames() {
        std::lock_guard lock(mutex);
        return headers.size();
    }
};

// Polls up to 500 times, 10 ms apart (about 5 s), and returns false when the condition never
// holds.
bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 500; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(AppShareProcessor, ThresholdFollowsTheConnectionSpeedSetting) {
    // A setting of 0 falls back to 262144, 100000 is used as it is, and 5000000 is capped at
    // 262144.
    EXPECT_EQ(AppShareProcessor::thresholdFor(0), 262144u);
    EXPECT_EQ(AppShareProcessor::thresholdFor(100000), 100000u);
    EXPECT_EQ(AppShareProcessor::thresholdFor(5000000), 262144u);
}

// Frame 0 is the key frame; snapshots skipped under back-pressure get no number and the next
// frame is XORed against the last one sent, so a viewer stays exact; stopping sends the stop.
TEST(AppShareProcessor, KeyFrameBackPressureAndTheChain) {
    auto output = std::make_shared<FakeOutput>();
    // Atomic because the capture thread reads it while the test changes it.
    std::atomic<std::uint32_t> shade{1};
    const int w = 9, h = 4;
    auto source = [&](int width, int height, std::vector<std::uint32_t>& out) {
        // Each pixel gets full alpha over the current shade, so each snapshot is a single colour.
        out.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0xFF000000u | shade.load());
        return true;
    };
    {
        AppShareProcessor processor(source, output, w, h, 5, 5);
        ASSERT_TRUE(eventually([&] { return output->frames() >= 2; }));
        // One byte over the 262144 threshold that thresholdFor(0) gives.
        output->pending = 262145;  // just over the threshold
        const std::size_t before = output->frames();
        shade = 0x00ABCDEF;
        ASSERT_TRUE(eventually([&] { return processor.skippedCount() >= 3; }));
        // At most one frame that was already in flight may slip through before skipping starts.
        EXPECT_LE(output->frames(), before + 1);
        // Being exactly at the threshold is not over it, so sending resumes.
        output->pending = 262144;  // at the threshold frames go out again
        ASSERT_TRUE(eventually([&] { return output->frames() >= before + 3; }));
        // Stop sends the stop once; the destructor at the end of the block must not send a second
        // one.
        processor.Stop();
        EXPECT_EQ(output->stops.load(), 1);
    }
    EXPECT_EQ(output->stops.load(), 1);

    // A viewer set up with the same pixel format, size and pieces per line replays the frames in
    // order.
    TAppShareStruct s;
    s.PixFrmt = 6;
    s.TargetWidth = w;
    s.TargetHeight = h;
    s.PiecesPerLine = 5;
    auto viewer = share::SharePicture::create(s);
    std::lock_guard lock(output->mutex);
    for (std::size_t i = 0; i < output->headers.size(); ++i) {
        // Frame numbers stay contiguous even though snapshots were skipped.
        EXPECT_EQ(output->headers[i].FrameNo, static_cast<int>(i));
        EXPECT_EQ(output->headers[i].KeyFrame, i == 0);
        EXPECT_EQ(output->headers[i].XorFrame, i != 0);
        // A frame XORed against anything other than the viewer's current picture would be dropped
        // here.
        ASSERT_NE(viewer->applyFrame(output->headers[i].XorFrame, output->bodies[i]), share::SharePicture::Outcome::Dropped);
    }
    // The last shade, 0x00ABCDEF, ends up in the first pixel with its lowest byte first.
    EXPECT_EQ(viewer->rgba()[0], 0xEF);
    EXPECT_EQ(viewer->rgba()[1], 0xCD);
    EXPECT_EQ(viewer->rgba()[2], 0xAB);
}

TEST(AppShareProcessor, StopsAtOnceInTheMiddleOfAnInterval) {
    auto output = std::make_shared<FakeOutput>();
    auto source = [](int width, int height, std::vector<std::uint32_t>& out) {
        out.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        return true;
    };
    // The thread waits between snapshots, so once the first frame is out it sits in the middle of
    // an interval.
    AppShareProcessor processor(source, output, 4, 4, 60000, 1);
    ASSERT_TRUE(eventually([&] { return output->frames() == 1; }));
    const auto start = std::chrono::steady_clock::now();
    processor.Stop();
    // Stop has to cut that wait short rather than let it run out, and it still sends exactly one
    // stop.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(output->stops.load(), 1);
}

}  // namespace
}  // namespace veltrin
