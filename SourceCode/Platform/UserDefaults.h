#pragma once

#include <optional>
#include <string>

// The platform's small settings that outlive a run ("ADSYSTEM", social profile fields): texts by
// key in "user_defaults.json" in the data folder, replaced whole on every change (0600). A damaged
// file is moved aside and the defaults start empty.
class UserDefaults
{
public:
    static constexpr const char* kFileName = "user_defaults.json";

    static std::optional<std::string> GetString(const std::string& key);
    // False when the file could not be written (logged).
    static bool SetString(const std::string& key, const std::string& value);
    static bool Remove(const std::string& key);

    static std::string FilePath();
};
