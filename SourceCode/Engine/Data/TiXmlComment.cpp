/*
 * Reads, writes and copies comment nodes. Parse takes the text between the two markers into the
 * node's value and returns the place where reading goes on, and Write puts that text back between
 * the same markers.
 */
#include "TiXmlComment.h"

#include "TiXmlDocument.h"
#include "TiXmlParsingData.h"

#include <cstring>

TiXmlNode* TiXmlComment::Clone() const
{
    TiXmlComment* copy = new TiXmlComment();
    CopyTo(copy);
    return copy;
}

void TiXmlComment::Write(std::string& out, int depth) const
{
    out.append(static_cast<size_t>(depth > 0 ? depth : 0) * 4, ' ');
    out += "<!--";
    out += _value;
    out += "-->";
}

const char* TiXmlComment::Parse(const char* p, TiXmlParsingData* data, TiXmlEncoding encoding)
{
    _value.clear();
    p = SkipWhiteSpace(p, encoding);
    if (data != nullptr) {
        data->Stamp(p, encoding);
        _location = data->Cursor();
    }
    if (!StartsWith(p, "<!--", false)) {
        if (TiXmlDocument* document = GetDocument())
            document->SetError(TIXML_ERROR_PARSING_COMMENT, p, data, encoding);
        return nullptr;
    }
    p += 4;
    // An unterminated comment runs to the end of the text.
    const char* end = std::strstr(p, "-->");
    if (end == nullptr) {
        // Returning the address of the terminating zero, not null, lets the caller see the end of
        // the text rather than a failure.
        _value = p;
        return p + _value.size();
    }
    _value.assign(p, static_cast<size_t>(end - p));
    return end + 3;
}
