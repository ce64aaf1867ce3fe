#pragma once

#include <memory>
#include <set>

namespace veltrin::platform {

// Input events injected into the X server at the hardware-event level (XTest), on a connection
// of its own. It remembers every key and button it left down, so that control can be taken away
// without leaving anything held. One thread at a time.
class InputInjector {
public:
    InputInjector();
    ~InputInjector();
    InputInjector(const InputInjector&) = delete;
    InputInjector& operator=(const InputInjector&) = delete;

    // False without an X server or without its XTest extension: every call then does nothing.
    bool available() const;

    // Root-window pixel coordinates.
    void moveTo(int x, int y);
    // X buttons: 1 left, 3 right.
    void button(int button, bool down);
    bool buttonHeld() const { return !buttons_.empty(); }
    // A Windows virtual-key code; codes without a key inject nothing.
    void key(int windowsKey, bool down);
    // Lets go of every key and button this injector holds down.
    void releaseAll();

private:
    struct Connection;
    std::unique_ptr<Connection> x_;
    std::set<unsigned> keys_;     // X key codes held down
    std::set<unsigned> buttons_;  // X buttons held down
};

}  // namespace veltrin::platform
