/*
 * Filters every key event of the application, passes each press straight to the handler and holds
 * each release back in a KeyHoldFilter, with a single-shot timer set for the earliest release due.
 * consumed_ keeps the handler's answer to a press, so that the key's events stay consumed or
 * passed on together.
 */
#include "PushToTalkMonitor.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <algorithm>
#include <chrono>

#include "platform/media/KeyCodes.h"

namespace veltrin {

PushToTalkMonitor::PushToTalkMonitor(Handler handler) : handler_(std::move(handler)) {
    releaseTimer_.setSingleShot(true);
    releaseTimer_.setTimerType(Qt::PreciseTimer);
    connect(&releaseTimer_, &QTimer::timeout, this, &PushToTalkMonitor::deliverDueReleases);
    // Installed on the application object, so it sees key events for every window, whatever has
    // the focus.
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

PushToTalkMonitor::~PushToTalkMonitor() {
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool PushToTalkMonitor::eventFilter(QObject* watched, QEvent* event) {
    const bool down = event->type() == QEvent::KeyPress;
    if (!down && event->type() != QEvent::KeyRelease) return QObject::eventFilter(watched, event);
    // A key reaches the top-level window first and then every widget of the focus chain; the
    // window's delivery is the one that happens exactly once.
    if (!watched->isWindowType()) return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const int virtualKey = virtualKeyFromQtKey(key->key(), key->modifiers().testFlag(Qt::KeypadModifier));
    // Keys with no virtual code (negative) are passed on untouched; returning true stops Qt
    // delivering the event further.
    if (virtualKey >= 0 && (down ? keyDown(virtualKey, key->isAutoRepeat()) : keyUp(virtualKey, key->isAutoRepeat())))
        return true;
    return QObject::eventFilter(watched, event);
}

bool PushToTalkMonitor::keyDown(int virtualKey, bool flaggedRepeat) {
    const bool isRepeat = filter_.press(virtualKey, flaggedRepeat);
    const bool consumed = handler_(virtualKey, true, isRepeat);
    consumed_[virtualKey] = consumed;
    scheduleNextRelease();
    return consumed;
}

bool PushToTalkMonitor::keyUp(int virtualKey, bool flaggedRepeat) {
    // A key that went down before this monitor watched: nothing to tell its release from.
    if (!filter_.release(virtualKey, KeyHoldFilter::Clock::now())) return handler_(virtualKey, false, flaggedRepeat);
    scheduleNextRelease();
    const auto it = consumed_.find(virtualKey);
    // A held-back release answers as its press did, so the window never sees a release whose press
    // was consumed.
    return it != consumed_.end() && it->second;
}

void PushToTalkMonitor::deliverDueReleases() {
    for (const int virtualKey : filter_.takeDue(KeyHoldFilter::Clock::now())) {
        consumed_.erase(virtualKey);
        // The handler's answer is ignored here, because the window already got its answer when the
        // key went up.
        handler_(virtualKey, false, false);
    }
    scheduleNextRelease();
}

void PushToTalkMonitor::scheduleNextRelease() {
    const auto next = filter_.nextDue();
    if (!next) {
        releaseTimer_.stop();
        return;
    }
    // Rounded up so the timer never fires before the release is due: 149.2 ms left gives 150 ms,
    // and a time already past is clamped to 0.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*next - KeyHoldFilter::Clock::now());
    releaseTimer_.start(std::max<std::chrono::milliseconds>(wait, std::chrono::milliseconds(0)));
}

}  // namespace veltrin
