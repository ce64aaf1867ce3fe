/*
 * Provides the two in-place text editors, one line and several lines, used for typing on the
 * canvas. Each intercepts Escape and reports it by signal instead of letting the base class act on
 * it. Each also reports losing focus, except to a pop-up, so the owner decides whether the text is
 * kept.
 */
#include "whiteboard/CanvasTextField.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>

namespace veltrin::wb {

CanvasTextField::CanvasTextField(QWidget* parent) : QLineEdit(parent) {
    setFrame(true);
    // Width is recomputed on every text change, whether from typing or from setText.
    connect(this, &QLineEdit::textChanged, this, &CanvasTextField::fitWidthToText);
}

void CanvasTextField::fitWidthToText() {
    // The field is 30 pixels wider than the text's advance, and its height is left unchanged.
    resize(QFontMetrics(font()).horizontalAdvance(text()) + 30, height());
}

void CanvasTextField::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Escape is consumed here and never reaches QLineEdit.
        emit escapePressed();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CanvasTextField::focusOutEvent(QFocusEvent* event) {
    // The base class handles focus loss first, then the signal is sent.
    QLineEdit::focusOutEvent(event);
    // A pop-up (the field's own context menu) takes the focus only for a moment.
    if (event->reason() != Qt::PopupFocusReason) emit focusLost();
}

CanvasTextBox::CanvasTextBox(QWidget* parent) : QPlainTextEdit(parent) {
    setFrameShape(QFrame::Box);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // The frame is the text's; the box scrolls rather than growing over the board.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void CanvasTextBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        emit escapePressed();
        return;
    }
    // Only Ctrl+Return or Ctrl+Enter finishes. A plain Return goes to the base class and breaks
    // the line.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers().testFlag(Qt::ControlModifier)) {
        emit finishPressed();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CanvasTextBox::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason) emit focusLost();
}

}  // namespace veltrin::wb
