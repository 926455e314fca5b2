// The in-application browser: its prefix table, the first-page time limit and one outcome per
// browser.

#include "LinkOpener.h"
#include "SocialFixture.h"

namespace {

// Opens pages in WebBrowserController and checks what its delegate hears and whether a browser is
// still current. The tests play the web view through `pages`, finishing, failing or closing a page
// by hand, and move time with Advance. The delegate turns its calls into short texts in `heard`,
// so the kind, number and order of outcomes compare as one list. The current browser is static
// state, so a test that opens several resets or replaces the one before. The last test removes the
// page host and watches what is handed to the system's link launcher instead.
class RecordingDelegate : public WebBrowserDelegate
{
public:
    void webViewVKSuccessfully(const std::string& token, const std::optional<std::string>& userId) override
    {
        heard.push_back("vk " + token + " " + userId.value_or("<none>"));
    }
    void webViewFacebookSignedIn(const std::string& token) override { heard.push_back("fb " + token); }
    void webViewTimeout() override { heard.push_back("timeout"); }
    void webViewClosed() override { heard.push_back("closed"); }
    std::vector<std::string> heard;
};

class Browser : public SocialTest
{
protected:
    // gtest builds a new fixture for each test, so `heard` starts empty; within a test it is
    // cleared by hand between browsers.
    RecordingDelegate delegate;
};

}  // namespace

TEST_F(Browser, ResultPagesByPrefixInTheTablesOrder)
{
    struct Case
    {
        const char* page;
        std::vector<std::string> heard;
        bool stays;
    };
    // A browser stays exactly where nothing is heard. "#access_token=T&expires_in=0&user_id=42"
    // gives "vk T 42"; with "user_id" but no value after it the token still counts and the id is
    // absent. A result page that carries an error is heard as "closed".
    const Case cases[] = {
        {"https://www.fb.test/connect/login_success.html#access_token=FT&expires_in=5", {"fb FT"}, false},
        {"https://www.fb.test/connect/login_success.html?error_reason=user_denied", {"closed"}, false},
        {"https://www.fb.test/connect/login_success.html?code=1", {}, true},
        {"http://www.fb.test/connect/login_failure.html", {"closed"}, false},
        {"https://m.fb.test/login.php?next=1", {}, true},
        {"http://www.fb.test/connect/uiserver.php", {}, true},
        {"https://oauth.vk.test/blank.html#access_token=T&expires_in=0&user_id=42", {"vk T 42"}, false},
        {"https://oauth.vk.test/blank.html#access_token=T&user_id", {"vk T <none>"}, false},
        {"https://oauth.vk.test/blank.html#error=access_denied&user_id=1", {"closed"}, false},
        {"https://oauth.vk.test/authorize?client_id=123", {}, true},
        {"https://api.example.test/oauth/authenticate?oauth_token=x", {}, true},
        {"https://accounts.g.test/signin", {}, true},
        // http is not the VK result page; another host is any other page.
        {"http://oauth.vk.test/blank.html#access_token=T&user_id=42", {}, true},
        {"https://oauth.vk.test.evil/blank.html#access_token=T&user_id=42", {}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.page);
        // Comes after the Reset of the previous turn, so whatever that reset may tell the delegate
        // is not counted for this page.
        delegate.heard.clear();
        WebBrowserController::showBrowser("https://start.test/", &delegate);
        pages->Finish(c.page);
        EXPECT_EQ(delegate.heard, c.heard);
        EXPECT_EQ(WebBrowserController::current() != nullptr, c.stays);
        WebBrowserController::Reset();
    }
}

TEST_F(Browser, TheFirstPageHasFifteenSecondsAndOnlyWithADelegate)
{
    WebBrowserController::showBrowser("https://start.test/", &delegate);
    EXPECT_EQ(pages->loads, std::vector<std::string>{"https://start.test/"});
    // 14.9 seconds is just short of the limit; the 0.2 added below makes 15.1 and passes it.
    Advance(14.9);
    EXPECT_TRUE(delegate.heard.empty());
    Advance(0.2);
    EXPECT_EQ(delegate.heard, std::vector<std::string>{"timeout"});
    EXPECT_EQ(WebBrowserController::current(), nullptr);
    EXPECT_FALSE(pages->Showing());

    // A finished page drops the limit; a failed one does not.
    delegate.heard.clear();
    WebBrowserController::showBrowser("https://start.test/", &delegate);
    pages->Fail();
    // This address matches no result page, so finishing it only ends the time limit and the
    // browser stays open.
    pages->Finish("https://start.test/next");
    Advance(60);
    EXPECT_TRUE(delegate.heard.empty());
    EXPECT_NE(WebBrowserController::current(), nullptr);

    // Without a delegate nobody hears a time-out.
    WebBrowserController::showBrowser("https://start.test/", nullptr);
    EXPECT_EQ(delegate.heard, std::vector<std::string>{"closed"});  // the one before was ended
    // Past the 15 seconds, yet the browser is still current: without a delegate the limit does not
    // even close it.
    Advance(20);
    EXPECT_NE(WebBrowserController::current(), nullptr);
}

TEST_F(Browser, OneOutcomePerBrowserWhateverEndsItLater)
{
    WebBrowserController::showBrowser("https://start.test/", &delegate);
    // The token is this browser's one outcome. Closing it again and letting the time limit pass
    // must add neither "closed" nor "timeout".
    pages->Finish("https://oauth.vk.test/blank.html#access_token=T&user_id=7");
    WebBrowserController::closeBrowser();
    Advance(20);
    EXPECT_EQ(delegate.heard, std::vector<std::string>{"vk T 7"});

    delegate.heard.clear();
    WebBrowserController::showBrowser("https://start.test/", &delegate);
    pages->CloseByPlayer();
    // A token that arrives after the player has closed the browser must not be reported.
    pages->Finish("https://www.fb.test/connect/login_success.html#access_token=late");
    WebBrowserController::closeBrowser();
    Advance(20);
    EXPECT_EQ(delegate.heard, std::vector<std::string>{"closed"});

    // A delegate taken away before the close hears nothing.
    delegate.heard.clear();
    WebBrowserController::showBrowser("https://start.test/", &delegate);
    WebBrowserController::setDelegate(nullptr);
    WebBrowserController::closeBrowser();
    EXPECT_TRUE(delegate.heard.empty());
}

TEST_F(Browser, HostileResultPagesEndCleanly)
{
    // Long runs of separators, and a token of 1,048,576 characters, make a parser that recurses or
    // rescans for each piece show itself.
    const std::string separators(200000, '&');
    const std::string query(1 << 20, 'q');
    const std::string cases[] = {
        "https://oauth.vk.test/blank.html#" + separators,
        "https://oauth.vk.test/blank.html#access_token=" + query + "&user_id=" + separators + "9",
        "https://oauth.vk.test/blank.html#access_token=&&&&user_id",
        "https://oauth.vk.test/blank.html",
        "https://www.fb.test/connect/login_success.html#access_token",
        "https://www.fb.test/connect/login_success.html" + separators,
    };
    for (const std::string& page : cases)
    {
        delegate.heard.clear();
        WebBrowserController::showBrowser("https://start.test/", &delegate);
        pages->Finish(page);
        // Which outcome a page gives is left open; the rule is that it is at most one.
        EXPECT_LE(delegate.heard.size(), 1u);
        WebBrowserController::Reset();
    }
    // The user id is the piece after the first "user_id" that has one.
    const auto pieces = WebBrowserController::SplitResultURL("a#user_id&b=user_id=5");
    EXPECT_EQ(pieces, (std::vector<std::string_view>{"a", "user_id", "b", "user_id", "5"}));
}

TEST(SystemBrowser, APlainPageEndsAtOnceAndOnlyWebLinksLeave)
{
    std::vector<std::vector<std::string>> launched;
    // The lambda holds a reference to the local `launched`, so the launcher has to be removed
    // before this test returns.
    SetLinkLauncher([&launched](const std::vector<std::string>& arguments) {
        launched.push_back(arguments);
        return true;
    });
    // Without a page host the browser shows nothing itself and passes the address on to the
    // launcher.
    SetWebPageHost(nullptr);
    WebBrowserController::showBrowser("https://help.example/topic?a=1", nullptr);
    EXPECT_EQ(WebBrowserController::current(), nullptr);
    WebBrowserController::showBrowser("file:///etc/passwd", nullptr);
    WebBrowserController::showBrowser("-https://x", nullptr);
    // One launch for three calls: the file address and the one starting with '-', which a command
    // could read as an option, never reach the launcher.
    EXPECT_EQ(launched, (std::vector<std::vector<std::string>>{{"xdg-open", "https://help.example/topic?a=1"}}));

    // With a delegate the handed-over page counts as loaded: no time-out follows.
    RecordingDelegate delegate;
    MainLoop::sharedInstance()->SetVirtualClock(true, 0);
    WebBrowserController::showBrowser("https://api.example.test/oauth/authenticate?oauth_token=t", &delegate);
    // Twice the 15 seconds allowed for a first page; RunOnce then gives any timer that is due its
    // chance to fire.
    MainLoop::sharedInstance()->AdvanceClock(30);
    MainLoop::sharedInstance()->RunOnce(0);
    EXPECT_TRUE(delegate.heard.empty());
    // The delegate is a local too, so the browser that knows its address is dropped before the
    // test ends.
    WebBrowserController::Reset();
    SetLinkLauncher(nullptr);
    MainLoop::dispose();
}
