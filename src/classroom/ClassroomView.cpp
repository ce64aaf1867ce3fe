/*
 * Builds the classroom window's widgets. A tool bar holds buttons indexed by ClassroomControl, and
 * a labels row holds the name, volume, counters, session time and status. A splitter puts the side
 * panel's participants and chat holders beside a stacked main area of whiteboard, web and
 * shared-screen pages. Button clicks leave as controlTriggered, or exitRequested for Close.
 * Playback mode and full screen switch groups of controls on and off; full screen also hides the
 * side panel, folds the header rows and enables Escape and a corner button. A centred HUD label
 * and a lazily made toast float above, repositioned on every resize.
 */
#include "ClassroomView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "classroom/Toast.h"
#include "classroom/audio/ClassroomVolumeControls.h"
#include "classroom/playback/PlaybackPositionSlider.h"

namespace veltrin {
namespace {

// Width bounds of the side panel inside the splitter; the initial 260 lies between them.
constexpr int kSidePanelMin = 200;
constexpr int kSidePanelMax = 550;

QLabel* placeholder(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: #8a94a6; background: #f4f6fa;"));
    return label;
}

}  // namespace

// Whole hours, then minutes padded to two digits; leftover seconds are dropped. For example 3725 s
// is 62 minutes, giving "1:02", and 90000 s gives "25:00", since hours are not wrapped.
QString formatSessionTime(qint64 seconds) {
    const qint64 minutes = seconds / 60;
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

ClassroomView::ClassroomView(QWidget* parent)
    : QWidget(parent),
      classroomName_(new QLabel(this)),
      sessionTime_(new QLabel(this)),
      status_(new QLabel(this)),
      handsCounter_(new QLabel(this)),
      yesCounter_(new QLabel(this)),
      noCounter_(new QLabel(this)),
      position_(new PlaybackPositionSlider(this)),
      volumes_(new ClassroomVolumeControls(this)),
      toolBar_(new QToolBar(this)),
      labelsRow_(new QWidget(this)),
      splitter_(new QSplitter(Qt::Horizontal, this)),
      sidePanel_(new QWidget(splitter_)),
      participantsHolder_(new QWidget(sidePanel_)),
      chatHolder_(new QWidget(sidePanel_)),
      pages_(new QStackedWidget(splitter_)),
      whiteboardPage_(new QWidget(pages_)),
      hud_(new QLabel(this)) {
    setObjectName(QStringLiteral("classroomView"));

    QToolBar* toolBar = toolBar_;
    toolBar->setObjectName(QStringLiteral("mainToolBar"));
    toolBar->setAccessibleName(tr("Classroom tools"));
    toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Qt leaves the arrow that shows the folded buttons unnamed.
    if (auto* more = toolBar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(tr("More classroom tools"));
    // Each call registers the button in buttons_ and appends it to the tool bar, so call order is
    // the on-screen order.
    auto add = [&](ClassroomControl c, const QString& text, const QString& name) {
        toolBar->addWidget(addButton(c, text, name));
    };
    add(ClassroomControl::WhiteboardView, tr("Whiteboard"), tr("Show the whiteboard"));
    add(ClassroomControl::SharedScreenView, tr("Screen"), tr("Show the shared screen"));
    add(ClassroomControl::WebView, tr("Web"), tr("Show the guided web browser"));
    toolBar->addSeparator();
    add(ClassroomControl::Notes, tr("Notes"), tr("Session notes"));
    add(ClassroomControl::Polling, tr("Poll"), tr("Polling"));
    add(ClassroomControl::Breakout, tr("Breakout"), tr("Breakout rooms"));
    add(ClassroomControl::FileLibrary, tr("Library"), tr("File library"));
    add(ClassroomControl::Presentations, tr("Slides"), tr("Presentations"));
    toolBar->addSeparator();
    add(ClassroomControl::MyWebcam, tr("Webcam"), tr("My webcam"));
    add(ClassroomControl::Microphone, tr("Mic"), tr("Microphone"));
    add(ClassroomControl::AudioTest, tr("Audio test"), tr("Audio test"));
    add(ClassroomControl::ScreenShare, tr("Share screen"), tr("Share my screen"));
    add(ClassroomControl::RecorderStartStop, tr("Record"), QStringLiteral("Record"));
    add(ClassroomControl::RecorderPause, tr("Pause"), QStringLiteral("Pause Recording"));
    add(ClassroomControl::ClearMotions, tr("Clear hands"), tr("Clear motions"));
    add(ClassroomControl::PlayPause, tr("Play"), tr("Play or pause the recording"));
    // The action is kept because a tool bar widget hides through its action; setPlaybackMode
    // toggles it.
    positionAction_ = toolBar->addWidget(position_);
    toolBar->addSeparator();
    add(ClassroomControl::FullScreen, tr("Full screen"), tr("Full screen"));
    add(ClassroomControl::Close, tr("Exit"), tr("Exit the session"));

    classroomName_->setObjectName(QStringLiteral("classroomName"));
    classroomName_->setAccessibleName(tr("Classroom name"));
    sessionTime_->setObjectName(QStringLiteral("sessionTime"));
    sessionTime_->setAccessibleName(tr("Session time"));
    status_->setObjectName(QStringLiteral("statusLabel"));
    status_->setAccessibleName(tr("Connection status"));
    handsCounter_->setObjectName(QStringLiteral("handsCounter"));
    yesCounter_->setObjectName(QStringLiteral("yesCounter"));
    noCounter_->setObjectName(QStringLiteral("noCounter"));
    position_->setObjectName(QStringLiteral("positionSlider"));
    position_->setAccessibleName(tr("Playback position"));
    position_->setRange(0, 100);
    position_->setMaximumWidth(200);

    labelsRow_->setObjectName(QStringLiteral("labelsRow"));
    auto* labels = new QHBoxLayout(labelsRow_);
    // Keeps the status text off the window's edges.
    labels->setContentsMargins(6, 0, 8, 0);
    labels->addWidget(classroomName_);
    // On the labels' row rather than the tool bar, which overflows on a small window.
    labels->addSpacing(16);
    labels->addWidget(volumes_);
    labels->addStretch(1);
    labels->addWidget(handsCounter_);
    labels->addSpacing(12);
    labels->addWidget(yesCounter_);
    labels->addSpacing(12);
    labels->addWidget(noCounter_);
    labels->addSpacing(16);
    labels->addWidget(sessionTime_);
    labels->addSpacing(16);
    labels->addWidget(status_);

    // The holders get zero-margin layouts because ClassroomSidePanel adds its list panel and chat
    // view through layout().
    auto* participantsLayout = new QVBoxLayout(participantsHolder_);
    participantsLayout->setContentsMargins(0, 0, 0, 0);
    auto* chatLayout = new QVBoxLayout(chatHolder_);
    chatLayout->setContentsMargins(0, 0, 0, 0);
    auto* sideLayout = new QVBoxLayout(sidePanel_);
    sideLayout->setContentsMargins(4, 4, 4, 4);
    // Equal stretch splits the side panel's height evenly between participants and chat.
    sideLayout->addWidget(participantsHolder_, 1);
    sideLayout->addWidget(chatHolder_, 1);
    sidePanel_->setMinimumWidth(kSidePanelMin);
    sidePanel_->setMaximumWidth(kSidePanelMax);
    sidePanel_->setObjectName(QStringLiteral("sidePanel"));

    auto* whiteboardLayout = new QVBoxLayout(whiteboardPage_);
    whiteboardLayout->setContentsMargins(0, 0, 0, 0);
    whiteboardLayout->addWidget(placeholder(tr("Whiteboard"), whiteboardPage_));
    whiteboardPage_->setObjectName(QStringLiteral("whiteboardHolder"));
    // Pages land at indices 0, 1 and 2 in this order: whiteboard, web, shared screen.
    // setWebBrowserPage relies on the web page sitting at index 1.
    pages_->addWidget(whiteboardPage_);
    auto* webPage = placeholder(tr("Guided web browser"), pages_);
    webPage->setObjectName(QStringLiteral("webView"));
    pages_->addWidget(webPage);
    auto* screenPage = placeholder(tr("Shared screen"), pages_);
    screenPage->setObjectName(QStringLiteral("sharedScreenView"));
    pages_->addWidget(screenPage);
    pages_->setObjectName(QStringLiteral("mainArea"));

    splitter_->addWidget(sidePanel_);
    splitter_->addWidget(pages_);
    // Neither side can collapse, and extra width goes to the main area, not the side panel.
    splitter_->setChildrenCollapsible(false);
    splitter_->setStretchFactor(1, 1);
    splitter_->setSizes({260, 900});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(toolBar);
    layout->addWidget(labelsRow_);
    layout->addWidget(splitter_, 1);

    hud_->setObjectName(QStringLiteral("hudPanel"));
    hud_->setAlignment(Qt::AlignCenter);
    // A fixed size lets placeOverlays centre it without a layout.
    hud_->setFixedSize(150, 100);
    hud_->setStyleSheet(QStringLiteral(
        "background-color: rgba(20, 20, 20, 200); color: white; border-radius: 12px; font-size: 14px;"));
    hud_->hide();

    // Enabled only in full screen, so that Escape keeps its other uses the rest of the time.
    leaveFullScreen_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    leaveFullScreen_->setContext(Qt::WidgetWithChildrenShortcut);
    leaveFullScreen_->setEnabled(false);
    connect(leaveFullScreen_, &QShortcut::activated, this,
            [this] { emit controlTriggered(ClassroomControl::FullScreen); });
    fullScreenCorner_ = new QToolButton(this);
    fullScreenCorner_->setObjectName(QStringLiteral("fullScreenCorner"));
    fullScreenCorner_->setText(tr("Full screen"));
    fullScreenCorner_->setAccessibleName(tr("Leave full screen"));
    fullScreenCorner_->setToolTip(tr("Leave full screen"));
    fullScreenCorner_->setFocusPolicy(Qt::TabFocus);
    fullScreenCorner_->hide();
    connect(fullScreenCorner_, &QToolButton::clicked, this,
            [this] { emit controlTriggered(ClassroomControl::FullScreen); });

    // Sets the live-session visibility: PlayPause and the position slider hidden, everything else
    // shown.
    setPlaybackMode(false);
}

// The toast is parented to the top-level window, not to this view, so it is deleted here. The
// QPointer is null if the window already deleted it.
ClassroomView::~ClassroomView() { delete toast_.data(); }

QToolButton* ClassroomView::addButton(ClassroomControl control, const QString& text, const QString& accessibleName) {
    auto* button = new QToolButton(this);
    button->setText(text);
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    button->setFocusPolicy(Qt::TabFocus);
    // Buttons are stored by the control's integer value; button() reads them back the same way.
    buttons_[static_cast<int>(control)] = button;
    connect(button, &QToolButton::clicked, this, [this, control] {
        // Close bypasses controlTriggered so the exit path is handled apart from the features.
        if (control == ClassroomControl::Close)
            emit exitRequested();
        else
            emit controlTriggered(control);
    });
    return button;
}

QToolButton* ClassroomView::button(ClassroomControl control) const { return buttons_[static_cast<int>(control)]; }

void ClassroomView::setControlEnabled(ClassroomControl control, bool enabled) { button(control)->setEnabled(enabled); }

void ClassroomView::setControlVisible(ClassroomControl control, bool visible) {
    // Tool bar items hide through their action; a plain hide would leave a gap.
    QToolButton* b = button(control);
    // addWidget wraps each button in an action, so the action is found by matching its widget.
    if (auto* bar = qobject_cast<QToolBar*>(b->parentWidget())) {
        for (QAction* a : bar->actions())
            if (bar->widgetForAction(a) == b) a->setVisible(visible);
    } else {
        b->setVisible(visible);
    }
}

void ClassroomView::setPlaybackMode(bool playback) {
    using C = ClassroomControl;
    // Session-only tools disappear in playback, and the playback controls below appear only there.
    for (const C c : {C::Microphone, C::Presentations, C::FileLibrary, C::WhiteboardView, C::SharedScreenView, C::WebView,
                      C::MyWebcam, C::Polling, C::Notes, C::Breakout, C::RecorderStartStop, C::ClearMotions,
                      C::ScreenShare})
        setControlVisible(c, !playback);
    // The recorder's Pause shows only while a recording runs, which a played recording never starts.
    if (playback) setControlVisible(C::RecorderPause, false);
    setControlVisible(C::PlayPause, playback);
    positionAction_->setVisible(playback);
    status_->setVisible(!playback);
}

void ClassroomView::setStatusText(const QString& text) { status_->setText(text); }
QString ClassroomView::statusText() const { return status_->text(); }
void ClassroomView::setClassroomName(const QString& name) { classroomName_->setText(name); }
QString ClassroomView::classroomName() const { return classroomName_->text(); }
void ClassroomView::setSessionTime(const QString& text) {
    sessionTime_->setText(text);
    // The name says what the label is; the description carries its value for screen readers.
    sessionTime_->setAccessibleDescription(text);
}

// For example, 3 hands shows "Hands: 3" on the highlight, while 0 clears the style sheet back to
// the default.
void ClassroomView::setCounters(int hands, int yes, int no) {
    // The accessible name is the text itself: a fixed name would hide the values from screen readers.
    auto show = [](QLabel* label, const QString& text) {
        label->setText(text);
        label->setAccessibleName(text);
    };
    show(handsCounter_, QStringLiteral("Hands: %1").arg(hands));
    show(yesCounter_, QStringLiteral("Yes: %1").arg(yes));
    show(noCounter_, QStringLiteral("No: %1").arg(no));
    // Raised hands wait for the moderator: their counter stands out while there are any.
    handsCounter_->setStyleSheet(
        hands > 0 ? QStringLiteral("background-color: #ffe08a; border-radius: 3px; padding: 0 4px;") : QString());
}

// Joins the three counters with three spaces, for example "Hands: 0   Yes: 2   No: 1".
QString ClassroomView::countersText() const {
    return QStringList{handsCounter_->text(), yesCounter_->text(), noCounter_->text()}.join(QStringLiteral("   "));
}

// The HUD is centred before it is shown, and raised so that later siblings cannot cover it.
void ClassroomView::showHud(const QString& text) {
    hud_->setText(text);
    hud_->setAccessibleName(text);
    placeOverlays();
    hud_->show();
    hud_->raise();
}

void ClassroomView::closeHud() { hud_->hide(); }
bool ClassroomView::isHudShown() const { return !hud_->isHidden(); }
QString ClassroomView::hudText() const { return hud_->text(); }

QWidget* ClassroomView::page(int view) const { return pages_->widget(view); }

// Every item in the whiteboard layout is deleted, whether placeholder or earlier canvas; a null
// canvas leaves the page empty.
void ClassroomView::setWhiteboardCanvas(QWidget* canvas) {
    QLayout* layout = whiteboardPage_->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    canvas_ = canvas;
    if (canvas != nullptr) layout->addWidget(canvas);
}

// page must be non-null. Inserting at 1 pushes the old page to 2 until it is removed and deleted,
// which can shift the current index, so it is restored afterwards.
void ClassroomView::setWebBrowserPage(QWidget* page) {
    QWidget* old = pages_->widget(1);
    const int shown = pages_->currentIndex();
    page->setObjectName(QStringLiteral("webView"));
    pages_->insertWidget(1, page);
    pages_->removeWidget(old);
    delete old;
    pages_->setCurrentIndex(shown);
}

// The old page may be null. The new view becomes current only if the shared screen was showing
// before the swap.
void ClassroomView::setSharedScreenView(QWidget* view) {
    QWidget* old = pages_->widget(ClassroomPage::SharedScreen);
    const bool shown = pages_->currentIndex() == ClassroomPage::SharedScreen;
    pages_->insertWidget(ClassroomPage::SharedScreen, view);
    if (old) {
        pages_->removeWidget(old);
        delete old;
    }
    if (shown) pages_->setCurrentIndex(ClassroomPage::SharedScreen);
}

void ClassroomView::showPage(int view) {
    // Out-of-range indices are ignored, leaving the current page unchanged.
    if (view >= 0 && view < pages_->count()) pages_->setCurrentIndex(view);
}

int ClassroomView::visiblePage() const { return pages_->currentIndex(); }

void ClassroomView::setFullScreenView(bool on, bool animate) {
    // Repeated calls with the same state do nothing, so storedSplit_ is not overwritten by the
    // full-screen layout.
    if (on == fullScreen_) return;
    if (on) {
        // Sizes are saved before the hide, because hiding the side panel changes them.
        storedSplit_ = splitter_->sizes();
        sidePanel_->hide();
    } else {
        sidePanel_->show();
        if (!storedSplit_.isEmpty()) splitter_->setSizes(storedSplit_);
    }
    fullScreen_ = on;
    leaveFullScreen_->setEnabled(on);
    fullScreenCorner_->setVisible(on);
    if (on) {
        placeOverlays();
        fullScreenCorner_->raise();
    }
    // Folding animates only in a visible window; a hidden one settles at once.
    setHeadersShown(!on, animate && isVisible());
}

void ClassroomView::setHeadersShown(bool shown, bool animate) {
    constexpr int kFoldMs = 200;
    // A running fold is deleted first, so two animations never drive the same heights. The
    // QPointer is null once a finished one has deleted itself.
    delete headersAnimation_.data();
    const QList<QWidget*> headers{toolBar_, labelsRow_};
    // settle removes the height cap and sets the final visibility. Hiding rows therefore stay
    // visible while they shrink and are hidden only at the end.
    auto settle = [headers, shown] {
        for (QWidget* w : headers) {
            w->setMaximumHeight(QWIDGETSIZE_MAX);
            w->setVisible(shown);
        }
    };
    if (!animate) {
        settle();
        return;
    }
    // One animation scales both rows' heights between 0 and their natural height.
    QList<int> natural;
    for (QWidget* w : headers) {
        natural << w->sizeHint().height();
        // Showing rows start capped at height 0 so they grow from nothing instead of jumping to
        // full size.
        if (shown) {
            w->setMaximumHeight(0);
            w->show();
        }
    }
    auto* animation = new QVariantAnimation(this);
    animation->setDuration(kFoldMs);
    animation->setStartValue(shown ? 0.0 : 1.0);
    animation->setEndValue(shown ? 1.0 : 0.0);
    // Each row's cap is its natural height times the progress; for example 40 px at 0.5 gives 20
    // px.
    connect(animation, &QVariantAnimation::valueChanged, this, [headers, natural](const QVariant& value) {
        for (int i = 0; i < headers.size(); ++i)
            headers[i]->setMaximumHeight(static_cast<int>(natural[i] * value.toDouble()));
    });
    connect(animation, &QVariantAnimation::finished, this, settle);
    headersAnimation_ = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ClassroomView::showToast(const QString& text, double seconds) {
    QWidget* host = window();
    // A new toast is made when none exists or when the view now sits in a different window.
    if (!toast_ || toast_->parentWidget() != host) {
        delete toast_.data();
        toast_ = new Toast(host);
    }
    toast_->present(text, seconds);
}

// Empty unless a toast is currently presented.
QString ClassroomView::toastText() const { return toast_ && toast_->isPresented() ? toast_->text() : QString(); }

void ClassroomView::blinkControl(ClassroomControl control) {
    // The tool bar's own button is folded away in full screen; its stand-in in the corner blinks.
    if (control == ClassroomControl::FullScreen && fullScreen_)
        blink(fullScreenCorner_);
    else
        blink(button(control));
}

// Overlays sit outside the layouts, so they are placed again after every resize.
void ClassroomView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlays();
}

void ClassroomView::placeOverlays() {
    // Centres the HUD; for example in a 1000 by 700 view the 150 by 100 HUD sits at (425, 300).
    hud_->move((width() - hud_->width()) / 2, (height() - hud_->height()) / 2);
    constexpr int kCornerMargin = 6;
    fullScreenCorner_->adjustSize();
    // Keeps the corner button 6 px from the top and right edges after sizing it to its text.
    fullScreenCorner_->move(width() - fullScreenCorner_->width() - kCornerMargin, kCornerMargin);
}

}  // namespace veltrin
