#pragma once
// What the sign-in controllers share: reporting to the engine's account table, the secret store
// and user defaults under their keys, and reading the networks' JSON answers.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace social {

enum Outcome : int
{
    kSignedIn = 8,
    kSignedOut = 16,
    kFailed = 32,
    kCancelled = 64,
    kTimedOut = 128,
};

// Skipped when the account table does not exist. Null texts are none.
void SetAccount(int network, const char* userId, const char* userName, const char* email);
void PostResult(int code);

// The token stores: the secret store (service "vlm", no access group) and the user defaults.
// Absent values read as empty.
std::string LoadSecret(const char* account);
void StoreSecret(const char* account, const std::string& value);
std::string LoadDefault(const char* key);
void StoreDefault(const char* key, const std::string& value);

// A JSON document, or none for a body that is not JSON or nests deeper than any answer does.
std::optional<nlohmann::json> ParseAnswer(std::string_view body);
// The member's text when it is a string, else empty.
std::string TextOf(const nlohmann::json& object, const char* key);
// Null for an empty text.
inline const char* NoneIfEmpty(const std::string& text)
{
    return text.empty() ? nullptr : text.c_str();
}
bool ContainsNoCase(std::string_view text, std::string_view part);

}  // namespace social
