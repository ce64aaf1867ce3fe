/*
 * Drives the classroom's guided web view and its floating welcome panel. Local navigation (typed,
 * from history or blank) must pass the navigate rights and the address rules; it is announced to
 * the room when it fits and then loaded through _navigateToUrl. Addresses from the room come in
 * through Safe_NavigateToUrl, where they are checked again, loaded without being announced and
 * acknowledged to the sender. Every navigation of the guided view then goes through
 * decidePolicyForNavigation, which keeps the address field in step and announces a moderator's
 * clicks, steps and reloads. Back and Forward run through the stepReload_ states, which reload the
 * page they reached and keep that reload from being announced twice.
 */
#include "classroom/browser/BrowserFeature.h"

#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QToolButton>

#include "classroom/ClassroomView.h"
#include "classroom/ClassroomViews.h"
#include "classroom/SessionContext.h"
#include "classroom/browser/AddressRules.h"
#include "classroom/browser/BrowserPanel.h"
#include "core/DefaultFlags.h"
#include "session/OutgoingCommands.h"
#include "wire/Log.h"

namespace veltrin {
namespace {

const QString kBlank = QStringLiteral("about:blank");
constexpr double kNoHistoryToastSeconds = 1.5;

}  // namespace

BrowserFeature::BrowserFeature(SessionContext& context, ClassroomViews* views, WebViewFactory factory)
    : context_(context), views_(views), factory_(std::move(factory)) {}

// The web views are released first and the welcome panel is deleted last; deleting through a null
// QPointer does nothing when the panel was never made or is already gone.
BrowserFeature::~BrowserFeature() {
    welcomeView_.reset();
    view_.reset();
    delete welcome_.data();
}

// The parent is used only on the first call; later calls return the same panel whatever parent
// they pass.
BrowserPanel* BrowserFeature::panel(QWidget* parent) {
    if (!panel_) panel_ = new BrowserPanel(*this, parent);
    return panel_;
}

// Any user type above 999 counts as moderator.
bool BrowserFeature::isModerator() const { return context_.ownUserType() > 999; }

bool BrowserFeature::mayNavigate() const { return isModerator() || context_.boardAllowed(); }

QString BrowserFeature::addressText() const { return panel_ ? panel_->addressText() : QString(); }

// Made on first use through the factory, inside the panel's view holder when a panel exists and
// without a parent otherwise. The policy and load-finished callbacks are set once here, so every
// later load of this view goes through them.
GuidedWebView& BrowserFeature::ensureView() {
    if (!view_) {
        view_ = factory_(panel_ ? panel_->viewHolder() : nullptr);
        view_->setNavigationPolicy(
            [this](const QUrl& url, NavigationKind kind, bool mainFrame) { return decidePolicyForNavigation(url, kind, mainFrame); });
        view_->setLoadFinished([this](bool) { guidedLoadFinished(); });
        if (panel_) panel_->showWebView(view_->widget());
    }
    return *view_;
}

// An address that is too long is still loaded by the caller, only not sent. Without a live
// connection nothing is sent either.
void BrowserFeature::announce(const QString& address) {
    if (!fitsAnnouncement(address)) {
        logf("address too long to announce, loaded here only: %zu bytes", static_cast<std::size_t>(address.toUtf8().size()));
        return;
    }
    if (OutgoingCommands* c = context_.liveConnection()) c->send_URL(address.toStdString());
}

// Rights and the address rules are checked before anything happens. The room is told before the
// local load starts.
void BrowserFeature::InitiateNavigationToUrl(const QString& address, bool addToHistory) {
    if (!mayNavigate()) return;
    if (!isFollowableAddress(address)) {
        logf("address not followed: %s", qPrintable(address.left(300)));
        return;
    }
    logf("navigate to: %s", qPrintable(address));
    announce(address);
    if (panel_) panel_->setAddressText(address);
    _navigateToUrl(address);
    if (addToHistory) webViewComboAddItem(address);
}

// Trims, parses strictly and checks the address again, because this method is public and is also
// reached from Safe_NavigateToUrl. Clearing stepReload_ keeps a pending Back or Forward from
// reloading this new page.
void BrowserFeature::_navigateToUrl(const QString& address) {
    const QUrl url(trimAddress(address), QUrl::StrictMode);
    if (!url.isValid() || !isFollowableUrl(url)) return;
    stepReload_ = StepReload::None;
    ensureView().load(url);
}

// Duplicates are kept. Once kHistoryLimit entries are held, the oldest entry is dropped before
// each append.
void BrowserFeature::webViewComboAddItem(const QString& address) {
    if (static_cast<std::size_t>(history_.size()) >= kHistoryLimit) history_.removeFirst();
    history_.append(address);
}

void BrowserFeature::acWebViewCombo(const QString& typed) {
    InitiateNavigationToUrl(normaliseTypedAddress(typed), true);
}

// Needs board rights and a view that can step; a moderator without board rights cannot step even
// though mayNavigate would allow it.
void BrowserFeature::acWebViewBack() {
    if (!context_.boardAllowed() || !view_ || !view_->canGoBack()) return;
    stepThenReload(&GuidedWebView::back);
}

void BrowserFeature::acWebViewForward() {
    if (!context_.boardAllowed() || !view_ || !view_->canGoForward()) return;
    stepThenReload(&GuidedWebView::forward);
}

// Nothing is announced here: the policy announces the step (or, when the view restored the page
// without asking, the reload) for moderators.
void BrowserFeature::stepThenReload(void (GuidedWebView::*step)()) {
    // Set before the step, so the policy call that the step causes sees Stepping and records the
    // announced address. Clearing stepAnnounced_ drops the address of any earlier step.
    stepReload_ = StepReload::Stepping;
    stepAnnounced_.clear();
    (view_.get()->*step)();
}

// For example, Back goes None to Stepping; its load finishing triggers one reload and Reloading;
// that reload finishing, or any other load, returns the state to None.
void BrowserFeature::guidedLoadFinished() {
    if (stepReload_ == StepReload::Stepping && view_) {
        stepReload_ = StepReload::Reloading;
        view_->reload();
    } else {
        stepReload_ = StepReload::None;
    }
}

// A plain reload clears the step state, so the policy treats it as an ordinary moderator reload
// and announces it.
void BrowserFeature::acWebViewReload() {
    if (!context_.boardAllowed() || !view_) return;
    stepReload_ = StepReload::None;
    view_->reload();
}

// The blank page is not added to the history.
void BrowserFeature::acWebViewBlank() { InitiateNavigationToUrl(kBlank, false); }

// With history [a, b, c] the items are (2, c), (1, b), (0, a); each tag is the index that
// navToFromMenuItem expects.
std::vector<std::pair<int, QString>> BrowserFeature::historyMenuItems() const {
    std::vector<std::pair<int, QString>> items;
    for (qsizetype i = history_.size() - 1; i >= 0; --i) items.emplace_back(static_cast<int>(i), history_[i]);
    return items;
}

// An empty history only shows a short toast. Otherwise the menu runs modally below the disclosure
// button, or at the cursor when there is no panel.
void BrowserFeature::acWebViewDisclosure() {
    if (!mayNavigate()) return;
    if (history_.isEmpty()) {
        context_.forceToast("No items in history", kNoHistoryToastSeconds);
        return;
    }
    QMenu menu(QStringLiteral("Webview history"), panel_);
    menu.setTitle(QStringLiteral("Webview history"));
    for (const auto& [tag, address] : historyMenuItems()) {
        QAction* item = menu.addAction(address);
        item->setData(tag);
    }
    QWidget* anchor = panel_ ? static_cast<QWidget*>(panel_->webViewDisclosure()) : nullptr;
    const QPoint at = anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QCursor::pos();
    if (QAction* chosen = menu.exec(at)) navToFromMenuItem(chosen->data().toInt());
}

// The tag is checked against the current history, so an out-of-range tag does nothing; the chosen
// entry is navigated to without being added again here.
void BrowserFeature::navToFromMenuItem(int tag) {
    if (tag < 0 || tag >= history_.size()) return;
    InitiateNavigationToUrl(history_[tag], false);
}

// Any url outside the address rules is refused, in the main frame and in sub frames alike. For a
// moderator's Back, the step arrives as BackForward while Stepping: it is announced, added to the
// history and stored in stepAnnounced_. The reload that follows arrives as Reload while Reloading
// with the same address, and returns true without being announced again.
bool BrowserFeature::decidePolicyForNavigation(const QUrl& url, NavigationKind kind, bool mainFrame) {
    if (!isFollowableUrl(url)) return false;
    // The address field follows the page, whoever moved it.
    if (mainFrame && panel_ && kind != NavigationKind::Other) panel_->setAddressText(url.toString());
    // A click or a form on the page overtakes a step that had not arrived: nothing to reload.
    if (mainFrame && (kind == NavigationKind::LinkClicked || kind == NavigationKind::FormSubmitted))
        stepReload_ = StepReload::None;
    if (mainFrame && isAnnouncedNavigation(kind, isModerator())) {
        const QString address = url.toString(QUrl::FullyEncoded);
        if (kind == NavigationKind::Reload && stepReload_ == StepReload::Reloading && address == stepAnnounced_)
            return true;
        logf("webview clicked: %s", qPrintable(address));
        announce(address);
        webViewComboAddItem(address);
        if (kind == NavigationKind::BackForward && stepReload_ == StepReload::Stepping) stepAnnounced_ = address;
    }
    return true;
}

// A refused address is logged HTML-escaped and cut to 300 characters, and false is returned. An
// accepted one is loaded without being announced, acknowledged to its sender, shown as the web
// browser page and added to the history.
bool BrowserFeature::Safe_NavigateToUrl(const std::string& url, int userId) {
    const QString address = QString::fromStdString(url);
    if (!isFollowableAddress(address)) {
        logf("address from %d refused: %s", userId, qPrintable(address.left(300).toHtmlEscaped()));
        return false;
    }
    _navigateToUrl(address);
    if (panel_) panel_->setAddressText(trimAddress(address));
    if (OutgoingCommands* c = context_.liveConnection()) c->send_ContentDoneToUid(userId);
    if (views_) views_->setView(ClassroomPage::WebBrowser);
    webViewComboAddItem(address);
    return true;
}

// Only the history is cleared; the one-time welcome and tips flags stay off once used, so each
// page shows at most once per BrowserFeature.
void BrowserFeature::resetForJoin() { history_.clear(); }

// A room without a welcome address shows the tips page once, only to a moderator whose setting
// allows it. A room with a welcome address shows it once with the tips checkbox hidden. The flag
// is cleared before the address check, so a refused address is not tried again on a later join.
void BrowserFeature::joinedRoom() {
    const QString welcomeUrl = QString::fromStdString(context_.roomHeader().WelcomeURL);
    if (welcomeUrl.isEmpty()) {
        if (context_.settings().defShowModeratorTips() && isModerator() && tmpShowModeratorTips_) {
            tmpShowModeratorTips_ = false;
            WelcomePanel& panel = ensureWelcomePanel();
            panel.cbShowWelcomeTips()->setVisible(true);
            panel.cbShowWelcomeTips()->setChecked(context_.settings().defShowModeratorTips());
            panel.lblTips()->setText(QStringLiteral("Show moderator tips each time when I enter the classroom."));
            NavigateWelcomePage(tipsAddress(context_.ownUid(), context_.ownUserType()));
        }
        return;
    }
    if (!tmpShowWelcomePageOnRejoin_) return;
    tmpShowWelcomePageOnRejoin_ = false;
    if (!isFollowableAddress(welcomeUrl)) {
        logf("welcome address not followed: %s", qPrintable(welcomeUrl.left(300)));
        return;
    }
    WelcomePanel& panel = ensureWelcomePanel();
    panel.cbShowWelcomeTips()->setVisible(false);
    panel.lblTips()->setText(QStringLiteral("This welcome page has been provided by your host organization."));
    NavigateWelcomePage(QUrl(trimAddress(welcomeUrl), QUrl::StrictMode));
}

// The panel floats over the window given to setMainWindow, and has no parent if none was set.
WelcomePanel& BrowserFeature::ensureWelcomePanel() {
    if (!welcome_) welcome_ = new WelcomePanel(*this, mainWindow_);
    return *welcome_;
}

// The welcome view is made once, with a policy that applies only the address rules, so nothing
// shown in it is announced or added to the history. An already visible panel is hidden before it
// is centred and shown again.
void BrowserFeature::NavigateWelcomePage(const QUrl& address) {
    ensureWelcomePanel();
    if (welcome_->isVisible()) welcome_->hide();
    if (!welcomeView_) {
        welcomeView_ = factory_(welcome_->viewHolder());
        welcomeView_->setNavigationPolicy([](const QUrl& url, NavigationKind, bool) { return isFollowableUrl(url); });
        // A welcome or tips page that cannot be reached (no network, the site down) would only show
        // an error page over the classroom: the panel goes away instead.
        welcomeView_->setLoadFinished([this](bool ok) {
            if (ok || !welcome_ || !welcome_->isVisible()) return;
            logLine("welcome page not reachable; its panel is closed");
            welcome_->hide();
        });
        welcome_->showWebView(welcomeView_->widget());
    }
    // Its final size first, so that it is centred as it will be shown.
    welcome_->layout()->activate();
    if (mainWindow_) {
        const QRect w = mainWindow_->geometry();
        welcome_->move(w.x() + (w.width() - welcome_->width()) / 2, w.y() + (w.height() - welcome_->height()) / 2);
    }
    welcome_->show();
    welcome_->raise();
    welcome_->activateWindow();
    welcomeView_->load(address);
}

// Loading about:blank replaces the hidden page's content.
void BrowserFeature::acCloseWelcomeScreen() {
    if (!welcome_) return;
    welcome_->hide();
    if (welcomeView_) welcomeView_->load(QUrl(kBlank));
}

// The choice is saved to the default settings at once, so it applies to the next entry into a
// classroom.
void BrowserFeature::acShowNoMoreTips(bool show) {
    context_.settings().setDefShowModeratorTips(show);
    context_.settings().SaveDefaultProperties();
}

}  // namespace veltrin
