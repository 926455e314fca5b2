#pragma once
// What the social sign-ins need to know of the networks: their hosts, the application keys and the
// client ids. All are settings (the shipped ones leave them empty); none is ever logged.

#include <string>

struct SocialSettings
{
    // Web hosts (names only, "https://" + host is prepended).
    std::string facebookWebHost;
    std::string facebookMobileHost;
    std::string facebookGraphHost;
    std::string vkOAuthHost;
    std::string vkApiHost;
    std::string microblogApiHost;
    std::string googleAccountsHost;
    // Application credentials.
    std::string vkClientId;
    std::string microblogConsumerKey;
    std::string microblogConsumerSecret;
    std::string googleClientId;

    bool HasVK() const { return !vkOAuthHost.empty() && !vkApiHost.empty() && !vkClientId.empty(); }
    bool HasMicroblog() const
    {
        return !microblogApiHost.empty() && !microblogConsumerKey.empty() && !microblogConsumerSecret.empty();
    }
};

// The settings every browser and controller reads (replaced whole when the settings load).
const SocialSettings& GetSocialSettings();
void SetSocialSettings(const SocialSettings& settings);
