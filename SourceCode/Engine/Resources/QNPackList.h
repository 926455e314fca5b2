#pragma once

#include <map>
#include <string>
#include <vector>

class _QNResourcePack;

// The packs of one pack list ("packlist<device suffix>.xml"), by name in byte order.
class _QNPackList
{
public:
    _QNPackList() = default;
    ~_QNPackList();
    _QNPackList(const _QNPackList&) = delete;
    _QNPackList& operator=(const _QNPackList&) = delete;

    // The name of this device's list.
    static std::string GetFileName();

    // Location 1: the packaged list; 3: the one in the "Downloads" folder. Whether a pack was read.
    // A pack whose archive or file names could leave the "Downloads" folder is skipped and logged.
    bool Load(int location);
    // Takes over the newer list's version and its packs, except those whose archive digest equals
    // the one of this list's pack of the same name.
    void Merge(_QNPackList& newer);
    _QNResourcePack* GetPack(const std::string& name) const;
    // Every pack that does not verify, in name order (each pack's flag 0x10 is brought up to date).
    void CollectInvalid(std::vector<_QNResourcePack*>& out, const std::string& downloadsFolder) const;
    // The location of the first pack (in name order) that has the file; 1 when none has it.
    int GetFileLocation(const std::string& fileName) const;

    int GetVersion() const { return _version; }
    const std::map<std::string, _QNResourcePack*>& GetPacks() const { return _packs; }

private:
    std::map<std::string, _QNResourcePack*> _packs;
    int _version = 0;
};
