/*
 * Converts one attribute between its text form and a stored name and value. Parse works through
 * the name, the '=' and the value in that order, allowing whitespace between them, and returns the
 * position behind the value so the caller can go on from there. Print writes the escaped form
 * back.
 */
#include "TiXmlAttribute.h"

#include "TiXmlDocument.h"
#include "TiXmlParsingData.h"

void TiXmlAttribute::Print(std::string& out) const
{
    EncodeString(_name, out);
    // A value holding a double quote is delimited by single quotes: a"b prints as name='a&quot;b'.
    const char quote = _value.find('"') == std::string::npos ? '"' : '\'';
    out += '=';
    out += quote;
    EncodeString(_value, out);
    out += quote;
}

void TiXmlAttribute::Print(FILE* stream, int /*depth*/) const
{
    std::string out;
    Print(out);
    std::fwrite(out.data(), 1, out.size(), stream);
}

const char* TiXmlAttribute::Parse(const char* p, TiXmlParsingData* data, TiXmlEncoding encoding)
{
    p = SkipWhiteSpace(p, encoding);
    if (p == nullptr)
        return nullptr;
    // Stamped after the whitespace, so the recorded row and column are those of the name itself.
    if (data != nullptr) {
        data->Stamp(p, encoding);
        _location = data->Cursor();
    }
    const char* start = p;
    p = ReadName(p, _name);
    if (p == nullptr) {
        if (_document != nullptr)
            _document->SetError(TIXML_ERROR_READING_ATTRIBUTES, start, data, encoding);
        return nullptr;
    }
    p = SkipWhiteSpace(p, encoding);
    if (p == nullptr || *p != '=') {
        if (_document != nullptr)
            _document->SetError(TIXML_ERROR_READING_ATTRIBUTES, p, data, encoding);
        return nullptr;
    }
    p = SkipWhiteSpace(p + 1, encoding);
    if (p == nullptr) {
        if (_document != nullptr)
            _document->SetError(TIXML_ERROR_READING_ATTRIBUTES, p, data, encoding);
        return nullptr;
    }
    if (*p == '"' || *p == '\'') {
        const char quote = *p;
        // ReadText decodes entities and stops on the closing quote, so one more step passes it.
        p = ReadText(p + 1, _value, false, quote, encoding);
        return p != nullptr ? p + 1 : nullptr;
    }
    // An unquoted value runs to whitespace, '/' or '>', taken as it stands.
    const char* value = p;
    // For a=5/> the value is 5 and the returned position is at the '/', which is left to the
    // caller.
    while (*p != 0 && !IsWhiteSpace(static_cast<unsigned char>(*p)) && *p != '/' && *p != '>') {
        if (*p == '"' || *p == '\'') {
            if (_document != nullptr)
                _document->SetError(TIXML_ERROR_READING_ATTRIBUTES, p, data, encoding);
            return nullptr;
        }
        ++p;
    }
    _value.assign(value, static_cast<size_t>(p - value));
    return p;
}
