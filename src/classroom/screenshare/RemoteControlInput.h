#pragma once

#include <optional>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include "wire/AppShareRecords.h"

namespace veltrin {

// Mouse flags of a control packet as this client sends them (bit 15: absolute coordinates), and
// the right-button flags a sharer also understands.
namespace ControlFlags {
inline constexpr int Move = 0x8001;
inline constexpr int LeftDown = 0x8002;
inline constexpr int LeftUp = 0x8004;
inline constexpr int LeftDownBit = 2;
inline constexpr int LeftUpBit = 4;
inline constexpr int RightDownBit = 8;
inline constexpr int RightUpBit = 16;
}  // namespace ControlFlags

// Windows virtual-key codes of the modifiers a viewer reports.
namespace WinKey {
inline constexpr int Shift = 16;
inline constexpr int Control = 17;
inline constexpr int Alt = 18;
inline constexpr int CapsLock = 20;
}  // namespace WinKey

// A point of the shared-screen view in the picture's pixels: the picture is drawn scaled to fit
// the view and centred, so the scale o is the larger of the two ratios (a 32-bit float).
QPointF translatePoint(QPointF viewPoint, QSizeF picture, QSizeF view);
// Where the picture is drawn in a view of that size.
QRectF fittedRect(QSizeF picture, QSizeF view);

// What the holder of remote control sends for its mouse and keys: a plain class that turns
// viewer events into control packets, remembering which modifiers it reported down.
class RemoteControlInput {
public:
    // Forgets the reported modifiers (control given or taken).
    void reset();

    // A mouse event at a picture point; nothing outside the picture (0..size inclusive).
    std::optional<TAppShareControlPacket> mouse(int flags, QPointF picturePoint, QSizeF picture) const;
    // A key by its Windows code (nothing for a key without one).
    std::optional<TAppShareControlPacket> key(int windowsKey, bool down) const;
    // The modifier state after a change, checked in the order Shift, Control, Option; one report
    // per change. Caps Lock reports down and up at once.
    std::vector<TAppShareControlPacket> flagsChanged(bool shift, bool control, bool option, bool capsLockKey);

private:
    bool lastShiftState_ = false;
    bool lastCtrlState_ = false;
    bool lastOptionState_ = false;
};

}  // namespace veltrin
