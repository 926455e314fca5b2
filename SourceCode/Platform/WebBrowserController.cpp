/*
 * Follows a web sign-in from its first page to a result, with one current browser at a time.
 * showBrowser ends the old browser, installs the new one, starts its time limit and hands the link
 * to the page host, whose PageFinished calls bring back URLs to be matched against the configured
 * hosts. _reported is set before the delegate is called, so the close that follows a success tears
 * down without a second notice. An ended browser moves from the current slot to the retired one,
 * and methods compare current() with this to ignore late calls.
 */
#include "WebBrowserController.h"

#include "LinkOpener.h"
#include "QNLog.h"
#include "SocialSettings.h"

#include <memory>

namespace {

std::unique_ptr<WebPageHost>& HostSlot()
{
    static std::unique_ptr<WebPageHost> host;
    return host;
}

std::unique_ptr<WebBrowserController>& CurrentSlot()
{
    static std::unique_ptr<WebBrowserController> browser;
    return browser;
}

// An ended browser may still be on the stack of its own notice: it is kept until the next one
// ends.
std::unique_ptr<WebBrowserController>& RetiredSlot()
{
    static std::unique_ptr<WebBrowserController> browser;
    return browser;
}

SocialSettings& Settings()
{
    static SocialSettings settings;
    return settings;
}

bool StartsWith(std::string_view text, const std::string& prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// "scheme://host + path" with a host that is set; an unset host matches nothing.
bool HasPrefix(std::string_view url, const char* scheme, const std::string& host, const char* path)
{
    return !host.empty() && StartsWith(url, scheme + host + path);
}

}  // namespace

const SocialSettings& GetSocialSettings()
{
    return Settings();
}

void SetSocialSettings(const SocialSettings& settings)
{
    Settings() = settings;
}

void SystemBrowserPageHost::Load(const std::string& url, Listener* listener)
{
    if (!IsWebLink(url.c_str()))
    {
        _QNLog::Instance().Write(_QNLog::Warning, "[WebBrowser] Refused a page that is not http or https");
        // The browser's PageFailed does nothing, so a refused link with a delegate ends through
        // the time limit, 15 seconds later.
        listener->PageFailed();
        return;
    }
    OpenUrl(url.c_str());
    listener->PageFinished(url);
}

WebPageHost& GetWebPageHost()
{
    if (!HostSlot())
        HostSlot() = std::make_unique<SystemBrowserPageHost>();
    return *HostSlot();
}

void SetWebPageHost(std::unique_ptr<WebPageHost> host)
{
    // The former host is destroyed here, so a reference taken earlier from GetWebPageHost must not
    // be used afterwards.
    HostSlot() = std::move(host);
}

WebBrowserController::WebBrowserController(std::string link, WebBrowserDelegate* delegate)
    : _link(std::move(link)), _delegate(delegate)
{
}

WebBrowserController::~WebBrowserController()
{
    DropTimer();
}

void WebBrowserController::showBrowser(const std::string& link, WebBrowserDelegate* delegate)
{
    // The old browser's delegate hears webViewClosed here, before the new browser takes the slot.
    closeBrowser();
    CurrentSlot().reset(new WebBrowserController(link, delegate));
    CurrentSlot()->ViewDidLoad();
}

void WebBrowserController::closeBrowser()
{
    if (WebBrowserController* browser = current())
        browser->close();
}

void WebBrowserController::setDelegate(WebBrowserDelegate* delegate)
{
    if (WebBrowserController* browser = current())
        browser->_delegate = delegate;
}

void WebBrowserController::Reset()
{
    CurrentSlot().reset();
    RetiredSlot().reset();
}

WebBrowserController* WebBrowserController::current()
{
    return CurrentSlot().get();
}

void WebBrowserController::ViewDidLoad()
{
    WebPageHost& host = GetWebPageHost();
    if (!host.WatchesPages() && !_delegate)
    {
        // A plain page in the system browser: nothing here can follow it.
        host.Load(_link, this);
        close();
        return;
    }
    // Set before Load, because a host may call PageFinished from inside Load, as the system
    // browser's does; a timer added afterwards would run on past the finished page.
    _loginTimeoutTimer = MainLoop::sharedInstance()->AddTimer(kFirstPageSeconds, false, [this] {
        _loginTimeoutTimer = 0;
        TimeOut();
    });
    host.Load(_link, this);
}

void WebBrowserController::TimeOut()
{
    DropTimer();
    if (!_delegate || _reported || current() != this)
        return;
    _reported = true;
    WebBrowserDelegate* delegate = _delegate;
    // End empties the current slot first, so the delegate may open another browser from within its
    // notice.
    End();
    delegate->webViewTimeout();
}

void WebBrowserController::close()
{
    if (current() != this)
        return;
    WebBrowserDelegate* delegate = _reported ? nullptr : _delegate;
    _reported = true;
    End();
    if (delegate)
        delegate->webViewClosed();
}

void WebBrowserController::End()
{
    GetWebPageHost().Stop();
    DropTimer();
    if (CurrentSlot().get() == this)
        RetiredSlot() = std::move(CurrentSlot());
}

void WebBrowserController::DropTimer()
{
    if (_loginTimeoutTimer)
        MainLoop::sharedInstance()->CancelTimer(_loginTimeoutTimer);
    _loginTimeoutTimer = 0;
}

std::vector<std::string_view> WebBrowserController::SplitResultURL(std::string_view url)
{
    std::vector<std::string_view> pieces;
    size_t start = 0;
    // Going one step past the end pushes the last piece: "a#b=c" gives "a", "b" and "c", and an
    // empty text gives one empty piece. The views point into the caller's text and are valid only
    // as long as it is.
    for (size_t i = 0; i <= url.size(); ++i)
    {
        if (i == url.size() || url[i] == '#' || url[i] == '?' || url[i] == '=' || url[i] == '&')
        {
            pieces.push_back(url.substr(start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}

void WebBrowserController::PageFinished(const std::string& url)
{
    if (current() != this)
        return;
    // The time limit covers the first page only.
    DropTimer();
    const SocialSettings& hosts = GetSocialSettings();
    if (HasPrefix(url, "https://", hosts.facebookWebHost, "/connect/login_success.html"))
    {
        const auto pieces = SplitResultURL(url);
        // A URL ending in "#access_token=abc" splits into the address, "access_token" and "abc",
        // so pieces[1] is the first key and pieces[2] its value; a missing value gives an empty
        // token.
        if (pieces.size() > 1 && pieces[1] == "access_token")
        {
            const std::string token(pieces.size() > 2 ? pieces[2] : std::string_view());
            if (_delegate && !_reported)
            {
                _reported = true;
                _delegate->webViewFacebookSignedIn(token);
            }
            // The delegate may already have ended this browser during its notice; close then finds
            // it no longer current and does nothing.
            close();
        }
        else if (pieces.size() > 1 && pieces[1] == "error_reason")
            close();
        return;
    }
    if (HasPrefix(url, "http://", hosts.facebookWebHost, "/connect/login_failure.html"))
    {
        close();
        return;
    }
    if (HasPrefix(url, "https://", hosts.facebookMobileHost, "/login.php") ||
        HasPrefix(url, "http://", hosts.facebookWebHost, "/connect/uiserver.php"))
        return;
    if (HasPrefix(url, "https://", hosts.vkOAuthHost, "/blank.html"))
    {
        const auto pieces = SplitResultURL(url);
        std::optional<std::string> userId;
        // The user id may follow other keys, so the pieces are searched; stopping one short keeps
        // pieces[i + 1] in range, and userId stays unset when no key matches.
        for (size_t i = 0; i + 1 < pieces.size(); ++i)
        {
            if (pieces[i] == "user_id")
            {
                userId = std::string(pieces[i + 1]);
                break;
            }
        }
        if (pieces.size() > 1 && pieces[1] == "access_token" && _delegate && !_reported)
        {
            _reported = true;
            _delegate->webViewVKSuccessfully(std::string(pieces.size() > 2 ? pieces[2] : std::string_view()), userId);
        }
        // When the first key was not a token, nothing has been reported yet, so this tells the
        // delegate webViewClosed.
        close();
        return;
    }
    // The sign-in pages in progress and every other page: stay.
}
