/*
 * Reads and writes whole JSON objects. Load checks the nesting on the raw text before it parses,
 * and content that fails either step leaves the switch for the one place that moves the file
 * aside. Save turns the object into text and leaves the writing to _QNFileManager.
 */
#include "JsonFile.h"

#include "QNAtomicFile.h"
#include "QNFileManager.h"
#include "QNLog.h"

#include <cstdio>
#include <filesystem>

namespace JsonFile {

namespace {

// Our files are flat: an object of values and lists of objects. Anything deeper is refused before
// it is parsed.
constexpr int kMaxDepth = 8;

}  // namespace

// Brackets count only outside strings, and a backslash skips the next character so that an escaped
// quote does not end the string. With limit 2, the text [{"a":[ gives true at its third bracket,
// while [{"a":"["}] gives false.
bool NestsDeeperThan(const char* text, size_t length, int limit)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

Status Load(const std::string& path, uint64_t maxBytes, nlohmann::json& object)
{
    // Set first, so the caller holds an empty object on every status but kLoaded.
    object = nlohmann::json::object();
    _QNFileBytes bytes;
    switch (_QNFileManager::ReadWholeFile(path.c_str(), maxBytes, _QNFileManager::kOwnFile, bytes)) {
    case _QNFileManager::kReadMissing:
        return Status::kMissing;
    case _QNFileManager::kReadFailed:
        return Status::kUnreadable;
    case _QNFileManager::kReadOk:
        if (!NestsDeeperThan(bytes.Data(), bytes.Size(), kMaxDepth)) {
            // The final false turns exceptions off: bad text gives a discarded value instead of a
            // throw.
            nlohmann::json parsed = nlohmann::json::parse(bytes.Data(), bytes.Data() + bytes.Size(), nullptr, false);
            if (!parsed.is_discarded() && parsed.is_object()) {
                object = std::move(parsed);
                return Status::kLoaded;
            }
        }
        break;
    default:
        break;
    }
    const std::string aside = path + ".damaged";
    std::error_code error;
    std::filesystem::rename(path, aside, error);
    _QNLog::Instance().WriteFormat(_QNLog::Error, "The file %s is damaged; moved aside to %s", path.c_str(),
                                   aside.c_str());
    return Status::kDamaged;
}

bool Save(const std::string& path, const nlohmann::json& object)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::error_code error;
    if (!folder.empty())
        std::filesystem::create_directories(folder, error);
    // Invalid UTF-8 is written as the replacement character; the default handler would throw.
    const std::string text = object.dump(1, ' ', false, nlohmann::json::error_handler_t::replace);
    return _QNFileManager::WriteFile(path.c_str(), text.data(), text.size());
}

}  // namespace JsonFile
