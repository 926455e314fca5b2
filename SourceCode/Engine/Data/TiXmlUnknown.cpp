/*
 * Keeps uninterpreted markup as the raw text between its angle brackets, so that Write can give it
 * back by adding the brackets again.
 */
#include "TiXmlUnknown.h"

#include "TiXmlDocument.h"
#include "TiXmlParsingData.h"

#include <cstring>

TiXmlNode* TiXmlUnknown::Clone() const
{
    TiXmlUnknown* copy = new TiXmlUnknown();
    CopyTo(copy);
    return copy;
}

void TiXmlUnknown::Write(std::string& out, int depth) const
{
    out.append(static_cast<size_t>(depth > 0 ? depth : 0) * 4, ' ');
    out += '<';
    out += _value;
    out += '>';
}

const char* TiXmlUnknown::Parse(const char* p, TiXmlParsingData* data, TiXmlEncoding encoding)
{
    _value.clear();
    p = SkipWhiteSpace(p, encoding);
    if (data != nullptr) {
        // Stamped after the white space, so the location is that of the "<" itself.
        data->Stamp(p, encoding);
        _location = data->Cursor();
    }
    TiXmlDocument* document = GetDocument();
    if (p == nullptr || *p != '<') {
        if (document != nullptr)
            document->SetError(TIXML_ERROR_PARSING_UNKNOWN, p, data, encoding);
        return nullptr;
    }
    ++p;
    const char* end = std::strchr(p, '>');
    if (end == nullptr) {
        if (document != nullptr)
            document->SetError(TIXML_ERROR_PARSING_UNKNOWN, p, data, encoding);
        return nullptr;
    }
    // The brackets stay out of the value: "<!DOCTYPE a>" is kept as "!DOCTYPE a", and parsing goes
    // on after the ">".
    _value.assign(p, static_cast<size_t>(end - p));
    return end + 1;
}
