/*
 * Reads and writes character content in two forms; the CDATA flag picks the form and has to be set
 * before Parse, which either hands the input to ReadText or copies it up to the closing marker.
 */
#include "TiXmlText.h"

#include "TiXmlDocument.h"
#include "TiXmlParsingData.h"

#include <cstring>

namespace {
constexpr char kCdataStart[] = "<![CDATA[";
constexpr char kCdataEnd[] = "]]>";
} // namespace

TiXmlText::TiXmlText(const std::string& text)
    : TiXmlNode(TINYXML_TEXT)
{
    _value = text;
}

bool TiXmlText::Blank() const
{
    for (char c : _value) {
        if (!IsWhiteSpace(static_cast<unsigned char>(c)))
            return false;
    }
    // An empty value also counts as blank.
    return true;
}

TiXmlNode* TiXmlText::Clone() const
{
    TiXmlText* copy = new TiXmlText(_value);
    CopyTo(copy);
    // CopyTo belongs to the base and does not know this flag; without it the clone of a CDATA
    // section would be written as encoded text.
    copy->_cdata = _cdata;
    return copy;
}

void TiXmlText::Write(std::string& out, int depth) const
{
    if (!_cdata) {
        EncodeString(_value, out);
        return;
    }
    out += '\n';
    out.append(static_cast<size_t>(depth > 0 ? depth : 0) * 4, ' ');
    out += kCdataStart;
    out += _value;
    out += kCdataEnd;
    out += '\n';
}

const char* TiXmlText::Parse(const char* p, TiXmlParsingData* data, TiXmlEncoding encoding)
{
    _value.clear();
    if (data != nullptr) {
        data->Stamp(p, encoding);
        _location = data->Cursor();
    }
    if (!_cdata)
        return ReadText(p, _value, true, '<', encoding);

    TiXmlDocument* document = GetDocument();
    if (!StartsWith(p, kCdataStart, false)) {
        if (document != nullptr)
            document->SetError(TIXML_ERROR_PARSING_CDATA, p, data, encoding);
        return nullptr;
    }
    // sizeof counts the terminating null, so one less is the marker's length, here 9.
    p += sizeof kCdataStart - 1;
    const char* end = std::strstr(p, kCdataEnd);
    if (end == nullptr) {
        if (document != nullptr)
            document->SetError(TIXML_ERROR_PARSING_CDATA, p, data, encoding);
        return nullptr;
    }
    _value.assign(p, static_cast<size_t>(end - p));
    return end + sizeof kCdataEnd - 1;
}
