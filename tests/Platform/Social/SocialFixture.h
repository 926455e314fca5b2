/*
 * Runs the social sign-in controllers without a network, a real browser or real time. SetUp
 * installs the test settings, ScriptedPages as the page host and RecordingTable as the delegate; a
 * controller built by a test is given the RecordedHosts. The test then plays the outside world: it
 * finishes or closes pages, answers requests oldest first and moves the clock, and reads what came
 * out in loads, requests, accounts and results. Requests accumulate for the whole test, even when
 * controllers are replaced. The page host, delegate and settings are shared by the whole process,
 * so TearDown has to undo each of them.
 */
#pragma once
// A sign-in under test: its own data and secret-store folders, a virtual main loop, the network
// settings of the tests, scripted pages, recorded requests to the hosts and recorded results.

#include "KeychainWrapper.h"
#include "MainLoop.h"
#include "SocialHosts.h"
#include "SocialSettings.h"
#include "SocialSignIn.h"
#include "UserDefaults.h"
#include "WebBrowserController.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct Account
{
    int network = 0;
    std::string id, name, email;  // "-" for none
    bool operator==(const Account&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Account& a)
{
    return out << "(" << a.network << ", " << a.id << ", " << a.name << ", " << a.email << ")";
}

class RecordingTable : public SocialSignInDelegate
{
public:
    void SetAccount(int network, const char* userId, const char* userName, const char* email) override
    {
        // A std::string cannot be built from a null pointer, so null becomes "-"; an empty string
        // stays empty and can still be told apart from it.
        auto text = [](const char* t) { return t ? std::string(t) : std::string("-"); };
        accounts.push_back({network, text(userId), text(userName), text(email)});
    }
    void PostResult(int code) override { results.push_back(code); }
    std::vector<Account> accounts;
    std::vector<int> results;
};

// The pages the browser shows: recorded, finished by the test.
class ScriptedPages : public WebPageHost
{
public:
    void Load(const std::string& url, Listener* listener) override
    {
        loads.push_back(url);
        _listener = listener;
    }
    // Dropping the listener makes a later Finish, Fail or CloseByPlayer do nothing, and Showing
    // return false.
    void Stop() override { _listener = nullptr; ++stops; }
    bool WatchesPages() const override { return true; }

    void Finish(const std::string& url)
    {
        if (_listener)
            _listener->PageFinished(url);
    }
    void Fail()
    {
        if (_listener)
            _listener->PageFailed();
    }
    void CloseByPlayer()
    {
        if (_listener)
            _listener->PageClosed();
    }
    bool Showing() const { return _listener != nullptr; }

    std::vector<std::string> loads;
    int stops = 0;

private:
    Listener* _listener = nullptr;
};

// The networks' hosts: each request recorded, answered by the test.
class RecordedHosts : public SocialHosts
{
public:
    struct Request
    {
        std::string method, url, type;
        HTTPHeaders headers;
        // Not owned: the delegate must still exist when the request is answered.
        HTTPResponseDelegate* delegate;
    };
    void Get(const std::string& url, const HTTPHeaders& headers, const std::string& type,
             HTTPResponseDelegate* delegate) override
    {
        requests.push_back({"GET", url, type, headers, delegate});
    }
    void Post(const std::string& url, const HTTPHeaders& headers, const std::string& type,
              HTTPResponseDelegate* delegate) override
    {
        requests.push_back({"POST", url, type, headers, delegate});
    }
    void Forget(HTTPResponseDelegate* delegate) override { forgotten.push_back(delegate); }

    // Answers the oldest request not answered yet: a body, or a failure (error text, or no error
    // at all for a status other than 200).
    void Answer(const std::string& body)
    {
        // A copy, not a reference: the delegate may send its next request from inside
        // ResponseAccepted, and the growing vector would move its elements.
        Request request = Next();
        request.delegate->ResponseAccepted(request.type, &body, nullptr);
    }
    void AnswerFailure(const char* error)
    {
        Request request = Next();
        // Lives until the call returns, since the delegate gets only a pointer; with a null error
        // both the body and the error pointer are null.
        const std::string text = error ? error : "";
        request.delegate->ResponseAccepted(request.type, nullptr, error ? &text : nullptr);
    }
    size_t Unanswered() const { return requests.size() - answered; }
    const Request& Last() const { return requests.back(); }

    std::vector<Request> requests;
    std::vector<HTTPResponseDelegate*> forgotten;
    size_t answered = 0;

private:
    Request Next()
    {
        EXPECT_LT(answered, requests.size()) << "no request to answer";
        return answered < requests.size() ? requests[answered++] : Request{};
    }
};

class SocialTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        // mkdtemp writes the final name over the six X's in place, hence a modifiable string,
        // copied to folder afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-social-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        setenv("VELMORA_DATA_DIR", folder.c_str(), 1);
        setenv("VELMORA_KEYCHAIN_DIR", (folder + "/keychain").c_str(), 1);
        KeychainWrapper::Reset();
        MainLoop::sharedInstance()->SetVirtualClock(true, 100.0);
        SocialSettings settings;
        settings.facebookWebHost = "www.fb.test";
        settings.facebookMobileHost = "m.fb.test";
        settings.facebookGraphHost = "graph.fb.test";
        settings.vkOAuthHost = "oauth.vk.test";
        settings.vkApiHost = "api.vk.test";
        settings.vkClientId = "123";
        settings.microblogApiHost = "api.example.test";
        settings.microblogConsumerKey = "CK123";
        settings.microblogConsumerSecret = "CS456";
        settings.googleAccountsHost = "accounts.g.test";
        settings.googleClientId = "g-client";
        SetSocialSettings(settings);
        auto scripted = std::make_unique<ScriptedPages>();
        // The host owns the object after SetWebPageHost; this pointer is good only until the page
        // host is replaced.
        pages = scripted.get();
        SetWebPageHost(std::move(scripted));
        SetSocialSignInDelegate(&table);
    }
    void TearDown() override
    {
        // Cleared before the controllers go, so that a result reported while they end does not
        // reach the table.
        SetSocialSignInDelegate(nullptr);
        ResetSocialControllers();
        SetWebPageHost(nullptr);
        SetSocialSettings(SocialSettings());
        MainLoop::dispose();
        unsetenv("VELMORA_DATA_DIR");
        unsetenv("VELMORA_KEYCHAIN_DIR");
        KeychainWrapper::Reset();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    void Advance(double seconds)
    {
        // The clock moves first, so that the single pass of the loop already sees the new time.
        MainLoop::sharedInstance()->AdvanceClock(seconds);
        MainLoop::sharedInstance()->RunOnce(0);
    }
    static std::string Secret(const char* account)
    {
        return KeychainWrapper::GetPassword(account, "vlm", nullptr).value_or("<none>");
    }
    static std::string Default(const char* key) { return UserDefaults::GetString(key).value_or("<none>"); }

    std::string folder;
    ScriptedPages* pages = nullptr;
    RecordingTable table;
    std::shared_ptr<RecordedHosts> hosts = std::make_shared<RecordedHosts>();
};
