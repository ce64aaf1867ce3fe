/*
 * Draws the running share's picture scaled to fit and, while remote control is on, turns
 * left-button mouse events and key events into control packets for the sink. Mouse points are
 * mapped from view to picture coordinates, and RemoteControlInput decides for each event whether a
 * packet results. SetControl resets that input state and switches the focus policy, so key events
 * reach the view only while control is held.
 */
#include "classroom/screenshare/VeltrinAppShareView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "core/VeltrinTools.h"
#include "platform/media/KeyCodes.h"

namespace veltrin {

VeltrinAppShareView::VeltrinAppShareView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sharedScreenView"));
    setAccessibleName(tr("Shared screen"));
    // Tracking makes moves without a pressed button arrive too, so the pointer position follows
    // the user while controlling.
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void VeltrinAppShareView::setPicture(QImage picture) {
    // Tested before the move: a null picture_ at start or after clearPicture makes the next
    // picture emit pictureShown.
    const bool first = picture_.isNull();
    picture_ = std::move(picture);
    update();
    if (first) emit pictureShown();
}

QRect VeltrinAppShareView::pictureRect() const {
    return fittedRect(QSizeF(picture_.size()), QSizeF(size())).toAlignedRect();
}

void VeltrinAppShareView::clearPicture() {
    picture_ = QImage();
    update();
}

void VeltrinAppShareView::SetControl(bool on) {
    controlOn_ = on;
    // Clears what input_ has gathered so far, so nothing carries over from before the switch.
    input_.reset();
    setFocusPolicy(on ? Qt::StrongFocus : Qt::NoFocus);
    if (on) setFocus(Qt::OtherFocusReason);
    emit controlChanged(on);
}

void VeltrinAppShareView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0x30, 0x33, 0x38));
    if (picture_.isNull()) return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(fittedRect(QSizeF(picture_.size()), QSizeF(size())), picture_);
}

void VeltrinAppShareView::send(const TAppShareControlPacket& packet) {
    if (sink_) sink_(packet);
}

void VeltrinAppShareView::sendMouse(int flags, QPointF viewPoint) {
    // The picture size is needed to map the point, so nothing is sent before the first picture.
    if (!controlOn_ || picture_.isNull()) return;
    const QSizeF pictureSize(picture_.size());
    const QPointF p = translatePoint(viewPoint, pictureSize, QSizeF(size()));
    // input_.mouse may yield no packet, in which case nothing is sent.
    if (auto packet = input_.mouse(flags, p, pictureSize)) send(*packet);
}

void VeltrinAppShareView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) sendMouse(ControlFlags::LeftDown, event->position());
    if (controlOn_) setFocus(Qt::MouseFocusReason);
}

void VeltrinAppShareView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) sendMouse(ControlFlags::LeftUp, event->position());
}

void VeltrinAppShareView::mouseMoveEvent(QMouseEvent* event) { sendMouse(ControlFlags::Move, event->position()); }

void VeltrinAppShareView::handleKey(QKeyEvent* event, bool down) {
    if (!controlOn_) {
        // Ignored so the key goes on to the parent widgets.
        event->ignore();
        return;
    }
    const int k = event->key();
    if (k == Qt::Key_Shift || k == Qt::Key_Control || k == Qt::Key_Alt || k == Qt::Key_CapsLock || k == Qt::Key_Meta) {
        // Modifier keys report their new state; the one that changed is known from the key itself.
        const Qt::KeyboardModifiers m = event->modifiers();
        // The changed key takes its state from down, the others from the reported modifiers; e.g.
        // pressing Shift while Control is held gives shift and control both true.
        const bool shift = k == Qt::Key_Shift ? down : m.testFlag(Qt::ShiftModifier);
        const bool control = k == Qt::Key_Control ? down : m.testFlag(Qt::ControlModifier);
        const bool option = k == Qt::Key_Alt ? down : m.testFlag(Qt::AltModifier);
        for (const auto& packet : input_.flagsChanged(shift, control, option, k == Qt::Key_CapsLock && down))
            send(packet);
        return;
    }
    // An auto-repeat release is dropped, so holding a key sends repeated presses without releases
    // between them.
    if (event->isAutoRepeat() && !down) return;
    const int local = virtualKeyFromQtKey(k, event->modifiers().testFlag(Qt::KeypadModifier));
    // Keys without a code of their own send nothing.
    const int windows = local < 0 ? 0 : VeltrinTools::MACKeyToWin(local);
    if (auto packet = input_.key(windows, down)) send(*packet);
}

void VeltrinAppShareView::keyPressEvent(QKeyEvent* event) { handleKey(event, true); }
void VeltrinAppShareView::keyReleaseEvent(QKeyEvent* event) { handleKey(event, false); }

// Tab belongs to the shared screen while control is held.
bool VeltrinAppShareView::focusNextPrevChild(bool next) { return controlOn_ ? false : QWidget::focusNextPrevChild(next); }

}  // namespace veltrin
