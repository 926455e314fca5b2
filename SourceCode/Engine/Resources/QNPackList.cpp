/*
 * Reads a pack list from XML into a map of packs by name and merges a newer list into an older
 * one. The map owns its packs through raw pointers, so replacing, merging and destroying must each
 * free or hand over a pack exactly once. Load stamps its location on the packs it makes, and Merge
 * keeps that stamp, so a merged list can mix packaged and downloaded packs. Pointers given out by
 * the lookups are borrowed and end with the pack.
 */
#include "QNPackList.h"

#include "DeviceClass.h"
#include "QNFileManager.h"
#include "QNLog.h"
#include "QNResourcePack.h"
#include "TiXml.h"

#include <climits>
#include <cstdint>
#include <memory>

namespace
{
std::string Attribute(const TiXmlElement* element, const char* name)
{
    const char* value = element->Attribute(name);
    return value ? value : "";
}

// A count of the list ("version", "size"): decimal digits within int; absent reads as 0. False for
// anything else (a sign, other characters, a number past int), which is never wrapped into range.
bool CountAttribute(const TiXmlElement* element, const char* name, int& out)
{
    const std::string text = Attribute(element, name);
    int64_t value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
        // Checked after each digit, so the 64-bit value cannot overflow: 2147483647 passes,
        // 2147483648 is refused. On failure `out` keeps its old value.
        if (value > INT_MAX)
            return false;
    }
    out = static_cast<int>(value);
    return true;
}
} // namespace

_QNPackList::~_QNPackList()
{
    for (auto& [name, pack] : _packs)
        delete pack;
}

std::string _QNPackList::GetFileName() { return "packlist" + GetResourceSuffix() + ".xml"; }

bool _QNPackList::Load(int location)
{
    if (!g_QNFileManager || (location != 1 && location != 3))
        return false;
    const std::string name = GetFileName();
    std::unique_ptr<TiXmlElement> root;
    if (location == 1)
        root.reset(g_QNFileManager->LoadXmlAsset(name.c_str()));
    else
        root.reset(_QNFileManager::LoadXmlFile((std::string(g_QNFileManager->GetDownloadsPath().get()) + "/" + name).c_str()));
    if (!root)
        return false;

    // Without a usable version the list cannot be ranked against another, so none of its packs are
    // read.
    if (!CountAttribute(root.get(), "version", _version))
    {
        _QNLog::Instance().WriteFormat(_QNLog::Error, "%s has an unusable version", name.c_str());
        _version = 0;
        return false;
    }
    bool read = false;
    for (const TiXmlElement* entry = root->FirstChildElement("pack"); entry; entry = entry->NextSiblingElement("pack"))
    {
        const std::string packName = Attribute(entry, "name");
        if (packName.empty())
            continue;
        const std::string file = Attribute(entry, "file");
        int size = 0;
        if (!CountAttribute(entry, "size", size))
        {
            _QNLog::Instance().WriteFormat(_QNLog::Error, "Pack \"%s\" of %s has an unusable size; skipped",
                                           packName.c_str(), name.c_str());
            continue;
        }
        // The archive name and the names of the files inside are checked before the pack is built,
        // so one bad name drops the whole entry. An empty archive name is allowed, an empty inner
        // name goes through the check.
        bool safe = file.empty() || IsSafeResourceName(file);
        for (const TiXmlElement* f = entry->FirstChildElement(); safe && f; f = f->NextSiblingElement())
            safe = IsSafeResourceName(Attribute(f, "name"));
        if (!safe)
        {
            _QNLog::Instance().WriteFormat(_QNLog::Error, "Pack \"%s\" of %s names a file outside its folder; skipped",
                                           packName.c_str(), name.c_str());
            continue;
        }
        auto* pack = new _QNResourcePack(packName, file, Attribute(entry, "hash"), size, location);
        pack->SetFlag(_QNResourcePack::kListed, true);
        for (const TiXmlElement* f = entry->FirstChildElement(); f; f = f->NextSiblingElement())
            pack->AddFile(Attribute(f, "name"), Attribute(f, "hash"));
        // emplace leaves an existing entry untouched, so the duplicate has to be swapped in by
        // hand and the old pack freed.
        auto [it, inserted] = _packs.emplace(packName, pack);
        if (!inserted)
        {
            delete it->second; // a later entry of the same name replaces the earlier one
            it->second = pack;
        }
        read = true;
    }
    return read;
}

// With this list at version 5 and the newer at 7, the version becomes 7 and packs with a changed
// hash are replaced. Packs the newer list lacks stay here. An equal or lower version changes
// nothing.
void _QNPackList::Merge(_QNPackList& newer)
{
    if (newer._version <= _version)
        return;
    _version = newer._version;
    for (auto it = newer._packs.begin(); it != newer._packs.end();)
    {
        auto mine = _packs.find(it->first);
        if (mine != _packs.end() && mine->second->GetHash() == it->second->GetHash())
        {
            ++it; // the packaged pack stays; the newer one goes with the newer list
            continue;
        }
        if (mine != _packs.end())
        {
            delete mine->second;
            _packs.erase(mine);
        }
        // Ownership moves here: the pointer is stored first and then erased from the newer map,
        // whose destructor would otherwise delete it. erase also returns the next valid iterator.
        _packs.emplace(it->first, it->second);
        it = newer._packs.erase(it);
    }
}

_QNResourcePack* _QNPackList::GetPack(const std::string& name) const
{
    auto it = _packs.find(name);
    return it == _packs.end() ? nullptr : it->second;
}

void _QNPackList::CollectInvalid(std::vector<_QNResourcePack*>& out, const std::string& downloadsFolder) const
{
    for (const auto& [name, pack] : _packs)
        if (!pack->IsValid(downloadsFolder))
            out.push_back(pack);
}

// Should several packs hold the file, the name order of the map decides which one answers.
int _QNPackList::GetFileLocation(const std::string& fileName) const
{
    for (const auto& [name, pack] : _packs)
        if (pack->HasFile(fileName))
            return pack->GetLocation();
    return 1;
}
