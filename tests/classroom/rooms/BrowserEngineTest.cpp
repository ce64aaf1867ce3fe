// The guided browser on the real web engine (offscreen) and a loopback page server: Back steps to
// the previous page and then reloads it, so the page is fetched again; a moderator's step goes out
// to the room once.

#include <QApplication>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <cstdlib>

#include "classroom/browser/BrowserFeature.h"
#include "classroom/browser/BrowserPanel.h"
#include "classroom/browser/WebEngineView.h"
#include "tests/classroom/rooms/RoomsFakes.h"
#include "tests/support/PageServer.h"
#include "tests/support/ServerProcess.h"
#include "wire/CommandIds.h"
#include "wire/FileInfo.h"

using namespace std::chrono_literals;

namespace veltrin::testing {
namespace {

std::string page(const std::string& title) { return "<html><head><title>" + title + "</title></head></html>"; }

struct EngineFixture : RoomsFixture {
    EngineFixture() : RoomsFixture(101, 1000) {
        feature.participants.setBoardAllowed(true);
        browser.panel(&window);
        window.show();
    }
    // The addresses announced since the last call.
    std::vector<std::string> announced() {
        std::vector<std::string> out;
        for (const SentCommand& c : takeCommands()) {
            if (c.frame.CommandID != cmd::InetLinkOpen) continue;
            MemoryInputStream in(c.payload);
            TFileInfo f;
            f.readFromStream(in);
            out.push_back(f.FileName);
        }
        return out;
    }
    // Loads `url` from the address field and waits until the page has finished loading.
    bool open(const std::string& url) {
        const int before = loadsFinished;
        browser.acWebViewCombo(QString::fromStdString(url));
        if (!counted) {
            counted = true;
            auto* view = qobject_cast<QWebEngineView*>(browser.webView()->widget());
            if (!view) return false;
            QObject::connect(view, &QWebEngineView::loadFinished, view, [this](bool) { ++loadsFinished; });
        }
        return waitUntil([&] { return loadsFinished > before; }, 30s) && showing(url);
    }
    bool showing(const std::string& url) const { return browser.webView()->url().toString().toStdString() == url; }

    int loadsFinished = 0;
    bool counted = false;

    PageServer pages{{{"/one", page("One")}, {"/two", page("Two")}}};
    BrowserFeature browser{context, nullptr, createWebEngineView};
};

TEST(GuidedBrowserEngine, BackStepsThenFetchesThePageAgainAndIsAnnouncedOnce) {
    EngineFixture f;
    ASSERT_TRUE(f.open(f.pages.url("/one")));
    ASSERT_TRUE(f.open(f.pages.url("/two")));
    ASSERT_TRUE(f.browser.webView()->canGoBack());
    EXPECT_EQ(f.pages.count("/one"), 1);
    EXPECT_EQ(f.announced(), (std::vector<std::string>{f.pages.url("/one"), f.pages.url("/two")}));

    const int loads = f.loadsFinished;
    f.browser.acWebViewBack();
    // The step fetches the page (it is not kept: the page server forbids storing it), and the
    // reload that follows fetches it once more.
    EXPECT_TRUE(waitUntil([&] { return f.pages.count("/one") == 3 && f.loadsFinished >= loads + 2; }, 30s))
        << f.pages.count("/one") << " fetches, " << f.loadsFinished - loads << " loads";
    EXPECT_TRUE(f.showing(f.pages.url("/one")));
    // Settled: a while later nothing more was fetched.
    waitUntil([] { return false; }, 1s);
    EXPECT_EQ(f.pages.count("/one"), 3);
    EXPECT_EQ(f.pages.count("/two"), 1);
    EXPECT_EQ(f.announced(), std::vector<std::string>{f.pages.url("/one")});
    EXPECT_TRUE(f.browser.webView()->canGoForward());
}

}  // namespace
}  // namespace veltrin::testing

// The web engine wants its switches before the application object exists.
int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    veltrin::prepareWebEngine();
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
