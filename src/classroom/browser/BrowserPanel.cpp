/*
 * Builds the guided browser's page (a toolbar above a holder for the web view) and the floating
 * welcome window, and passes each button press, and Return in the address field, to the matching
 * BrowserFeature action. BrowserPanel's holder shows a placeholder label until showWebView swaps
 * the web view in. The web links button stays hidden until an opener is set. Both widgets keep the
 * feature by reference, so it must outlive them.
 */
#include "classroom/browser/BrowserPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "classroom/browser/BrowserFeature.h"

namespace veltrin {
namespace {

// The same text serves as tooltip and accessible name, so the buttons that show only a symbol are
// still described to mouse and screen reader users.
QToolButton* toolButton(const QString& text, const QString& accessibleName, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(accessibleName);
    b->setAccessibleName(accessibleName);
    return b;
}

}  // namespace

BrowserPanel::BrowserPanel(BrowserFeature& feature, QWidget* parent)
    : QWidget(parent), feature_(feature), combo_(new QComboBox(this)), holder_(new QWidget(this)) {
    setObjectName(QStringLiteral("webView"));
    back_ = toolButton(QStringLiteral("◀"), tr("Back"), this);
    forward_ = toolButton(QStringLiteral("▶"), tr("Forward"), this);
    reload_ = toolButton(QStringLiteral("⟳"), tr("Reload"), this);
    blank_ = toolButton(QStringLiteral("□"), tr("Blank page"), this);
    disclosure_ = toolButton(QStringLiteral("▾"), tr("History"), this);
    disclosure_->setObjectName(QStringLiteral("webViewDisclosure"));
    links_ = toolButton(tr("Web links"), tr("Web links"), this);
    links_->setObjectName(QStringLiteral("webLinks"));
    // Stays hidden until setWebLinksOpener supplies an opener, and the click handler below checks
    // for one again.
    links_->setVisible(false);
    combo_->setObjectName(QStringLiteral("webViewCombo"));
    combo_->setEditable(true);
    // NoInsert keeps typed addresses out of the drop-down list, so Return only hands the current
    // text to the feature.
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->setAccessibleName(QStringLiteral("Web Address"));
    combo_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(combo_->lineEdit(), &QLineEdit::returnPressed, this, [this] { feature_.acWebViewCombo(combo_->currentText()); });
    connect(back_, &QToolButton::clicked, this, [this] { feature_.acWebViewBack(); });
    connect(forward_, &QToolButton::clicked, this, [this] { feature_.acWebViewForward(); });
    connect(reload_, &QToolButton::clicked, this, [this] { feature_.acWebViewReload(); });
    connect(blank_, &QToolButton::clicked, this, [this] { feature_.acWebViewBlank(); });
    connect(disclosure_, &QToolButton::clicked, this, [this] { feature_.acWebViewDisclosure(); });
    connect(links_, &QToolButton::clicked, this, [this] {
        if (openLinks_) openLinks_();
    });

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(4, 4, 4, 4);
    for (QToolButton* b : {back_, forward_, reload_, blank_}) bar->addWidget(b);
    bar->addWidget(combo_, 1);
    bar->addWidget(disclosure_);
    bar->addWidget(links_);
    holderLayout_ = new QVBoxLayout(holder_);
    holderLayout_->setContentsMargins(0, 0, 0, 0);
    // This placeholder fills the holder until showWebView takes it out.
    auto* empty = new QLabel(tr("Guided web browser"), holder_);
    empty->setAlignment(Qt::AlignCenter);
    empty->setStyleSheet(QStringLiteral("color: #8a94a6; background: #f4f6fa;"));
    holderLayout_->addWidget(empty);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(holder_, 1);
}

void BrowserPanel::setWebLinksOpener(std::function<void()> open) {
    openLinks_ = std::move(open);
    // Passing an empty function hides the button again, and clicks are then ignored.
    links_->setVisible(openLinks_ != nullptr);
}

void BrowserPanel::setAddressText(const QString& text) { combo_->setEditText(text); }

QString BrowserPanel::addressText() const { return combo_->currentText(); }

void BrowserPanel::showWebView(QWidget* view) {
    // Empties the holder and deletes every earlier widget later, the placeholder included, but
    // never the view being shown, so calling this again with the current view keeps it. Each
    // layout item is deleted at once, because takeAt hands it to the caller.
    while (QLayoutItem* item = holderLayout_->takeAt(0)) {
        if (item->widget() && item->widget() != view) item->widget()->deleteLater();
        delete item;
    }
    view->setParent(holder_);
    holderLayout_->addWidget(view);
    view->show();
}

// The web links button is not in this list, so it stays usable while the browser controls are
// disabled.
void BrowserPanel::setControlsEnabled(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{back_, forward_, reload_, blank_, combo_, disclosure_})
        w->setEnabled(enabled);
}

WelcomePanel::WelcomePanel(BrowserFeature& feature, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool), lblTips_(new QLabel(this)), cbShowWelcomeTips_(new QCheckBox(this)),
      holder_(new QWidget(this)) {
    setObjectName(QStringLiteral("pnlWelcomePage"));
    setWindowTitle(tr("Welcome"));
    resize(640, 480);
    lblTips_->setObjectName(QStringLiteral("lblTips"));
    lblTips_->setWordWrap(true);
    cbShowWelcomeTips_->setObjectName(QStringLiteral("cbShowWelcomeTips"));
    cbShowWelcomeTips_->setAccessibleName(tr("Show moderator tips"));
    // clicked fires on user clicks but not on setChecked, so code that sets the box does not call
    // acShowNoMoreTips.
    connect(cbShowWelcomeTips_, &QCheckBox::clicked, this, [&feature](bool on) { feature.acShowNoMoreTips(on); });
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("closeWelcome"));
    connect(close, &QPushButton::clicked, this, [&feature] { feature.acCloseWelcomeScreen(); });
    holderLayout_ = new QVBoxLayout(holder_);
    holderLayout_->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->addWidget(cbShowWelcomeTips_);
    row->addWidget(lblTips_, 1);
    row->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(holder_, 1);
    layout->addLayout(row);
}

// Unlike BrowserPanel, nothing already in the holder is removed, so each call adds one more widget
// below the earlier ones.
void WelcomePanel::showWebView(QWidget* view) {
    view->setParent(holder_);
    holderLayout_->addWidget(view);
    view->show();
}

}  // namespace veltrin
