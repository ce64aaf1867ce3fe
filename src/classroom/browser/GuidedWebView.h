#pragma once

#include <QUrl>

#include <functional>
#include <memory>

#include "classroom/browser/AddressRules.h"

class QWidget;

namespace veltrin {

// The embedded web view as the browser feature uses it: load, back, forward, reload, and a
// question before every navigation. The real one is the web engine's (WebEngineView); tests use a
// recording fake.
class GuidedWebView {
public:
    // Asked before every navigation (the page's own ones included): answers whether it may happen.
    using NavigationPolicy = std::function<bool(const QUrl& url, NavigationKind kind, bool mainFrame)>;

    virtual ~GuidedWebView() = default;
    virtual QWidget* widget() = 0;
    virtual void load(const QUrl& url) = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual void back() = 0;
    virtual void forward() = 0;
    virtual void reload() = 0;
    virtual QUrl url() const = 0;
    virtual void setNavigationPolicy(NavigationPolicy policy) = 0;
    // Told when a page has finished loading, and whether it could be shown.
    virtual void setLoadFinished(std::function<void(bool ok)> finished) = 0;
};

// Makes a web view inside `parent`. The web engine is started only by the first call.
using WebViewFactory = std::function<std::unique_ptr<GuidedWebView>(QWidget* parent)>;

}  // namespace veltrin
