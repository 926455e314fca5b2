#pragma once
// The two networks' own sign-in clients, as the controllers call them. No such client exists on
// this desktop: the development configuration simulates them and tests script them.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

class FacebookClient
{
public:
    struct LoginResult
    {
        bool error = false;
        bool cancelled = false;
        std::vector<std::string> grantedPermissions;
    };
    using LoginHandler = std::function<void(const LoginResult&)>;
    // The result's texts by key, or an error.
    using GraphHandler = std::function<void(bool error, const std::map<std::string, std::string>& result)>;

    virtual ~FacebookClient() = default;
    // The login manager.
    virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions, LoginHandler handler) = 0;
    virtual void LogOut() = 0;
    // The current access token's user id; none without a current token.
    virtual std::optional<std::string> CurrentTokenUserId() const = 0;
    virtual void GraphRequest(const std::string& path, const std::map<std::string, std::string>& parameters,
                              GraphHandler handler) = 0;
    // The application-delegate hooks.
    virtual void DidFinishLaunching() {}
    virtual bool OpenURL(const std::string& /*url*/) { return false; }
};

class GoogleSignInClient
{
public:
    struct User
    {
        std::string userId;
        std::string name;
        std::string email;
    };
    class Delegate
    {
    public:
        virtual ~Delegate() = default;
        // A user, or none with the error's code.
        virtual void DidSignIn(const std::optional<User>& user, int errorCode) = 0;
        virtual void DidDisconnect() = 0;
    };

    virtual ~GoogleSignInClient() = default;
    virtual void Configure(const std::string& clientId, Delegate* delegate) = 0;
    virtual bool HasPreviousSignIn() const = 0;
    virtual void RestorePreviousSignIn() = 0;
    virtual void SignIn() = 0;
    virtual void SignOut() = 0;
    virtual bool HandleURL(const std::string& url) = 0;
};
