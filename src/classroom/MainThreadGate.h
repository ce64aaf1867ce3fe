#pragma once

#include <QCoreApplication>

#include <memory>
#include <type_traits>
#include <utility>

#include "classroom/MainThread.h"

namespace veltrin {

// The door through which a classroom's network and media threads reach its features on the main
// thread. Every marshaller of one classroom shares it; close() (main thread) shuts it for all of
// them at once: work that arrives afterwards, or that was queued before and runs afterwards, does
// nothing, and a waiting caller gets a value-initialised answer. Shared by every thread that may
// still call in, so it outlives them all.
class MainThreadGate final : public std::enable_shared_from_this<MainThreadGate> {
public:
    static std::shared_ptr<MainThreadGate> create() { return std::shared_ptr<MainThreadGate>(new MainThreadGate); }

    // Main thread only.
    void close() { open_ = false; }

    // The application object is the context: it lives on the main thread for as long as any thread
    // can call in, so posting to it is always valid; whether the work still counts is decided when
    // it runs.
    template <typename F>
    void post(F&& work) {
        postToMain(QCoreApplication::instance(), [self = shared_from_this(), work = std::forward<F>(work)]() mutable {
            if (self->open_) work();
        });
    }

    template <typename F>
    auto wait(F&& work) -> std::invoke_result_t<F&> {
        using R = std::invoke_result_t<F&>;
        auto self = shared_from_this();
        return postAndWait(QCoreApplication::instance(), [&self, &work]() -> R {
            if (self->open_) return work();
            return R();
        });
    }

private:
    MainThreadGate() = default;

    // Main thread only.
    bool open_ = true;
};

// The base of a feature's marshaller: it implements the feature's entry-point interface for the
// reader threads by re-posting each call through the gate to the feature object on the main thread,
// waiting or not as each entry point's contract says. The feature object must live until the gate
// is closed.
template <class Interface>
class Marshalled : public Interface {
public:
    using Target = Interface;

    Marshalled(std::shared_ptr<MainThreadGate> gate, Interface& target) : gate_(std::move(gate)), target_(target) {}

protected:
    // [post]: `work` gets the target and must own copies of its arguments.
    template <typename F>
    void post(F&& work) {
        gate_->post([target = &target_, work = std::forward<F>(work)]() mutable { work(*target); });
    }
    // [wait]: arguments may be borrowed.
    template <typename F>
    auto wait(F&& work) {
        return gate_->wait([this, &work]() { return work(target_); });
    }

private:
    std::shared_ptr<MainThreadGate> gate_;
    Interface& target_;
};

}  // namespace veltrin
