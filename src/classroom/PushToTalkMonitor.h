#pragma once

#include <QObject>
#include <QTimer>

#include <functional>
#include <map>

#include "classroom/KeyHoldFilter.h"

namespace veltrin {

// Watches every key press and release of the application for the push-to-talk key, whatever has
// the focus. The handler gets the virtual key code, down or up, and the repeat flag, and answers
// whether it consumed the event. Installed for as long as the object lives.
//
// The handler sees a held key as it is held: one press, repeats, one release. The window system's
// release+press pairs of an auto-repeating key are told apart from a real release by KeyHoldFilter,
// so a release reaches the handler a short grace period after the key went up.
class PushToTalkMonitor final : public QObject {
public:
    using Handler = std::function<bool(int virtualKey, bool down, bool isRepeat)>;
    explicit PushToTalkMonitor(Handler handler);
    ~PushToTalkMonitor() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool keyDown(int virtualKey, bool flaggedRepeat);
    bool keyUp(int virtualKey, bool flaggedRepeat);
    void deliverDueReleases();
    void scheduleNextRelease();

    Handler handler_;
    KeyHoldFilter filter_;
    QTimer releaseTimer_;
    // Whether the handler consumed each held key's press; its held-back release answers the same.
    std::map<int, bool> consumed_;
};

}  // namespace veltrin
