#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "classroom/browser/BrowserPanel.h"
#include "classroom/browser/GuidedWebView.h"
#include "session/features/BrowserEntryPoints.h"

class QWidget;

namespace veltrin {


class ClassroomViews;
class SessionContext;


// The guided web browser and the welcome panel of one classroom: local navigation and its
// announcement, the addresses that arrive from the room, the history, the navigation policy and
// the welcome or tips page after joining. Main thread only; incoming addresses come through
// BrowserMarshaller. The web views are made on first use.
class BrowserFeature final : public BrowserEntryPoints {
public:
    // The history has no limit of its own; this bound only keeps a flood of addresses from growing
    // it without end (the oldest entries go).
    static constexpr std::size_t kHistoryLimit = 1000;

    BrowserFeature(SessionContext& context, ClassroomViews* views, WebViewFactory factory);
    ~BrowserFeature() override;

    // The browser's panel (tool bar and web view holder) for the classroom's web page; made once.
    BrowserPanel* panel(QWidget* parent);
    // The window the welcome panel floats over.
    void setMainWindow(QWidget* window) { mainWindow_ = window; }

    // ---- navigation
    void InitiateNavigationToUrl(const QString& address, bool addToHistory);
    void _navigateToUrl(const QString& address);
    void webViewComboAddItem(const QString& address);

    // ---- user actions
    void acWebViewCombo(const QString& typed);
    void acWebViewBack();
    void acWebViewForward();
    void acWebViewReload();
    void acWebViewBlank();
    void acWebViewDisclosure();
    void navToFromMenuItem(int tag);
    // The history menu's entries, newest first, each with its tag (position in the history).
    std::vector<std::pair<int, QString>> historyMenuItems() const;

    // The policy asked before every navigation of the guided view.
    bool decidePolicyForNavigation(const QUrl& url, NavigationKind kind, bool mainFrame);

    // BrowserEntryPoints (on the main thread)
    bool Safe_NavigateToUrl(const std::string& url, int userId) override;

    // ---- session
    // Every room join: the history starts empty; then the welcome or tips page, once per classroom.
    void resetForJoin();
    void joinedRoom();

    // ---- welcome panel
    void NavigateWelcomePage(const QUrl& address);
    void acCloseWelcomeScreen();
    void acShowNoMoreTips(bool show);
    WelcomePanel* welcomePanel() const { return welcome_; }

    // ---- state for the window and tests
    const QStringList& webViewHistory() const { return history_; }
    QString addressText() const;
    GuidedWebView* webView() const { return view_.get(); }
    GuidedWebView* welcomeWebView() const { return welcomeView_.get(); }
    bool webViewCreated() const { return view_ != nullptr; }
    bool mayNavigate() const;
    bool isModerator() const;

private:
    GuidedWebView& ensureView();
    WelcomePanel& ensureWelcomePanel();
    void announce(const QString& address);
    // Back and Forward: the step, then a reload of the page it reached once it is there.
    void stepThenReload(void (GuidedWebView::*step)());
    void guidedLoadFinished();

    SessionContext& context_;
    ClassroomViews* views_;
    WebViewFactory factory_;
    QPointer<BrowserPanel> panel_;
    std::unique_ptr<GuidedWebView> view_;
    QPointer<WelcomePanel> welcome_;
    std::unique_ptr<GuidedWebView> welcomeView_;
    QPointer<QWidget> mainWindow_;
    QStringList history_;
    // Where a Back or Forward is: the step under way, then the reload that follows it. The web
    // view may show the page it steps to from its cache; the reload fetches it again, as the page
    // a moderator leads everybody to is fetched by everybody else.
    enum class StepReload { None, Stepping, Reloading };
    StepReload stepReload_ = StepReload::None;
    // The step's address as announced; the reload that follows is the same move and is not
    // announced again.
    QString stepAnnounced_;
    bool tmpShowModeratorTips_ = true;
    bool tmpShowWelcomePageOnRejoin_ = true;
};

}  // namespace veltrin
