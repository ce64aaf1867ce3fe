/*
 * Puts the web engine's view and page behind GuidedWebView. GuardedPage screens every navigation:
 * it logs and refuses addresses that fail isFollowableUrl before the feature's policy is asked,
 * and it answers a request for a new window with itself, so that window's navigation passes the
 * same check. WebEngineView sets that page on the view, passes load results to the feature's
 * callback and cancels each download the profile reports. createWebEngineView calls
 * prepareWebEngine before it builds each view.
 */
#include "classroom/browser/WebEngineView.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <unistd.h>

#include "classroom/browser/AddressRules.h"
#include "wire/Log.h"

namespace veltrin {
namespace {

// Each engine navigation type not listed here becomes Other, so the policy is still asked about
// it.
NavigationKind kindOf(QWebEnginePage::NavigationType type) {
    switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked:
        return NavigationKind::LinkClicked;
    case QWebEnginePage::NavigationTypeTyped:
        return NavigationKind::Typed;
    case QWebEnginePage::NavigationTypeFormSubmitted:
        return NavigationKind::FormSubmitted;
    case QWebEnginePage::NavigationTypeBackForward:
        return NavigationKind::BackForward;
    case QWebEnginePage::NavigationTypeReload:
        return NavigationKind::Reload;
    case QWebEnginePage::NavigationTypeRedirect:
        return NavigationKind::Redirect;
    default:
        return NavigationKind::Other;
    }
}

class GuardedPage final : public QWebEnginePage {
public:
    explicit GuardedPage(QObject* parent) : QWebEnginePage(parent) {
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                    setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
                });
        connect(this, &QWebEnginePage::renderProcessTerminated, this,
                [this](QWebEnginePage::RenderProcessTerminationStatus, int) {
                    logLine("web view renderer ended; showing a blank page");
                    setUrl(QUrl(QStringLiteral("about:blank")));
                });
    }

    GuidedWebView::NavigationPolicy policy;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (!isFollowableUrl(url)) {
            logf("web view refused an address: %s", qPrintable(url.toString(QUrl::FullyEncoded).left(300)));
            return false;
        }
        // With no policy set, every address that passed the check above is allowed.
        return policy ? policy(url, kindOf(type), isMainFrame) : true;
    }

    // A new window opens in place: its first navigation goes through this page's policy.
    QWebEnginePage* createWindow(WebWindowType) override { return this; }
};

class WebEngineView final : public GuidedWebView {
public:
    explicit WebEngineView(QWidget* parent) : view_(new QWebEngineView(parent)) {
        // The page is a child of the view, so the two are destroyed together.
        page_ = new GuardedPage(view_);
        view_->setPage(page_);
        view_->setContextMenuPolicy(Qt::NoContextMenu);
        // The view is the connection context, so the callback ends with the view. The logged
        // address is cut to 300 encoded characters.
        QObject::connect(view_, &QWebEngineView::loadFinished, view_, [this, view = view_.data()](bool ok) {
            logf("web page loaded: %s (%s)", qPrintable(view->url().toString(QUrl::FullyEncoded).left(300)), ok ? "ok" : "failed");
            if (finished_) finished_(ok);
        });
        // The connection is tied to this view, so it ends when the view is destroyed even though
        // the profile lives on.
        QObject::connect(page_->profile(), &QWebEngineProfile::downloadRequested, view_,
                         [](QWebEngineDownloadRequest* download) {
                             logLine("web view download cancelled");
                             download->cancel();
                         });
    }
    // view_ is a QPointer: if the parent widget has already destroyed the view, data() is null and
    // this delete does nothing.
    ~WebEngineView() override { delete view_.data(); }

    QWidget* widget() override { return view_; }
    void load(const QUrl& url) override { view_->load(url); }
    bool canGoBack() const override { return view_->history()->canGoBack(); }
    bool canGoForward() const override { return view_->history()->canGoForward(); }
    void back() override { view_->back(); }
    void forward() override { view_->forward(); }
    void reload() override { view_->reload(); }
    void setLoadFinished(std::function<void(bool ok)> finished) override { finished_ = std::move(finished); }
    QUrl url() const override { return view_->url(); }
    void setNavigationPolicy(NavigationPolicy policy) override { page_->policy = std::move(policy); }

private:
    std::function<void(bool)> finished_;
    QPointer<QWebEngineView> view_;
    GuardedPage* page_;
};

}  // namespace

std::unique_ptr<GuidedWebView> createWebEngineView(QWidget* parent) {
    prepareWebEngine();
    return std::make_unique<WebEngineView>(parent);
}

void prepareWebEngine() {
    // Shared contexts must be asked for before the application object exists; later it only warns.
    if (QCoreApplication::instance() == nullptr) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The sandbox is switched off only for a root process, and only when the variable is not set
    // already, so a value from the environment is kept.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

}  // namespace veltrin
