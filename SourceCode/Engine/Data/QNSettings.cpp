/*
 * Maps each document id to a file name in one map and to a parsed tree in another. LoadDocument
 * fills the second map through g_QNFileManager, and GetValue searches only those trees, so a
 * lookup before loading gives null.
 */
#include "QNSettings.h"

#include "QNAssert.h"
#include "QNFileManager.h"
#include "TiXmlElement.h"

#include <cstring>

_QNSettings* g_QNSettings = nullptr;

_QNSettings::_QNSettings()
{
    _documents[kHosts] = "hosts.xml";
    _documents[kSources] = "sources.xml";
}

// Defined here because destroying the unique_ptr trees needs the complete TiXmlElement, which the
// header only forward-declares.
_QNSettings::~_QNSettings() = default;

void _QNSettings::LoadDocuments(int location)
{
    for (const auto& [document, name] : _documents)
        LoadDocument(document, location);
}

void _QNSettings::LoadDocument(int document, int location)
{
    const auto registered = _documents.find(document);
    if (registered == _documents.end())
        return;
    // The old tree goes first, which invalidates texts GetValue returned from it; without a file
    // manager the slot stays null.
    _loaded[document].reset();
    if (g_QNFileManager != nullptr)
        _loaded[document].reset(g_QNFileManager->LoadXml(registered->second.c_str(), location));
}

const char* _QNSettings::GetValue(int document, const char* entry, const char* attribute) const
{
    QN_ASSERT(_documents.count(document) == 1);
    const auto loaded = _loaded.find(document);
    if (loaded == _loaded.end() || loaded->second == nullptr || entry == nullptr || attribute == nullptr)
        return nullptr;
    for (const TiXmlElement* item = loaded->second->FirstChildElement(); item != nullptr; item = item->NextSiblingElement()) {
        const char* name = item->Attribute("name");
        // The first match ends the search even when it lacks the attribute.
        if (name != nullptr && std::strcmp(name, entry) == 0)
            return item->Attribute(attribute);
    }
    return nullptr;
}
