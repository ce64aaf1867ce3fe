#pragma once

#include <memory>

#include "classroom/browser/GuidedWebView.h"

namespace veltrin {

// The web engine's view behind GuidedWebView. Besides the navigation policy it refuses what a page
// must not do in the classroom: navigations, redirects and new windows to schemes other than http,
// https and about:blank; new windows open in place; downloads are cancelled; permission requests
// are denied; after a renderer crash the view goes blank.
std::unique_ptr<GuidedWebView> createWebEngineView(QWidget* parent);

// Called once before the QApplication exists: the web engine's own switches (its sandbox is off
// only where the process runs as root, which it refuses otherwise).
void prepareWebEngine();

}  // namespace veltrin
