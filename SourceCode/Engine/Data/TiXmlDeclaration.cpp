/*
 * Reads, writes and copies the XML declaration. Parse uses a temporary attribute to read each
 * known name and value into one of three strings, and Write emits those that are not empty. The
 * document looks at the encoding after Parse to choose how the rest of its text is read.
 */
#include "TiXmlDeclaration.h"

#include "TiXmlAttribute.h"
#include "TiXmlDocument.h"
#include "TiXmlParsingData.h"

TiXmlDeclaration::TiXmlDeclaration(const std::string& version, const std::string& encoding, const std::string& standalone)
    : TiXmlNode(TINYXML_DECLARATION), _version(version), _encoding(encoding), _standalone(standalone)
{
}

TiXmlNode* TiXmlDeclaration::Clone() const
{
    TiXmlDeclaration* copy = new TiXmlDeclaration(_version, _encoding, _standalone);
    CopyTo(copy);
    return copy;
}

void TiXmlDeclaration::Write(std::string& out, int /*depth*/) const
{
    out += "<?xml ";
    const std::pair<const char*, const std::string*> fields[] = {
        {"version", &_version}, {"encoding", &_encoding}, {"standalone", &_standalone}};
    for (const auto& [name, value] : fields) {
        // An empty field is left out together with its name, so a missing value and an empty one
        // are written alike.
        if (value->empty())
            continue;
        out += name;
        out += "=\"";
        out += *value;
        out += "\" ";
    }
    out += "?>";
}

const char* TiXmlDeclaration::Parse(const char* p, TiXmlParsingData* data, TiXmlEncoding encoding)
{
    p = SkipWhiteSpace(p, encoding);
    if (data != nullptr) {
        data->Stamp(p, encoding);
        _location = data->Cursor();
    }
    if (!StartsWith(p, "<?xml", true)) {
        if (TiXmlDocument* document = GetDocument())
            document->SetError(TIXML_ERROR_PARSING_DECLARATION, p, data, encoding);
        return nullptr;
    }
    p += 5;
    // The old values go first, since a field that the text does not mention is not assigned below.
    _version.clear();
    _encoding.clear();
    _standalone.clear();
    // Running out of text here ends the declaration, and the document, without an error.
    while (p != nullptr && *p != 0) {
        if (*p == '>')
            return p + 1;
        p = SkipWhiteSpace(p, encoding);
        if (p == nullptr)
            break;
        // The fields may come in any order, and a repeated one overwrites the earlier value.
        std::string* field = StartsWith(p, "version", true) ? &_version
            : StartsWith(p, "encoding", true)               ? &_encoding
            : StartsWith(p, "standalone", true)             ? &_standalone
                                                            : nullptr;
        if (field != nullptr) {
            TiXmlAttribute attribute;
            p = attribute.Parse(p, data, encoding);
            *field = attribute.ValueStr();
        } else {
            // Skips one unknown word. The question mark of the closing marker goes this way too,
            // and the next pass returns at the bracket after it.
            while (*p != 0 && *p != '>' && !IsWhiteSpace(static_cast<unsigned char>(*p)))
                ++p;
        }
    }
    return nullptr;
}
