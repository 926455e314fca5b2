/*
 * Keeps nothing in memory: each lookup or change reads the whole JSON file again, and a change
 * saves the whole set back. Calls that would change nothing return true without writing.
 */
#include "UserDefaults.h"

#include "DeviceIdentity.h"
#include "JsonFile.h"
#include "QNAtomicFile.h"

namespace {

// A handful of short texts.
constexpr uint64_t kMaxFileSize = 64 * 1024;

nlohmann::json Read()
{
    nlohmann::json values;
    const std::string path = UserDefaults::FilePath();
    // Our file, saved through the atomic file: a save killed half-way left its temporary.
    _QNAtomicFile::RemoveStaleTemporaries(path);
    JsonFile::Load(path, kMaxFileSize, values);
    return values;
}

}  // namespace

std::string UserDefaults::FilePath()
{
    return GetDataFolder() + "/" + kFileName;
}

std::optional<std::string> UserDefaults::GetString(const std::string& key)
{
    const nlohmann::json values = Read();
    const auto found = values.find(key);
    // A value of another type counts as absent, so get<std::string>() cannot throw.
    if (found == values.end() || !found->is_string())
        return std::nullopt;
    return found->get<std::string>();
}

bool UserDefaults::SetString(const std::string& key, const std::string& value)
{
    nlohmann::json values = Read();
    if (values.contains(key) && values[key] == value)
        return true;
    // Should the loaded value be null, contains() is false for it and this assignment turns it
    // into an object.
    values[key] = value;
    return JsonFile::Save(FilePath(), values);
}

bool UserDefaults::Remove(const std::string& key)
{
    nlohmann::json values = Read();
    if (values.erase(key) == 0)
        return true;
    return JsonFile::Save(FilePath(), values);
}
