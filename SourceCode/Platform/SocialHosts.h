#pragma once
// How the sign-in controllers reach the social networks' hosts: HTTP requests answered through a
// response delegate, told apart by type tag. The product goes through HTTPClient (no proxy); the
// development configuration answers from its developer file.

#include "HTTPClient.h"

#include <string>

class SocialHosts
{
public:
    virtual ~SocialHosts() = default;
    virtual void Get(const std::string& url, const HTTPHeaders& headers, const std::string& type,
                     HTTPResponseDelegate* delegate) = 0;
    // No body.
    virtual void Post(const std::string& url, const HTTPHeaders& headers, const std::string& type,
                      HTTPResponseDelegate* delegate) = 0;
    // The delegate is going away: nothing more reaches it.
    virtual void Forget(HTTPResponseDelegate* delegate) = 0;
};

class HTTPSocialHosts : public SocialHosts
{
public:
    void Get(const std::string& url, const HTTPHeaders& headers, const std::string& type,
             HTTPResponseDelegate* delegate) override
    {
        HTTPClient::sharedInstance()->GetPolicy(url, headers, type, delegate, false);
    }
    void Post(const std::string& url, const HTTPHeaders& headers, const std::string& type,
              HTTPResponseDelegate* delegate) override
    {
        HTTPClient::sharedInstance()->PostCocoaUrl(url, std::string(), headers, type, delegate, false);
    }
    void Forget(HTTPResponseDelegate* delegate) override
    {
        if (HTTPClient* client = HTTPClient::existingInstance())
            client->ForgetDelegate(delegate);
    }
};
