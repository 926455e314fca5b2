#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

// Small JSON files of the platform layer's own (user defaults, the simulated store's queue): read
// whole within a size bound, written whole through a temporary file renamed over the target
// (owner-only). A file that is too large, not a regular file of ours, or not a JSON object is
// moved aside to "<name>.damaged" and logged, and reads as an empty object.
namespace JsonFile {

enum class Status
{
    kMissing,
    kLoaded,
    kDamaged,  // moved aside
    kUnreadable,  // the file exists but could not be read: left where it is
};

Status Load(const std::string& path, uint64_t maxBytes, nlohmann::json& object);
// Whether JSON text nests objects and arrays deeper than the limit (checked before parsing: what is
// parsed may later be written out again by recursion).
bool NestsDeeperThan(const char* text, size_t length, int limit);
// Creates the folder when missing; false (logged) when the file could not be written.
bool Save(const std::string& path, const nlohmann::json& object);

}  // namespace JsonFile
