/*
 * These tests cover the guided browser, using a fake web view that logs loads and steps and runs
 * navigations through the feature's policy. The pure address rules are checked first: which
 * schemes are followed, how a typed address is completed, how long an announced address may be
 * once encoded, which kinds of navigation are announced, and how the tips address is built. The
 * fixture's factory sends the first view's log to guidedLoads, and the welcome panel's view to
 * welcomeLoads, so the two can be told apart. Announcements are read back from InetLinkOpen
 * commands. Back and Forward are tested as a step, then the page load, then one reload, with the
 * step announced only once.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QUrlQuery>

#include "classroom/ClassroomView.h"
#include "classroom/ClassroomViews.h"
#include "classroom/browser/AddressRules.h"
#include "classroom/browser/BrowserFeature.h"
#include "classroom/browser/BrowserPanel.h"
#include "core/DefaultFlags.h"
#include "tests/classroom/rooms/RoomsFakes.h"
#include "wire/CommandIds.h"
#include "wire/FileInfo.h"

namespace veltrin::testing {
namespace {

// A web view that records what it was asked to do; navigations go through the policy as the web
// engine's would.
class FakeWebView final : public GuidedWebView {
public:
    // The log is held by reference, so the vector passed in must outlive the view; the fixture's
    // vectors do.
    explicit FakeWebView(std::vector<QString>& log) : log_(log) {}
    QWidget* widget() override { return &widget_; }
    // Records the address and sets the current URL. Back, forward and reload only log, so url()
    // keeps showing the last loaded address.
    void load(const QUrl& url) override {
        log_.push_back(url.toString());
        current_ = url;
    }
    // A fresh fake can step back but not forward, until setSteps changes that.
    bool canGoBack() const override { return canGoBack_; }
    bool canGoForward() const override { return canGoForward_; }
    void setSteps(bool back, bool forward) {
        canGoBack_ = back;
        canGoForward_ = forward;
    }
    // Steps and reloads are logged as markers in the same vector as loads, so tests can check the
    // order in which they happened.
    void back() override { log_.push_back(QStringLiteral("<back>")); }
    void forward() override { log_.push_back(QStringLiteral("<forward>")); }
    void reload() override { log_.push_back(QStringLiteral("<reload>")); }
    QUrl url() const override { return current_; }
    void setNavigationPolicy(NavigationPolicy policy) override { policy_ = std::move(policy); }
    void setLoadFinished(std::function<void(bool ok)> finished) override { finished_ = std::move(finished); }
    // Stands in for the engine's load-finished signal. It does nothing until the feature has
    // installed a callback.
    void finishLoad(bool ok) {
        if (finished_) finished_(ok);
    }
    // The page itself navigates (a click, a redirect …): answers whether it was allowed.
    bool navigate(const QString& url, NavigationKind kind) { return policy_(QUrl(url), kind, true); }

private:
    std::vector<QString>& log_;
    QWidget widget_;
    QUrl current_;
    bool canGoBack_ = true;
    bool canGoForward_ = false;
    NavigationPolicy policy_;
    std::function<void(bool)> finished_;
};

struct BrowserFixture : RoomsFixture {
    // The tests use user type 1000 as the moderator and 0 as an attendee. The fixed 1000×700
    // window gives the welcome panel test known numbers to centre against.
    explicit BrowserFixture(int userType = 1000) : RoomsFixture(101, userType) {
        window.setFixedSize(1000, 700);
        browser.panel(&view);
        browser.setMainWindow(&window);
    }
    // The cast holds only because the factory below makes FakeWebView. Call it only after the
    // feature has created its view.
    FakeWebView* guided() { return static_cast<FakeWebView*>(browser.webView()); }
    // The addresses announced since the last call.
    std::vector<std::string> announced() {
        std::vector<std::string> out;
        for (const SentCommand& c : takeCommands()) {
            if (c.frame.CommandID == cmd::InetLinkOpen) {
                MemoryInputStream in(c.payload);
                TFileInfo f;
                f.readFromStream(in);
                out.push_back(f.FileName);
            } else {
                out.push_back("cmd " + std::to_string(c.frame.CommandID));
            }
        }
        return out;
    }

    std::vector<QString> guidedLoads;
    std::vector<QString> welcomeLoads;
    int viewsMade = 0;
    ClassroomView view;
    ClassroomViews views{context, view};
    // The factory runs when a view is needed, not during construction, so welcomeFirst, although
    // declared after browser, can still be set by a test beforehand. The first view logs to
    // guidedLoads unless welcomeFirst is set; every other view logs to welcomeLoads.
    BrowserFeature browser{context, &views, [this](QWidget*) -> std::unique_ptr<GuidedWebView> {
                               ++viewsMade;
                               return std::make_unique<FakeWebView>(viewsMade == 1 && !welcomeFirst ? guidedLoads : welcomeLoads);
                           }};
    bool welcomeFirst = false;
};

TEST(AddressRules, OnlyHttpHttpsAndBlankAreFollowed) {
    struct Case {
        QString address;
        bool followed;
    } const cases[] = {
        {"http://a.example/", true},
        {"https://a.example/x?y=1#z", true},
        {"HTTP://A.EXAMPLE", true},
        {"about:blank", true},
        {QStringLiteral("\n\nhttp://a.example/") + QChar(u'\0'), true},
        {QStringLiteral("http://a.example/") + QChar(u'\0') + "javascript:x", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {" javascript:alert(1)", false},
        {"data:text/html,<b>x</b>", false},
        {"blob:http://a.example/1", false},
        {"ftp://files.example/", false},
        {"view-source:http://a.example/", false},
        {"vcc8join://host:1/u/p/1", false},
        {"http://", false},
        {"about:config", false},
        {"", false},
        {"a.example", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isFollowableAddress(c.address), c.followed) << qPrintable(c.address);
}

TEST(AddressRules, TypedAddressesGetHttpUnlessTheyHoldAScheme) {
    struct Case {
        QString typed, loaded;
    } const cases[] = {
        {"www.example.com", "http://www.example.com"},
        {"https://a.example", "https://a.example"},
        {"ftps://a.example", "ftps://a.example"},
        {"see http://a.example", "see http://a.example"},
        {"HTTP://a.example", "http://HTTP://a.example"},
    };
    for (const Case& c : cases) EXPECT_EQ(normaliseTypedAddress(c.typed), c.loaded);
}

// The limit is 200 and is measured after encoding. A 17-character base plus 183 x's fits, one more
// does not, and spaces grow when encoded, so a short text can still be too long.
TEST(AddressRules, AnnouncementsFitTheFieldOnceEncodedAndComeFromModeratorsClicksStepsAndReloads) {
    const QString base = QStringLiteral("http://a.example/");
    EXPECT_TRUE(fitsAnnouncement(base + QString(200 - base.size(), u'x')));
    EXPECT_FALSE(fitsAnnouncement(base + QString(201 - base.size(), u'x')));
    EXPECT_FALSE(fitsAnnouncement(base + QString(70, u' ')));  // 210 bytes once encoded
    using K = NavigationKind;
    // Clicks, steps and reloads are announced only when the second argument is true. Typed, form,
    // redirect and other navigations are never announced.
    for (const K k : {K::LinkClicked, K::BackForward, K::Reload}) {
        EXPECT_TRUE(isAnnouncedNavigation(k, true));
        EXPECT_FALSE(isAnnouncedNavigation(k, false));
    }
    for (const K k : {K::Typed, K::FormSubmitted, K::Redirect, K::Other}) EXPECT_FALSE(isAnnouncedNavigation(k, true));
}

// The query already in the environment URL is kept and v, vd, uid and utid are added to it. The
// variable is unset right after the call so later tests don't pick it up.
TEST(AddressRules, TipsAddressCarriesVersionDateUserAndType) {
    qputenv("VELTRIN_TIPS_URL", "http://127.0.0.1:9/tips?lang=en");
    const QUrl url = tipsAddress(101, 1000);
    qunsetenv("VELTRIN_TIPS_URL");
    EXPECT_EQ(url.host(), "127.0.0.1");
    const QUrlQuery q(url);
    EXPECT_EQ(q.queryItemValue("lang"), "en");
    EXPECT_EQ(q.queryItemValue("v"), "8.0");
    EXPECT_EQ(q.queryItemValue("vd"), "Mar-01-2015");
    EXPECT_EQ(q.queryItemValue("uid"), "101");
    EXPECT_EQ(q.queryItemValue("utid"), "1000");
}

TEST(GuidedBrowser, TheWebViewIsMadeOnFirstUse) {
    BrowserFixture f;
    EXPECT_FALSE(f.browser.webViewCreated());
    f.browser.acWebViewCombo(QStringLiteral("pages.example"));
    EXPECT_TRUE(f.browser.webViewCreated());
    EXPECT_EQ(f.viewsMade, 1);
    EXPECT_EQ(f.guidedLoads, std::vector<QString>{"http://pages.example"});
    EXPECT_EQ(f.announced(), std::vector<std::string>{"http://pages.example"});
    EXPECT_EQ(f.browser.addressText(), "http://pages.example");
    EXPECT_EQ(f.browser.webViewHistory(), QStringList{"http://pages.example"});
}

// A moderator navigates without the board; type 5 and a plain attendee don't; an attendee with the
// board allowed does. Each allowed case gives two loads and two announcements, one for the typed
// address and one for blank.
TEST(GuidedBrowser, WhoMayNavigateLocally) {
    struct Case {
        int userType;
        bool board;
        bool navigates;
    } const cases[] = {{1000, false, true}, {5, false, false}, {0, false, false}, {0, true, true}};
    for (const Case& c : cases) {
        BrowserFixture f(c.userType);
        f.feature.participants.setBoardAllowed(c.board);
        f.browser.acWebViewCombo(QStringLiteral("https://a.example"));
        f.browser.acWebViewBlank();
        EXPECT_EQ(f.announced().size(), c.navigates ? 2u : 0u) << c.userType << c.board;
        EXPECT_EQ(f.guidedLoads.size(), c.navigates ? 2u : 0u);
    }
}

// The empty-history menu shows a toast for 1.5 seconds. Of the typed addresses, blank and the
// refused ftp address stay out of history. The menu lists the newest first, each with its history
// index, so item 0 is index 2, c.example. Choosing item 0 reloads and announces a.example without
// adding to history, and item 7, which is out of range, does nothing.
TEST(GuidedBrowser, BlankHistoryMenuAndRefusedLocalAddresses) {
    BrowserFixture f;
    f.browser.acWebViewDisclosure();
    EXPECT_EQ(f.toasts, std::vector<std::string>{"No items in history"});
    EXPECT_EQ(f.toastSeconds, std::vector<double>{1.5});
    for (const char* a : {"a.example", "b.example", "c.example"}) f.browser.acWebViewCombo(QString::fromLatin1(a));
    f.browser.acWebViewBlank();
    f.browser.acWebViewCombo(QStringLiteral("ftp://files.example"));  // kept as typed, then refused
    const auto items = f.browser.historyMenuItems();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0], (std::pair<int, QString>{2, "http://c.example"}));
    EXPECT_EQ(items[2], (std::pair<int, QString>{0, "http://a.example"}));
    f.browser.navToFromMenuItem(0);
    f.browser.navToFromMenuItem(7);
    EXPECT_EQ(f.browser.webViewHistory().size(), 3);
    EXPECT_EQ(f.announced(), (std::vector<std::string>{"http://a.example", "http://b.example", "http://c.example",
                                                       "about:blank", "http://a.example"}));
    EXPECT_EQ(f.guidedLoads.back(), "http://a.example");
}

// 17 + 190 = 207 characters is over the announcement limit, so the address is loaded but nothing
// is sent.
TEST(GuidedBrowser, LongAddressesAreLoadedButNotAnnounced) {
    BrowserFixture f;
    const QString longAddress = QStringLiteral("http://a.example/") + QString(190, u'q');
    f.browser.InitiateNavigationToUrl(longAddress, true);
    EXPECT_TRUE(f.announced().empty());
    EXPECT_EQ(f.guidedLoads, std::vector<QString>{longAddress});
}

// Each case uses a fresh fixture with the board allowed, loads blank and discards its commands.
// The address rules decide whether a navigation is allowed. An announcement also needs a moderator
// and an announced kind, and history grows only when one is sent.
TEST(GuidedBrowser, ThePolicyAnnouncesModeratorsClicksStepsAndReloadsOnce) {
    struct Case {
        int userType;
        NavigationKind kind;
        QString url;
        bool allowed, announced;
    } const cases[] = {
        {1000, NavigationKind::LinkClicked, "http://a.example/next", true, true},
        {1000, NavigationKind::BackForward, "http://a.example/prev", true, true},
        {1000, NavigationKind::Reload, "http://a.example/", true, true},
        {1000, NavigationKind::FormSubmitted, "http://a.example/form", true, false},
        {1000, NavigationKind::Redirect, "https://b.example/", true, false},
        {0, NavigationKind::LinkClicked, "http://a.example/next", true, false},
        {1000, NavigationKind::LinkClicked, "javascript:alert(1)", false, false},
        {1000, NavigationKind::Redirect, "file:///etc/passwd", false, false},
        {1000, NavigationKind::LinkClicked, "data:text/html,x", false, false},
    };
    for (const Case& c : cases) {
        BrowserFixture f(c.userType);
        f.feature.participants.setBoardAllowed(true);
        f.browser.acWebViewBlank();
        f.takeCommands();
        EXPECT_EQ(f.guided()->navigate(c.url, c.kind), c.allowed) << qPrintable(c.url);
        const auto announced = f.announced();
        EXPECT_EQ(announced.size(), c.announced ? 1u : 0u) << qPrintable(c.url);
        if (c.announced) {
            EXPECT_EQ(announced[0], c.url.toStdString());
        }
        EXPECT_EQ(f.browser.webViewHistory().size(), c.announced ? 1 : 0);
    }
}

// Back and Forward step through the view's history and then reload the page they reached, so it
// is fetched again rather than shown from a cache. The step is announced once for a moderator:
// the reload that completes it is the same move. A step the view made without asking the policy
// (a page restored whole) is announced by its reload.
TEST(GuidedBrowser, BackAndForwardStepThenReloadAndAreAnnouncedOnce) {
    using K = NavigationKind;
    struct Case {
        const char* name;
        int userType;
        bool board;
        bool forward;
        bool stepAsked;  // the view asks the policy about the step itself
        std::vector<QString> actions;
        std::vector<std::string> announced;
    } const cases[] = {
        {"moderator back", 1000, true, false, true, {"<back>", "<reload>"}, {"http://a.example/"}},
        {"moderator forward", 1000, true, true, true, {"<forward>", "<reload>"}, {"http://a.example/"}},
        {"moderator back from the page cache", 1000, true, false, false, {"<back>", "<reload>"}, {"http://a.example/"}},
        {"attendee with the board", 0, true, false, true, {"<back>", "<reload>"}, {}},
        {"attendee with the board forward", 0, true, true, true, {"<forward>", "<reload>"}, {}},
        {"attendee without the board", 0, false, false, true, {}, {}},
        {"moderator without the board", 1000, false, false, true, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrowserFixture f(c.userType);
        f.feature.participants.setBoardAllowed(true);
        f.browser.acWebViewCombo(QStringLiteral("http://a.example/"));
        f.browser.acWebViewCombo(QStringLiteral("http://b.example/"));
        f.feature.participants.setBoardAllowed(c.board);
        // Only the direction under test is available, so the action can take it.
        f.guided()->setSteps(!c.forward, c.forward);
        f.takeCommands();
        f.guidedLoads.clear();
        // History is compared against this count, since it must grow by one per announcement and
        // by nothing else.
        const int historyBefore = static_cast<int>(f.browser.webViewHistory().size());

        c.forward ? f.browser.acWebViewForward() : f.browser.acWebViewBack();
        if (!c.actions.empty()) {
            // What the web engine does: it asks about the step, loads the page, then the reload.
            if (c.stepAsked) {
                EXPECT_TRUE(f.guided()->navigate(QStringLiteral("http://a.example/"), K::BackForward));
            }
            // Before the step's load finishes only the step marker is logged; the reload is issued
            // after the load completes.
            EXPECT_EQ(f.guidedLoads, std::vector<QString>{c.actions[0]}) << "no reload before the step is there";
            f.guided()->finishLoad(true);
            // The reload's policy query is allowed. For a moderator it is announced only if the
            // step itself was not, so either way each case ends with exactly one announcement.
            EXPECT_TRUE(f.guided()->navigate(QStringLiteral("http://a.example/"), K::Reload));
            f.guided()->finishLoad(true);
            // Later loads are the user's own again: no further reload.
            f.guided()->finishLoad(true);
        }
        EXPECT_EQ(f.guidedLoads, c.actions);
        EXPECT_EQ(f.announced(), c.announced);
        EXPECT_EQ(f.browser.webViewHistory().size(), historyBefore + static_cast<int>(c.announced.size()));
        // A reload of the user's own is announced again.
        if (c.userType == 1000 && c.board) {
            f.browser.acWebViewReload();
            EXPECT_TRUE(f.guided()->navigate(QStringLiteral("http://a.example/"), K::Reload));
            EXPECT_EQ(f.announced(), std::vector<std::string>{"http://a.example/"});
        }
    }
}

// No step to take, or one overtaken by a click on the page or a new address: nothing reloads.
TEST(GuidedBrowser, AStepThatIsNotTakenReloadsNothing) {
    BrowserFixture f(1000);
    f.feature.participants.setBoardAllowed(true);
    // With no view created yet there is nothing to step, and this must not fail.
    f.browser.acWebViewBack();  // no web view yet
    f.browser.acWebViewCombo(QStringLiteral("http://a.example/"));
    // With neither direction available, the finished load must not trigger a reload.
    f.guided()->setSteps(false, false);
    f.guidedLoads.clear();
    f.browser.acWebViewBack();
    f.browser.acWebViewForward();
    f.guided()->finishLoad(true);
    EXPECT_TRUE(f.guidedLoads.empty());

    // A click before the step's load finishes cancels the pending reload. A second Back followed
    // by a typed address likewise leaves only the new load.
    f.guided()->setSteps(true, false);
    f.browser.acWebViewBack();
    EXPECT_TRUE(f.guided()->navigate(QStringLiteral("http://a.example/next"), NavigationKind::LinkClicked));
    f.guided()->finishLoad(true);
    f.browser.acWebViewBack();
    f.browser.acWebViewCombo(QStringLiteral("http://b.example/"));
    f.guided()->finishLoad(true);
    EXPECT_EQ(f.guidedLoads, (std::vector<QString>{"<back>", "<back>", "http://b.example/"}));
}

// Addresses that arrive from another user are loaded, switch the page to the web browser and are
// kept in history. The one command that goes out is not an InetLinkOpen.
TEST(GuidedBrowser, IncomingAddressesAreFollowedAckedAndNeverReannounced) {
    BrowserFixture f(0);
    EXPECT_TRUE(f.browser.Safe_NavigateToUrl("http://pages.example/1", 101));
    EXPECT_EQ(f.guidedLoads, std::vector<QString>{"http://pages.example/1"});
    EXPECT_EQ(f.announced(), std::vector<std::string>{"cmd 55"});
    EXPECT_EQ(f.views.current(), ClassroomPage::WebBrowser);
    EXPECT_EQ(f.browser.webViewHistory(), QStringList{"http://pages.example/1"});
    // What the web view then reports for this load is not a click: nothing goes out.
    EXPECT_TRUE(f.guided()->navigate("http://pages.example/1", NavigationKind::Typed));
    EXPECT_TRUE(f.announced().empty());
}

// Each address builds its own fixture. The call returns false and nothing loads, is sent or is
// kept, and the page stays on the whiteboard. The NUL case is long and the empty case is empty.
TEST(GuidedBrowser, HostileIncomingAddressesGetNothing) {
    const std::string withNul = std::string("http://a.example/") + '\0' + std::string(200, 'x');
    for (const std::string& url : {std::string("file:///etc/passwd"), std::string("javascript:alert(1)"),
                                   std::string("data:text/html,<script>x</script>"), std::string("blob:http://a/1"),
                                   std::string("view-source:http://a.example/"), std::string("custom://x"), withNul,
                                   std::string()}) {
        BrowserFixture f(0);
        EXPECT_FALSE(f.browser.Safe_NavigateToUrl(url, 101)) << url;  // the Web button is not blinked
        EXPECT_TRUE(f.guidedLoads.empty()) << url;
        EXPECT_TRUE(f.announced().empty()) << url;
        EXPECT_TRUE(f.browser.webViewHistory().isEmpty());
        EXPECT_EQ(f.views.current(), ClassroomPage::Whiteboard);
    }
}

// With 50 more addresses than the limit, the oldest 50 are dropped first, so history starts at
// /50. resetForJoin empties it.
TEST(GuidedBrowser, AFloodOfAddressesKeepsTheHistoryBounded) {
    BrowserFixture f(0);
    for (std::size_t i = 0; i < BrowserFeature::kHistoryLimit + 50; ++i)
        f.browser.Safe_NavigateToUrl("http://a.example/" + std::to_string(i), 101);
    EXPECT_EQ(static_cast<std::size_t>(f.browser.webViewHistory().size()), BrowserFeature::kHistoryLimit);
    EXPECT_EQ(f.browser.webViewHistory().first(), "http://a.example/50");
    f.browser.resetForJoin();
    EXPECT_TRUE(f.browser.webViewHistory().isEmpty());
}

// With welcomeFirst set, the tips view logs to welcomeLoads. Two joins give a single tips load
// whose query follows the order set by tipsAddress. The panel is centred inside the 1000×700
// window and offset by the window's top-left corner. Unticking the box turns the setting off, a
// failed load hides the panel, and closing it loads blank into the welcome view without creating
// the guided view.
TEST(WelcomePanel, TipsForModeratorsOnceWhenTheRoomHasNoWelcomePage) {
    BrowserFixture f;
    f.welcomeFirst = true;
    f.shell.settings.setDefShowModeratorTips(true);
    qputenv("VELTRIN_TIPS_URL", "http://127.0.0.1:9/tips");
    f.browser.joinedRoom();
    f.browser.joinedRoom();
    qunsetenv("VELTRIN_TIPS_URL");
    ASSERT_EQ(f.welcomeLoads.size(), 1u);
    EXPECT_TRUE(f.welcomeLoads[0].startsWith("http://127.0.0.1:9/tips?v=8.0&vd=Mar-01-2015&uid=101&utid=1000"));
    WelcomePanel* panel = f.browser.welcomePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->lblTips()->text(), "Show moderator tips each time when I enter the classroom.");
    EXPECT_FALSE(panel->cbShowWelcomeTips()->isHidden());
    EXPECT_EQ(panel->pos(), QPoint((1000 - panel->width()) / 2, (700 - panel->height()) / 2) + f.window.geometry().topLeft()) << panel->width() << "x" << panel->height() << " " << f.window.geometry().x() << "," << f.window.geometry().y();
    panel->cbShowWelcomeTips()->click();
    EXPECT_FALSE(f.shell.settings.defShowModeratorTips());
    // A tips page that cannot be reached takes its panel away rather than show an error page.
    auto* welcomeView = static_cast<FakeWebView*>(f.browser.welcomeWebView());
    welcomeView->finishLoad(true);
    EXPECT_TRUE(panel->isVisible());
    welcomeView->finishLoad(false);
    EXPECT_FALSE(panel->isVisible());
    panel->show();
    f.browser.acCloseWelcomeScreen();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(f.welcomeLoads.back(), "about:blank");
    EXPECT_FALSE(f.browser.webViewCreated());
}

// Tips are switched off, so even the moderator case shows the room's page. Followable pages load
// once across two joins, while unfollowable or empty ones load nothing. For a room page the tips
// checkbox is hidden.
TEST(WelcomePanel, TheRoomsWelcomePageForEveryRoleOnceAndOnlyIfFollowable) {
    struct Case {
        int userType;
        std::string welcome;
        std::size_t loads;
    } const cases[] = {{0, "http://welcome.example/", 1}, {1000, "https://welcome.example/", 1},
                       {0, "javascript:alert(1)", 0}, {0, "file:///etc/passwd", 0}, {0, "", 0}};
    for (const Case& c : cases) {
        BrowserFixture f(c.userType);
        f.welcomeFirst = true;
        f.context.roomHeader().WelcomeURL = c.welcome;
        f.shell.settings.setDefShowModeratorTips(false);
        f.browser.joinedRoom();
        f.browser.joinedRoom();
        ASSERT_EQ(f.welcomeLoads.size(), c.loads) << c.welcome;
        if (c.loads == 0) continue;
        EXPECT_EQ(f.welcomeLoads[0].toStdString(), c.welcome);
        EXPECT_EQ(f.browser.welcomePanel()->lblTips()->text(), "This welcome page has been provided by your host organization.");
        EXPECT_TRUE(f.browser.welcomePanel()->cbShowWelcomeTips()->isHidden());
    }
}

}  // namespace
}  // namespace veltrin::testing
