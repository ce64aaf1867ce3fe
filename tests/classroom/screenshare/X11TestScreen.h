/*
 * Opens the display named by the environment in the constructor and keeps the root window's size
 * and one graphics context until destruction; open() reports whether that worked, and every other
 * member assumes it did. Painting goes straight onto the root window and is synced, so a capture
 * taken right after fill already sees it. The pointer, button and key queries read the server's
 * live state on each call, so tests poll them until remote input has arrived.
 */
#pragma once

// A known picture on the X server the test runs on (Xvfb): the root window's background in four
// solid quadrants, areas painted over it, the pointer's place and the keys held down.

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstring>
#include <vector>

namespace veltrin::testing {

class X11TestScreen {
public:
    // With a null name XOpenDisplay uses the DISPLAY environment variable; on failure every other
    // field stays at its default.
    X11TestScreen() : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        root_ = DefaultRootWindow(display_);
        XWindowAttributes a{};
        XGetWindowAttributes(display_, root_, &a);
        width_ = a.width;
        height_ = a.height;
        gc_ = XCreateGC(display_, root_, 0, nullptr);
    }
    ~X11TestScreen() {
        if (!display_) return;
        XFreeGC(display_, gc_);
        XCloseDisplay(display_);
    }
    X11TestScreen(const X11TestScreen&) = delete;
    X11TestScreen& operator=(const X11TestScreen&) = delete;

    bool open() const { return display_ != nullptr; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Red, green, blue and white quadrants.
    void paintQuadrants() {
        const unsigned long colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        // Quadrant q sits at column q % 2 and row q / 2: q = 1 gives x = width / 2, y = 0 (green,
        // top right), and q = 2 gives x = 0, y = height / 2 (blue, bottom left).
        for (int q = 0; q < 4; ++q) fill(q % 2 * width_ / 2, q / 2 * height_ / 2, width_ / 2, height_ / 2, colours[q]);
    }
    void fill(int x, int y, int w, int h, unsigned long rgb) {
        XSetForeground(display_, gc_, rgb);
        // IncludeInferiors lets the fill cover child windows, so nothing on the root hides the
        // known picture.
        XSetSubwindowMode(display_, gc_, IncludeInferiors);
        XFillRectangle(display_, root_, gc_, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h));
        // XSync waits until the server has drawn the rectangle, so a snapshot taken next cannot
        // miss it.
        XSync(display_, False);
    }

    void pointer(int& x, int& y) {
        Window r = 0, child = 0;
        int wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(display_, root_, &r, &child, &x, &y, &wx, &wy, &mask);
    }
    unsigned buttonMask() {
        Window r = 0, child = 0;
        int x = 0, y = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(display_, root_, &r, &child, &x, &y, &wx, &wy, &mask);
        // Only buttons 1 to 3 are kept, so modifier bits in the mask never make a released button
        // look held.
        return mask & (Button1Mask | Button2Mask | Button3Mask);
    }
    bool keyHeld(KeySym sym) {
        char keys[32];
        XQueryKeymap(display_, keys);
        const KeyCode code = XKeysymToKeycode(display_, sym);
        // The keymap holds one bit per keycode, bit code % 8 of byte code / 8; a keysym without a
        // keycode counts as not held.
        return code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0;
    }
    bool anyKeyHeld() {
        char keys[32];
        XQueryKeymap(display_, keys);
        // Any set bit in any of the 32 bytes counts, whatever key it is.
        for (char k : keys)
            if (k != 0) return true;
        return false;
    }

private:
    Display* display_ = nullptr;
    Window root_ = 0;
    GC gc_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace veltrin::testing
