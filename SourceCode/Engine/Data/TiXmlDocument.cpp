/*
 * Turns a file or a buffer into a tree of top-level nodes and keeps the first error met. LoadFile
 * and LoadFromData both end in ParseBuffer, which terminates the text and unifies its line ends
 * before Parse asks Identify for one node after another and lets each read itself. The cursor data
 * made in Parse carries a pointer to this document, so that nested elements can report to it
 * directly.
 */
#include "TiXmlDocument.h"

#include "QNAssert.h"
#include "QNFileManager.h"
#include "TiXmlDeclaration.h"
#include "TiXmlParsingData.h"

#include <cstring>
#include <memory>

namespace {

// Turns every CR and CR LF into one LF, in place; returns the new length.
size_t NormalizeLineEnds(char* text, size_t length)
{
    char* cr = static_cast<char*>(std::memchr(text, '\r', length));
    if (cr == nullptr)
        return length;
    // Text before the first CR stays where it is. From there on the write position never passes
    // the read position, so no unread byte is overwritten: "a", CR, LF, "b" shrinks from 4 to 3.
    char* out = cr;
    const char* in = cr;
    const char* const end = text + length;
    while (in < end) {
        if (*in == '\r') {
            *out++ = '\n';
            ++in;
            if (in < end && *in == '\n')
                ++in;
        } else {
            *out++ = *in++;
        }
    }
    *out = 0;
    return static_cast<size_t>(out - text);
}

// A missing encoding counts as UTF-8, the XML default; ISO-8859-1, for one, matches neither
// spelling and selects the legacy reading.
bool DeclaresUtf8(const char* encoding)
{
    return *encoding == 0 || TiXmlBase::StartsWith(encoding, "UTF-8", true) || TiXmlBase::StartsWith(encoding, "UTF8", true);
}

} // namespace

void TiXmlDocument::ClearError()
{
    _error = false;
    _errorId = TIXML_NO_ERROR;
    _errorDesc.clear();
    _errorLocation.Clear();
}

void TiXmlDocument::SetError(int code, const char* where, TiXmlParsingData* data, TiXmlEncoding encoding)
{
    QN_ASSERT(code > 0 && code < TIXML_ERROR_STRING_COUNT);
    // A failure may be reported again by each enclosing parser on its way up; the innermost report
    // comes first and is the one kept.
    if (_error)
        return;
    _error = true;
    _errorId = code;
    _errorDesc = kErrorTexts[code];
    _errorLocation.Clear();
    if (where != nullptr && data != nullptr) {
        data->Stamp(where, encoding);
        _errorLocation = data->Cursor();
    }
}

bool TiXmlDocument::LoadFile(const char* path, TiXmlEncoding encoding)
{
    // Parse only appends children, so the old tree must go first; it is gone even when the file
    // then cannot be read.
    Clear();
    ClearError();
    _location.Clear();
    _value = path != nullptr ? path : "";
    _QNFileBytes bytes;
    const _QNFileManager::ReadStatus status =
        _QNFileManager::ReadWholeFile(path, _QNFileManager::kMaxDocumentSize, _QNFileManager::kFollowLinks, bytes);
    if (status != _QNFileManager::kReadOk) {
        SetError(TIXML_ERROR_OPENING_FILE, nullptr, nullptr, encoding);
        return false;
    }
    if (bytes.Size() == 0) {
        SetError(TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, encoding);
        return false;
    }
    return ParseBuffer(bytes.Data(), bytes.Size(), encoding);
}

bool TiXmlDocument::LoadFromData(char* buffer, size_t length, TiXmlEncoding encoding)
{
    if (buffer == nullptr || length == 0)
        return false;
    std::unique_ptr<char[]> owned(buffer);
    return ParseBuffer(buffer, length, encoding);
}

bool TiXmlDocument::ParseBuffer(char* buffer, size_t length, TiXmlEncoding encoding)
{
    buffer[length] = 0;
    // The new length need not be kept, because the shortened text is terminated again at its new
    // end.
    NormalizeLineEnds(buffer, length);
    Parse(buffer, nullptr, encoding);
    return !_error;
}

const char* TiXmlDocument::Parse(const char* p, TiXmlParsingData* /*data*/, TiXmlEncoding encoding)
{
    ClearError();
    if (p == nullptr || *p == 0) {
        SetError(TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, encoding);
        return nullptr;
    }
    _location.row = 0;
    _location.col = 0;
    TiXmlParsingData data(p, _tabSize, _location.row, _location.col);
    data._document = this;

    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    if (encoding == TIXML_ENCODING_UNKNOWN && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) {
        encoding = TIXML_ENCODING_UTF8;
        _useMicrosoftBOM = true;
    }
    p = SkipWhiteSpace(p, encoding);
    if (p == nullptr) {
        SetError(TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, encoding);
        return nullptr;
    }
    while (p != nullptr && *p != 0) {
        TiXmlNode* node = Identify(p, encoding);
        if (node == nullptr)
            break;
        p = node->Parse(p, &data, encoding);
        // Linked even after a failed parse, so that the tree owns the node and whatever it read.
        LinkEndChild(node);
        // An encoding set by the caller or the byte order mark stands; only an unknown one is
        // settled by the declaration, in time for the nodes after it.
        if (encoding == TIXML_ENCODING_UNKNOWN && node->ToDeclaration() != nullptr)
            encoding = DeclaresUtf8(node->ToDeclaration()->Encoding()) ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
        p = SkipWhiteSpace(p, encoding);
    }
    // Plain text such as "hello" makes Identify return null at once and ends here. The same text
    // after a first node merely stops the loop, with no error recorded.
    if (FirstChild() == nullptr) {
        SetError(TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, encoding);
        return nullptr;
    }
    return p;
}

void TiXmlDocument::Write(std::string& out, int /*depth*/) const
{
    for (const TiXmlNode* node = FirstChild(); node != nullptr; node = node->NextSibling()) {
        node->Write(out, 0);
        out += '\n';
    }
}

TiXmlNode* TiXmlDocument::Clone() const
{
    TiXmlDocument* copy = new TiXmlDocument();
    CopyTo(copy);
    copy->_error = _error;
    copy->_errorId = _errorId;
    copy->_errorDesc = _errorDesc;
    copy->_errorLocation = _errorLocation;
    copy->_tabSize = _tabSize;
    copy->_useMicrosoftBOM = _useMicrosoftBOM;
    for (const TiXmlNode* child = FirstChild(); child != nullptr; child = child->NextSibling())
        copy->LinkEndChild(child->Clone());
    return copy;
}
