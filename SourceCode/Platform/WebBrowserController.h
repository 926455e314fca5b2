#pragma once
// The in-application browser: loads one link through the page host, watches every finished page,
// recognises the result pages of the web sign-ins by prefix and reports them to its delegate. Its
// delegate hears exactly one outcome (a success, a time-out or a close) per browser.

#include "MainLoop.h"
#include "WebPageHost.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class WebBrowserDelegate
{
public:
    virtual ~WebBrowserDelegate() = default;
    virtual void webViewVKSuccessfully(const std::string& /*accessToken*/, const std::optional<std::string>& /*userId*/) {}
    virtual void webViewFacebookSignedIn(const std::string& /*accessToken*/) {}
    virtual void webViewTimeout() {}
    virtual void webViewClosed() {}
};

class WebBrowserController : private WebPageHost::Listener
{
public:
    static constexpr double kFirstPageSeconds = 15.0;

    // Makes a new browser current (ending the one before as closed), gives it the link and the
    // delegate (may be null) and loads the link.
    static void showBrowser(const std::string& link, WebBrowserDelegate* delegate);
    static void closeBrowser();
    static void setDelegate(WebBrowserDelegate* delegate);
    static WebBrowserController* current();
    // Forgets every browser without a report (shutdown, tests).
    static void Reset();

    // The first page's time limit reached: what the timer does (the simulated pages call it when
    // their page is never to load).
    void TimeOut();
    const std::string& GetLink() const { return _link; }
    WebBrowserDelegate* GetDelegate() const { return _delegate; }

    // The URL's pieces between "#", "?", "=" and "&" (empty pieces kept).
    static std::vector<std::string_view> SplitResultURL(std::string_view url);

    ~WebBrowserController() override;

private:
    WebBrowserController(std::string link, WebBrowserDelegate* delegate);
    void ViewDidLoad();
    void close();
    void End();
    void DropTimer();

    void PageFinished(const std::string& url) override;
    void PageFailed() override {}
    void PageClosed() override { close(); }

    std::string _link;
    WebBrowserDelegate* _delegate;
    MainLoop::Id _loginTimeoutTimer = 0;
    bool _reported = false;
};
