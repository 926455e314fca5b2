#pragma once
// What shows a web page for the in-application browser. There is no web view here: the product's
// host is the system browser, which cannot watch the pages it shows; tests and the development
// configuration script the pages.

#include <memory>
#include <string>

class WebPageHost
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void PageFinished(const std::string& url) = 0;
        virtual void PageFailed() = 0;
        // The player closed the page.
        virtual void PageClosed() = 0;
    };

    virtual ~WebPageHost() = default;
    // Shows the link; notices go to the listener until Stop.
    virtual void Load(const std::string& url, Listener* listener) = 0;
    virtual void Stop() = 0;
    // Whether the host reports the pages it shows. One that cannot ends a browser without a
    // delegate at once.
    virtual bool WatchesPages() const = 0;
};

// The system browser through OpenUrl (xdg-open with an argument vector, http and https only). The
// page counts as finished once handed over; its later pages are out of sight.
class SystemBrowserPageHost : public WebPageHost
{
public:
    void Load(const std::string& url, Listener* listener) override;
    void Stop() override {}
    bool WatchesPages() const override { return false; }
};

// The host every new browser uses: the system browser unless one was set.
WebPageHost& GetWebPageHost();
// Null goes back to the system browser.
void SetWebPageHost(std::unique_ptr<WebPageHost> host);
