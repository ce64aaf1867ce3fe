/*
 * A widget that hosts a CanvasInteraction and is its CanvasSurface: mouse, wheel and key events go
 * to the interaction, which calls back here to repaint, draw live stroke segments, open or take
 * the text field, pick a picture, set the cursor and move the pointer overlay. A paint copies the
 * interaction's pan offsets into the appearance, lets the BoardRenderer paint board and objects,
 * hands the placement it used back to the interaction, then overlays the live stroke layer. Input
 * handlers and resize recompute the placement before the interaction maps any point, so the board
 * point under the mouse matches what is on screen.
 */
#include "whiteboard/TActivePaintBox.h"

#include <algorithm>

#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "core/Resources.h"
#include "platform/media/KeyCodes.h"
#include "whiteboard/CanvasCursors.h"
#include "whiteboard/CanvasTextField.h"
#include "whiteboard/ImageCodec.h"
#include "whiteboard/PaintObjectRenderer.h"
#include "wire/Log.h"

namespace veltrin::wb {

namespace {

// Pointer images are shown at 24×24, keeping their aspect ratio.
QPixmap pointerPixmap(int index) {
    QPixmap pixmap;
    const QString path = resourcePath(ResourceFolder::Icons, PaintObjectRenderer::pointerImageName(index));
    if (!path.isEmpty() && pixmap.load(path)) return pixmap.scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Without the resource files the pointer is still visible.
    pixmap = QPixmap(24, 24);
    // The fallback is a semi-transparent red dot on a transparent 24-pixel square.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(220, 30, 30, 200));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(4, 4, 16, 16));
    return pixmap;
}

}  // namespace

TActivePaintBox::TActivePaintBox(QWidget* parent)
    : QWidget(parent), logic_(*this), pointerOverlay_(new QLabel(this)) {
    // Qt skips clearing the background before each paint; the renderer's picture is painted over
    // the whole widget instead.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, move events arrive only while a button is held, which is the only case
    // mouseMoveEvent handles.
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    // Default board of 1600×1200 fitted to the widget until setBoardSize and setScaleType change
    // it.
    appearance_.originalW = 1600;
    appearance_.originalH = 1200;
    appearance_.scaleType = kFitBoard;
    appearance_.boardLoaded = true;
    // The overlay lets clicks through to the canvas beneath it.
    pointerOverlay_->setAttribute(Qt::WA_TransparentForMouseEvents);
    pointerOverlay_->resize(24, 24);
    pointerOverlay_->hide();
    // Applies the interaction's first cursor now that the widget and its members exist.
    logic_.updateCursor();
    // A resize, zoom or pan of a full board must not hold the window for a whole redraw: the new
    // picture is built aside, and its builder asks for the paint that shows it.
    renderer_.setProgressive(
        true, [this] { QMetaObject::invokeMethod(this, qOverload<>(&QWidget::update), Qt::QueuedConnection); });
}

TActivePaintBox::~TActivePaintBox() {
    // The field must not report its loss of focus to a canvas being destroyed.
    if (textField_) textField_->disconnect(this);
    if (textBox_) textBox_->disconnect(this);
}

void TActivePaintBox::setBoardSize(std::int32_t originalW, std::int32_t originalH) {
    appearance_.originalW = originalW;
    appearance_.originalH = originalH;
    update();
}

void TActivePaintBox::setScaleType(std::int32_t scaleType) {
    appearance_.scaleType = scaleType;
    // A change of scale mode drops any pan, so the board starts again from its unpanned place.
    logic_.resetPan();
    update();
}

BoardPlacement TActivePaintBox::currentPlacement() const {
    // Computed from the widget size and the interaction's current offsets only, without painting.
    return placeBoard(QSizeF(size()), appearance_.originalW, appearance_.originalH, appearance_.scaleType,
                      logic_.dxOfset(), logic_.dyOfset());
}

// Called before the interaction maps a point, so it uses the placement the next paint will show.
void TActivePaintBox::syncPlacement() { logic_.setPlacement(currentPlacement()); }

void TActivePaintBox::SetReadOnly(bool readOnly) {
    // An open text field is closed without keeping its text before typing is disallowed.
    if (readOnly && hasTextField()) logic_.closeTextTyper(false);
    logic_.SetReadOnly(readOnly);
    // A read-only canvas takes no keyboard focus, so keys reach other widgets.
    setFocusPolicy(readOnly ? Qt::NoFocus : Qt::StrongFocus);
}

// ---- painting

void TActivePaintBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The interaction owns the pan; the appearance gets its values just before each paint.
    appearance_.dxOfset = logic_.dxOfset();
    appearance_.dyOfset = logic_.dyOfset();
    // The object being drawn is painted only in draw mode.
    const TPaintObject* inProgress = logic_.CanvasMode() == kDrawMode ? logic_.newPaintObject() : nullptr;
    const BoardPlacement placement = renderer_.paint(p, size(), appearance_, logic_.objects(), inProgress);
    // The renderer may paint a kept picture, so the placement it reports, rather than a recomputed
    // one, is what the interaction maps input with.
    logic_.setPlacement(placement);
    // The live layer is drawn only while it holds stroke segments.
    if (!liveDirty_.isEmpty()) p.drawImage(QPointF(0, 0), liveLayer_);
    placePointerOverlay();
}

QImage TActivePaintBox::boardImage() const {
    QImage image(size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    BoardAppearance a = appearance_;
    a.dxOfset = logic_.dxOfset();
    a.dyOfset = logic_.dyOfset();
    // paintDirect paints synchronously here, unlike the progressive path used by paintEvent, and
    // no stroke in progress is included.
    BoardRenderer::paintDirect(p, size(), a, logic_.objects(), nullptr);
    return image;
}

void TActivePaintBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    syncPlacement();
    placePointerOverlay();
}

void TActivePaintBox::drawLiveSegment(const QPointF& from, const QPointF& to, const QColor& color, double width) {
    const qreal dpr = devicePixelRatioF();
    // The layer matches the widget in device pixels; a change of size or pixel ratio starts a new
    // empty layer and forgets the dirty area.
    if (liveLayer_.size() != size() * dpr) {
        liveLayer_ = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        liveLayer_.setDevicePixelRatio(dpr);
        liveLayer_.fill(Qt::transparent);
        liveDirty_ = QRect();
    }
    QPainter p(&liveLayer_);
    p.setRenderHint(QPainter::Antialiasing, true);
    QPen pen(color);
    pen.setWidthF(width);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.drawLine(from, to);
    // The repainted area is grown by half the pen width plus 2 pixels: a width of 6 gives a margin
    // of 5 round the segment.
    const int margin = static_cast<int>(width / 2) + 2;
    const QRect dirty = QRectF(from, to).normalized().toAlignedRect().adjusted(-margin, -margin, margin, margin);
    // The union of all segments since the last clear, so clearLiveStroke erases only what was
    // drawn.
    liveDirty_ |= dirty;
    update(dirty);
}

void TActivePaintBox::clearLiveStroke() {
    if (liveDirty_.isEmpty()) return;
    QPainter p(&liveLayer_);
    // Clear mode makes the dirty area fully transparent again, so the board shows through once it
    // is repainted.
    p.setCompositionMode(QPainter::CompositionMode_Clear);
    p.fillRect(liveDirty_, Qt::transparent);
    update(liveDirty_);
    liveDirty_ = QRect();
}

// ---- pointer

void TActivePaintBox::showPointer(std::int32_t x, std::int32_t y, std::int32_t pointerIndex) {
    // A negative index hides the pointer.
    showPointerAt(x, y, pointerIndex >= 0, pointerIndex);
}

void TActivePaintBox::showPointerAt(std::int32_t x, std::int32_t y, bool show, std::int32_t index) {
    if (!show) {
        pointerOverlay_->hide();
        pointerIndex_ = -1;
        // Forgetting the loaded image makes the next show load its pixmap again.
        loadedPointerIndex_ = -1;
        return;
    }
    // Negative coordinates are held at 0.
    pointerX_ = std::max(0, x);
    pointerY_ = std::max(0, y);
    pointerIndex_ = index;
    // The pixmap is loaded only when the index changes, not on every move.
    if (loadedPointerIndex_ != index) {
        pointerOverlay_->setPixmap(pointerPixmap(index));
        loadedPointerIndex_ = index;
    }
    placePointerOverlay();
    pointerOverlay_->show();
    // Raised so the pointer stays above the text field and other children.
    pointerOverlay_->raise();
}

bool TActivePaintBox::pointerShown() const { return !pointerOverlay_->isHidden(); }
QRect TActivePaintBox::pointerOverlayFrame() const { return pointerOverlay_->geometry(); }

void TActivePaintBox::placePointerOverlay() {
    // Nothing to place while no pointer is shown.
    if (pointerIndex_ < 0) return;
    // The board point goes through the interaction's current placement, so the overlay follows
    // zoom and pan.
    pointerOverlay_->setGeometry(pointerFrame(logic_.placement(), pointerX_, pointerY_));
}

// ---- input

void TActivePaintBox::mousePressEvent(QMouseEvent* event) {
    // Only left and right buttons reach the interaction; other buttons go to QWidget.
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return QWidget::mousePressEvent(event);
    // Remembered so a right release calls rightMouseUp only when the press was also right.
    pressedRight_ = event->button() == Qt::RightButton;
    if (!ReadOnly()) setFocus(Qt::MouseFocusReason);
    syncPlacement();
    // Both the widget-local point and the same point in the parent's coordinates are passed.
    logic_.mouseDown(event->position(), mapToParent(event->position()));
    event->accept();
}

void TActivePaintBox::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & (Qt::LeftButton | Qt::RightButton))) return QWidget::mouseMoveEvent(event);
    logic_.mouseDragged(event->position(), mapToParent(event->position()));
    event->accept();
}

void TActivePaintBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return QWidget::mouseReleaseEvent(event);
    logic_.mouseUp(event->position());
    // A right release gets both calls: mouseUp first, then rightMouseUp.
    if (event->button() == Qt::RightButton && pressedRight_) logic_.rightMouseUp(event->position());
    pressedRight_ = false;
    event->accept();
}

void TActivePaintBox::wheelEvent(QWheelEvent* event) {
    const QPointF delta = !event->pixelDelta().isNull() ? QPointF(event->pixelDelta())
                                                        : QPointF(event->angleDelta()) / 8.0;
    logic_.scrollBy(delta.x(), delta.y());
    event->accept();
}

void TActivePaintBox::keyPressEvent(QKeyEvent* event) {
    // The Qt key is mapped to a virtual key code; a negative result means no mapping and the key
    // is not offered to the interaction.
    const int key = virtualKeyFromQtKey(event->key(), event->modifiers().testFlag(Qt::KeypadModifier));
    if (key >= 0 && logic_.keyDown(key)) {
        event->accept();
        return;
    }
    // Keys the interaction does not handle go to QWidget and so on to the parent.
    QWidget::keyPressEvent(event);
}

// ---- text field

void TActivePaintBox::openTextField(const QRectF& frame, const QString& text, bool multiLine, const QFont& font,
                                    const QColor& color) {
    QWidget* field = nullptr;
    if (multiLine) {
        auto* box = new CanvasTextBox(this);
        textBox_ = box;
        // In the multi-line box, finishing or losing focus keeps the text and escape goes to the
        // interaction; Return is not connected, so it stays a line break.
        connect(box, &CanvasTextBox::finishPressed, this, [this] { logic_.closeTextTyper(true); });
        connect(box, &CanvasTextBox::escapePressed, this, [this] { logic_.textTyperEscape(); });
        connect(box, &CanvasTextBox::focusLost, this, [this] { logic_.closeTextTyper(true); });
        field = box;
    } else {
        auto* line = new CanvasTextField(this);
        textField_ = line;
        // In the one-line field, Return goes to textTyperReturn rather than closing directly.
        connect(line, &QLineEdit::returnPressed, this, [this] { logic_.textTyperReturn(); });
        connect(line, &CanvasTextField::escapePressed, this, [this] { logic_.textTyperEscape(); });
        connect(line, &CanvasTextField::focusLost, this, [this] { logic_.closeTextTyper(true); });
        field = line;
    }
    field->setFont(font);
    QPalette palette = field->palette();
    // Only the text colour changes; the rest of the field's palette stays.
    palette.setColor(QPalette::Text, color);
    field->setPalette(palette);
    field->setGeometry(frame.toRect());
    // After the geometry: the one-line field widens to its text.
    if (textBox_) {
        textBox_->setPlainText(text);
        // The cursor starts after the existing text, ready to continue typing.
        textBox_->moveCursor(QTextCursor::End);
    } else {
        textField_->setText(text);
    }
    field->show();
    // Focus goes to the field, so its focusLost later closes the typer with the text kept.
    field->setFocus(Qt::OtherFocusReason);
}

std::optional<TextFieldContent> TActivePaintBox::takeTextField() {
    QWidget* field = nullptr;
    TextFieldContent content;
    if (textField_) {
        field = textField_;
        content.text = textField_->text();
    } else if (textBox_) {
        field = textBox_;
        content.text = textBox_->toPlainText();
        content.multiLine = true;
    } else {
        // No field open gives no content.
        return std::nullopt;
    }
    // The pointers are cleared first, so hasTextField is already false while the field is being
    // taken down.
    textField_ = nullptr;
    textBox_ = nullptr;
    // Disconnected before hiding, so the focus loss caused by hiding does not call closeTextTyper
    // a second time.
    field->disconnect(this);
    // The frame is the field's geometry in canvas coordinates, which includes any widening to its
    // text.
    content.frame = QRectF(field->geometry());
    field->hide();
    // deleteLater, because this may run inside one of the field's own signal handlers.
    field->deleteLater();
    if (!ReadOnly()) setFocus(Qt::OtherFocusReason);
    return content;
}

// ---- picture and cursor

std::optional<QImage> TActivePaintBox::chooseImage() {
    // A chooser set with setImageChooser replaces the dialog entirely.
    if (imageChooser_) return imageChooser_();
    const QString path = QFileDialog::getOpenFileName(this, tr("Choose a picture"), QString(),
                                                      tr("Images (*.jpg *.jpeg *.png *.gif)"));
    if (path.isEmpty()) return std::nullopt;
    QFile file(path);
    // Files larger than the codec's encoded limit are rejected before reading, as are files that
    // cannot be opened; both are logged and give no picture.
    if (!file.open(QIODevice::ReadOnly) || file.size() > static_cast<qint64>(ImageCodec::kMaxEncodedBytes)) {
        logf("picture not readable: %s", qPrintable(path));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // Decoding may still fail, in which case no picture is returned.
    return ImageCodec::decode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                        static_cast<std::size_t>(bytes.size())));
}

void TActivePaintBox::applyCursor(const CursorChoice& cursor) {
    // A choice with set false leaves the current cursor in place.
    if (cursor.set) setCursor(loadCursor(cursor));
}

}  // namespace veltrin::wb
