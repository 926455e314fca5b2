/*
 * Records what a resource pack should contain and checks the files on disk against it. Names and
 * digests come in through AddFile; IsValid then hashes the listed files, while HasFile answers
 * from the names alone. They share the flag kNotValid: a refused name or a failed check sets it,
 * and a later successful check of the files clears it.
 */
#include "QNResourcePack.h"

#include "QNFileManager.h"
#include "QNLog.h"


#include <cstdio>
#include <sys/stat.h>

bool IsSafeResourceName(const std::string& name)
{
    // The test for ".." covers the whole text, so "a..b.png" is refused as well.
    return !name.empty() && name.find_first_of("/\\") == std::string::npos && name.find("..") == std::string::npos &&
           name.find('\0') == std::string::npos;
}

std::string FileMD5(const std::string& path)
{
    const QNOwnedText digest = _QNFileManager::GetFileMD5(path.c_str());
    return digest ? std::string(digest.get()) : std::string();
}

_QNResourcePack::_QNResourcePack(const std::string& name, const std::string& file, const std::string& hash, int size,
                                 int location)
    : _location(location), _name(name), _file(file), _hash(hash), _size(size)
{
}

void _QNResourcePack::AddFile(const std::string& name, const std::string& digest)
{
    if (!IsSafeResourceName(name))
    {
        _QNLog::Instance().WriteFormat(_QNLog::Error, "Pack \"%s\" lists the unusable file name \"%s\"", _name.c_str(),
                                       name.c_str());
        // Kept apart from the flag because IsValid rewrites kNotValid, while a refusal must last.
        _refused = true;
        SetFlag(kNotValid, true);
        return;
    }
    _files.emplace(name, digest);
    if (name.find("atlas_") != std::string::npos && name.find(".xml") != std::string::npos)
        SetFlag(kHasAtlases, true);
}

bool _QNResourcePack::IsValid(const std::string& downloadsFolder)
{
    // This return leaves kNotValid as it was. A refused pack goes on, skips the loop and gets the
    // flag set.
    if (_location == 1 && !_refused)
        return true;
    bool valid = !_refused;
    for (auto it = _files.begin(); valid && it != _files.end(); ++it)
    {
        const std::string path = downloadsFolder + "/" + it->first;
        struct stat info;
        valid = ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && FileMD5(path) == it->second;
    }
    SetFlag(kNotValid, !valid);
    return valid;
}

bool _QNResourcePack::HasFile(const std::string& name) const
{
    if (HasFlag(kNotValid))
        return false;
    // Part of a name is enough: "menu" finds "atlas_menu.xml".
    for (const auto& [file, digest] : _files)
        if (file.find(name) != std::string::npos)
            return true;
    return false;
}
