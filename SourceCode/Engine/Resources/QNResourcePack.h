#pragma once

#include "QNBaseEntity.h"

#include <map>
#include <string>

// A name from a pack list that becomes part of a path: it must not be empty and must hold no "/",
// "\", "..", NUL (so it can neither be absolute nor climb out of the "Downloads" folder).
bool IsSafeResourceName(const std::string& name);

// Lower-case hexadecimal MD5 of a file, read in blocks; empty when it cannot be read.
std::string FileMD5(const std::string& path);

// One pack of a pack list: its archive and the files it unpacks to, with their digests.
class _QNResourcePack : public _QNBaseEntity
{
public:
    enum Flags : uint64_t
    {
        kUpdated = 0x04,
        kReloadWanted = 0x08,
        kNotValid = 0x10,
        kHasAtlases = 0x20,
        kListed = 0x40,
    };
    // Location 1: packaged assets; 3: the "Downloads" folder.
    _QNResourcePack(const std::string& name, const std::string& file, const std::string& hash, int size, int location);

    // An existing name stays. A name that could leave the "Downloads" folder is refused and makes
    // the pack unusable (never valid, none of its files looked up).
    void AddFile(const std::string& name, const std::string& digest);
    // Location 1 is valid without looking. Location 3: every listed file is in the downloads folder
    // with its listed digest. Brings flag 0x10 up to date.
    bool IsValid(const std::string& downloadsFolder);
    // False for a pack flagged not valid; else whether any listed name contains the given one.
    bool HasFile(const std::string& name) const;

    int GetLocation() const { return _location; }
    const std::string& GetName() const { return _name; }
    const std::string& GetFile() const { return _file; }
    const std::string& GetHash() const { return _hash; }
    int GetSize() const { return _size; }
    const std::map<std::string, std::string>& GetFiles() const { return _files; }
    bool IsRefused() const { return _refused; }

private:
    int _location;
    std::string _name;
    std::string _file;
    std::string _hash;
    int _size;
    std::map<std::string, std::string> _files;
    bool _refused = false;
};
