#pragma once

#include <cstdint>
#include <string>

class TiXmlElement;

// One collectible item of "items.xml". Texts are owned; an empty text is an absent one.
class _QNBaseContentInfo
{
public:
    explicit _QNBaseContentInfo(int32_t id) : _id(id) {}
    virtual ~_QNBaseContentInfo() = default;
    _QNBaseContentInfo(const _QNBaseContentInfo&) = delete;
    _QNBaseContentInfo& operator=(const _QNBaseContentInfo&) = delete;

    // The attributes of one "item" element.
    virtual void ReadXml(const TiXmlElement& element);

    // A name that becomes a file name or part of a name format: letters, digits, "_" and "-" only.
    static bool IsSafeName(const char* name);
    // The attribute's text when present, not empty and a safe name; anything else is logged and
    // counts as absent.
    static std::string ReadName(const TiXmlElement& element, const char* attribute, int32_t id);

    int32_t _id;
    std::string _source;  // base name of the item's pictures (resource name without extension)
};
