#include "platform/media/InputInjector.h"

#include "platform/media/WindowsKeys.h"

// X11 last: its headers define macros that collide with names elsewhere.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace veltrin::platform {

struct InputInjector::Connection {
    Display* display = nullptr;
    ~Connection() {
        if (display) XCloseDisplay(display);
    }
};

InputInjector::InputInjector() : x_(std::make_unique<Connection>()) {
    x_->display = XOpenDisplay(nullptr);
    if (!x_->display) return;
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(x_->display, &event, &error, &major, &minor)) {
        XCloseDisplay(x_->display);
        x_->display = nullptr;
    }
}

InputInjector::~InputInjector() { releaseAll(); }

bool InputInjector::available() const { return x_->display != nullptr; }

void InputInjector::moveTo(int x, int y) {
    if (!x_->display) return;
    XTestFakeMotionEvent(x_->display, -1, x, y, CurrentTime);
    XFlush(x_->display);
}

void InputInjector::button(int button, bool down) {
    if (!x_->display || button < 1) return;
    const auto b = static_cast<unsigned>(button);
    // An up for a button not held would reach the application as a stray release.
    if (!down && !buttons_.contains(b)) return;
    XTestFakeButtonEvent(x_->display, b, down ? True : False, CurrentTime);
    XFlush(x_->display);
    if (down)
        buttons_.insert(b);
    else
        buttons_.erase(b);
}

void InputInjector::key(int windowsKey, bool down) {
    if (!x_->display) return;
    const KeySym sym = keysymForWindowsKey(windowsKey);
    if (sym == 0) return;
    const KeyCode code = XKeysymToKeycode(x_->display, sym);
    if (code == 0) return;
    if (!down && !keys_.contains(code)) return;
    XTestFakeKeyEvent(x_->display, code, down ? True : False, CurrentTime);
    XFlush(x_->display);
    if (down)
        keys_.insert(code);
    else
        keys_.erase(code);
}

void InputInjector::releaseAll() {
    if (!x_->display) return;
    for (unsigned code : keys_) XTestFakeKeyEvent(x_->display, code, False, CurrentTime);
    for (unsigned b : buttons_) XTestFakeButtonEvent(x_->display, b, False, CurrentTime);
    keys_.clear();
    buttons_.clear();
    XFlush(x_->display);
}

}  // namespace veltrin::platform
