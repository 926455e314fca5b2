/*
 * Passes sign-in results to the installed delegate, keeps tokens through the secret store and the
 * user defaults, and reads the networks' answers. An answer's text goes through ParseAnswer, which
 * measures its nesting before parsing it, and TextOf then takes single strings out of the result.
 * Failed reads come back as empty strings, so a caller cannot tell an absent value from an empty
 * one.
 */
#include "SocialControllerSupport.h"

#include "KeychainWrapper.h"
#include "QNLog.h"
#include "SocialSignIn.h"
#include "UserDefaults.h"

#include <algorithm>
#include <cctype>

namespace social {

namespace {

constexpr const char* kService = "vlm";
// Answers are shallow; a deeper document is hostile and never reaches the parser.
constexpr int kMaxDepth = 64;

bool WithinDepth(std::string_view body)
{
    // Brackets inside string literals do not nest, so the scan tracks whether it is within quotes.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < body.size(); ++i)
    {
        const char c = body[i];
        if (inString)
        {
            // Skips the escaped character, so the \" in "a\"[" does not end the string and the
            // bracket stays uncounted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            // Depth 64 passes; the 65th open bracket refuses the body.
            if (++depth > kMaxDepth)
                return false;
        }
        else if (c == ']' || c == '}')
            --depth;
    }
    // True says nothing about validity: unbalanced brackets or an unclosed string also get here,
    // and the parser refuses them.
    return true;
}

}  // namespace

void SetAccount(int network, const char* userId, const char* userName, const char* email)
{
    if (SocialSignInDelegate* delegate = GetSocialSignInDelegate())
        delegate->SetAccount(network, userId, userName, email);
}

void PostResult(int code)
{
    if (SocialSignInDelegate* delegate = GetSocialSignInDelegate())
        delegate->PostResult(code);
}

std::string LoadSecret(const char* account)
{
    return KeychainWrapper::GetPassword(account, kService, nullptr).value_or(std::string());
}

void StoreSecret(const char* account, const std::string& value)
{
    if (!KeychainWrapper::StoreUsername(account, value.c_str(), kService, nullptr, true))
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "[SocialSignIn] Could not keep the sign-in of \"%s\"", account);
}

std::string LoadDefault(const char* key)
{
    return UserDefaults::GetString(key).value_or(std::string());
}

void StoreDefault(const char* key, const std::string& value)
{
    UserDefaults::SetString(key, value);
}

std::optional<nlohmann::json> ParseAnswer(std::string_view body)
{
    if (!WithinDepth(body))
        return std::nullopt;
    // The last argument turns exceptions off, so malformed text yields a discarded value.
    nlohmann::json document = nlohmann::json::parse(body.begin(), body.end(), nullptr, false);
    if (document.is_discarded())
        return std::nullopt;
    return document;
}

std::string TextOf(const nlohmann::json& object, const char* key)
{
    if (!object.is_object())
        return std::string();
    const auto value = object.find(key);
    return value != object.end() && value->is_string() ? value->get<std::string>() : std::string();
}

bool ContainsNoCase(std::string_view text, std::string_view part)
{
    // std::tolower needs a non-negative value, hence the casts for bytes above 127.
    const auto found = std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    // An empty part counts as contained even in an empty text, where the search itself returns the
    // end.
    return found != text.end() || part.empty();
}

}  // namespace social
