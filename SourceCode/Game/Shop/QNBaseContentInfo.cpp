/*
 * Reads the attributes that catalogue items share, turning a missing or unsafe name into an empty
 * string that callers treat as absent.
 */
#include "QNBaseContentInfo.h"

#include "QNLog.h"
#include "TiXmlElement.h"

bool _QNBaseContentInfo::IsSafeName(const char* name)
{
    if (name == nullptr || *name == '\0')
        return false;
    for (const char* c = name; *c != '\0'; ++c) {
        // Spelled-out ASCII ranges keep the test independent of the locale, and the bytes of
        // accented letters fail it. "board_12-a" passes; "a.png" fails at the dot.
        const bool letter = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z');
        const bool digit = *c >= '0' && *c <= '9';
        if (!letter && !digit && *c != '_' && *c != '-')
            return false;
    }
    return true;
}

std::string _QNBaseContentInfo::ReadName(const TiXmlElement& element, const char* attribute, int32_t id)
{
    const char* text = element.Attribute(attribute);
    if (text == nullptr || *text == '\0')
        return {};
    if (!IsSafeName(text)) {
        // It would become a file name or a name format: a "%" or a path must never get that far.
        _QNLog::Instance().WriteFormat(_QNLog::Error, "items.xml: item %d: %s ignored: not a plain name", id,
                                       attribute);
        return {};
    }
    return text;
}

void _QNBaseContentInfo::ReadXml(const TiXmlElement& element)
{
    const std::string source = ReadName(element, "source", _id);
    // An absent or rejected name leaves _source as it was.
    if (!source.empty())
        _source = source;
}
