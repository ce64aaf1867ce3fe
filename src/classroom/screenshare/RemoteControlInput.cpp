/*
 * Maps points between the shared-screen view and the picture, and turns mouse events, keys and
 * modifier changes into control packets. flagsChanged builds its packets through key and keeps in
 * three flags which modifiers it last reported down; reset clears them.
 */
#include "classroom/screenshare/RemoteControlInput.h"

#include <cmath>

namespace veltrin {

QPointF translatePoint(QPointF p, QSizeF picture, QSizeF view) {
    const double w = picture.width(), h = picture.height(), W = view.width(), H = view.height();
    // Any empty size gives (-1, -1), which lies outside every picture, so mouse drops it.
    if (w <= 0 || h <= 0 || W <= 0 || H <= 0) return {-1, -1};
    // A relatively wider picture fills the width and leaves bars above and below. Example: picture
    // 200x100 in view 100x100 gives o = 2, and the bars are (100 - 50) / 2 = 25, so view point
    // (10, 25) maps to (20, 0).
    if (w / h > W / H) {
        const float o = static_cast<float>(w / W);
        return {p.x() * o, (p.y() - (H - h / o) / 2) * o};
    }
    const float o = static_cast<float>(h / H);
    return {(p.x() - (W - w / o) / 2) * o, p.y() * o};
}

QRectF fittedRect(QSizeF picture, QSizeF view) {
    // An empty picture or view gives a null rect.
    if (picture.isEmpty() || view.isEmpty()) return {};
    const QSizeF size = picture.scaled(view, Qt::KeepAspectRatio);
    return {(view.width() - size.width()) / 2, (view.height() - size.height()) / 2, size.width(), size.height()};
}

void RemoteControlInput::reset() { lastShiftState_ = lastCtrlState_ = lastOptionState_ = false; }

std::optional<TAppShareControlPacket> RemoteControlInput::mouse(int flags, QPointF p, QSizeF picture) const {
    if (picture.isEmpty() || p.x() < 0 || p.y() < 0 || p.x() > picture.width() || p.y() > picture.height())
        return std::nullopt;
    TAppShareControlPacket packet;
    packet.EventType = 1;
    packet.Param1 = flags;
    // Positions are scaled to 0..65535 across the picture, so the far edge gives 65535; x 100 of
    // width 200 gives 32767.5, rounded to 32768.
    packet.Param2 = static_cast<std::int32_t>(std::lround(p.x() * 65535 / picture.width()));
    packet.Param3 = static_cast<std::int32_t>(std::lround(p.y() * 65535 / picture.height()));
    return packet;
}

std::optional<TAppShareControlPacket> RemoteControlInput::key(int windowsKey, bool down) const {
    if (windowsKey <= 0 || windowsKey > 255) return std::nullopt;
    TAppShareControlPacket packet;
    packet.EventType = 0;
    // Param1 is 0 for down and 2 for up; the key code goes in Param6.
    packet.Param1 = down ? 0 : 2;
    packet.Param6 = static_cast<std::uint8_t>(windowsKey);
    return packet;
}

std::vector<TAppShareControlPacket> RemoteControlInput::flagsChanged(bool shift, bool control, bool option,
                                                                     bool capsLockKey) {
    auto report = [this](int code, bool down) {
        // Every WinKey code lies within 1..255, so key always returns a packet here.
        return std::vector<TAppShareControlPacket>{*key(code, down)};
    };
    // Only the first changed modifier is reported per call: if Shift and Control go down together,
    // this call reports Shift and Control is reported at a later call.
    if (shift && !lastShiftState_) {
        lastShiftState_ = true;
        return report(WinKey::Shift, true);
    }
    if (!shift && lastShiftState_) {
        lastShiftState_ = false;
        return report(WinKey::Shift, false);
    }
    if (control && !lastCtrlState_) {
        lastCtrlState_ = true;
        return report(WinKey::Control, true);
    }
    if (!control && lastCtrlState_) {
        lastCtrlState_ = false;
        return report(WinKey::Control, false);
    }
    if (option && !lastOptionState_) {
        lastOptionState_ = true;
        return report(WinKey::Alt, true);
    }
    if (!option && lastOptionState_) {
        lastOptionState_ = false;
        return report(WinKey::Alt, false);
    }
    // Caps Lock is reported only when no modifier changed in this call.
    if (capsLockKey) return {*key(WinKey::CapsLock, true), *key(WinKey::CapsLock, false)};
    return {};
}

}  // namespace veltrin
