#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/media/ShareCapture.h"

// X11 last: its macros collide with names in Qt's headers.
#include <X11/Xlib.h>

namespace veltrin::platform {
namespace {

// Fills rectangles of the root window; nothing composites them away on a bare X server.
struct RootPainter {
    Display* d = XOpenDisplay(nullptr);
    ~RootPainter() {
        if (d) XCloseDisplay(d);
    }
    void fill(unsigned long pixel, int x, int y, int w, int h) {
        GC gc = XCreateGC(d, DefaultRootWindow(d), 0, nullptr);
        XSetSubwindowMode(d, gc, IncludeInferiors);
        XSetForeground(d, gc, pixel);
        XFillRectangle(d, DefaultRootWindow(d), gc, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
        XFreeGC(d, gc);
        XSync(d, False);
    }
};

// A still screen is answered from what was kept; a change, or another size of the same screen,
// is read and scaled afresh — never a kept picture of another screen or size.
TEST(ShareCapture, StillScreensAreReusedAndChangesAndNewSizesAreNot) {
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    const auto displays = ShareCapture::activeDisplays();
    ASSERT_FALSE(displays.empty());
    const QRect g = displays.front().geometry;
    RootPainter root;
    ASSERT_NE(root.d, nullptr);
    const auto paintRoot = [&root](unsigned long pixel, int x, int y, int w, int h) { root.fill(pixel, x, y, w, h); };
    for (bool shm : {true, false}) {
        SCOPED_TRACE(shm ? "XShm" : "XGetImage");
        ShareCapture capture(g, shm);
        paintRoot(0x000000, g.x(), g.y(), g.width(), g.height());
        std::vector<std::uint32_t> first, still, changed, half, back;
        ASSERT_TRUE(capture.snapshot(g.width(), g.height(), first));
        ASSERT_TRUE(capture.snapshot(g.width(), g.height(), still));
        EXPECT_EQ(first, still);
        EXPECT_EQ(first[0] & 0xFFFFFFu, 0u);

        paintRoot(0xFF0000, g.x(), g.y(), 8, 8);  // red in the top left corner
        ASSERT_TRUE(capture.snapshot(g.width(), g.height(), changed));
        EXPECT_EQ(changed[0] & 0xFFFFFFu, 0x0000FFu);  // R in the low bits
        EXPECT_NE(changed, first);

        // The same screen at half the size, then the screen as it was at the earlier size.
        ASSERT_TRUE(capture.snapshot(g.width() / 2, g.height() / 2, half));
        EXPECT_EQ(half.size(), static_cast<std::size_t>(g.width() / 2) * static_cast<std::size_t>(g.height() / 2));
        EXPECT_EQ(half[0] & 0xFFFFFFu, 0x0000FFu);
        paintRoot(0x000000, g.x(), g.y(), 8, 8);
        ASSERT_TRUE(capture.snapshot(g.width() / 2, g.height() / 2, back));
        EXPECT_EQ(back[0] & 0xFFFFFFu, 0u);
        ASSERT_TRUE(capture.snapshot(g.width(), g.height(), back));
        EXPECT_EQ(back, first);
    }
}

}  // namespace
}  // namespace veltrin::platform
