#pragma once

#include <map>
#include <memory>
#include <string>

class TiXmlElement;

// The registry of the settings documents: the value of an attribute of a named entry. Each
// document is a root element holding one child per entry, named by its "name" attribute; the
// first entry of a name wins.
class _QNSettings
{
public:
    // Document ids, used as plain integers by every caller.
    enum { kHosts = 0, kSources = 1 };

    // Registers "hosts.xml" and "sources.xml"; nothing is loaded yet.
    _QNSettings();
    _QNSettings(const _QNSettings&) = delete;
    _QNSettings& operator=(const _QNSettings&) = delete;
    ~_QNSettings();

    // Every registered document, in id order, from location 1 (packaged) or 3 ("Downloads").
    void LoadDocuments(int location);
    // Replaces what was loaded for the id (null when it does not load); an unknown id does nothing.
    void LoadDocument(int document, int location);

    // The attribute of the first entry with exactly that name, or null. The text stays valid until
    // the document is reloaded or the registry is deleted. The id must be registered.
    const char* GetValue(int document, const char* entry, const char* attribute) const;

private:
    std::map<int, std::string> _documents;
    std::map<int, std::unique_ptr<TiXmlElement>> _loaded;
};

// The current registry, made by the resource manager; null while there is none.
extern _QNSettings* g_QNSettings;
