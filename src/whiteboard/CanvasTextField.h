#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>

namespace veltrin::wb {

// The in-place field in which text is typed on the canvas. Its width follows its text; Return,
// Escape and the loss of focus are reported so the canvas decides what becomes of the text.
class CanvasTextField final : public QLineEdit {
    Q_OBJECT

public:
    explicit CanvasTextField(QWidget* parent);

signals:
    void escapePressed();
    void focusLost();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void fitWidthToText();
};

// The in-place field for a text of several lines, at the text's own frame. Return breaks the line,
// so the text is finished by Ctrl+Return or by leaving the field; Escape drops it, as in the
// one-line field.
class CanvasTextBox final : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit CanvasTextBox(QWidget* parent);

signals:
    void escapePressed();
    void finishPressed();
    void focusLost();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

}  // namespace veltrin::wb
