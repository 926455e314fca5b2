#pragma once

#include <cstdio>
#include <string>

class TiXmlDocument;
class TiXmlParsingData;

// 0: decide from a byte-order mark or the declaration; 2: one byte per character.
enum TiXmlEncoding { TIXML_ENCODING_UNKNOWN = 0, TIXML_ENCODING_UTF8 = 1, TIXML_ENCODING_LEGACY = 2 };

// Results of the typed attribute queries.
enum { TIXML_SUCCESS = 0, TIXML_NO_ATTRIBUTE = 1, TIXML_WRONG_TYPE = 2 };

// Error codes a document records; each has a fixed text.
enum TiXmlErrorCode {
    TIXML_NO_ERROR = 0,
    TIXML_ERROR,
    TIXML_ERROR_OPENING_FILE,
    TIXML_ERROR_PARSING_ELEMENT,
    TIXML_ERROR_FAILED_TO_READ_ELEMENT_NAME,
    TIXML_ERROR_READING_ELEMENT_VALUE,
    TIXML_ERROR_READING_ATTRIBUTES,
    TIXML_ERROR_PARSING_EMPTY,
    TIXML_ERROR_READING_END_TAG,
    TIXML_ERROR_PARSING_UNKNOWN,
    TIXML_ERROR_PARSING_COMMENT,
    TIXML_ERROR_PARSING_DECLARATION,
    TIXML_ERROR_DOCUMENT_EMPTY,
    TIXML_ERROR_EMBEDDED_NULL,
    TIXML_ERROR_PARSING_CDATA,
    TIXML_ERROR_DOCUMENT_TOP_ONLY,
    TIXML_ERROR_STRING_COUNT
};

// Row and column of a position in the parsed text, both counted from 0; -1 while unknown.
struct TiXmlCursor {
    int row = -1;
    int col = -1;
    void Clear() { row = col = -1; }
};

// Root of every reader object: where it was read, and a user pointer the engine never sets.
// The static helpers are the reader's lexical rules, shared by every node kind.
class TiXmlBase
{
public:
    TiXmlBase() = default;
    TiXmlBase(const TiXmlBase&) = delete;
    TiXmlBase& operator=(const TiXmlBase&) = delete;
    virtual ~TiXmlBase() = default;

    // Every node and attribute comes from the reader's pool.
    static void* operator new(size_t size);
    static void operator delete(void* object, size_t size);

    // Writes the object to a stream, indented four spaces per depth level.
    virtual void Print(FILE* stream, int depth) const = 0;
    // Reads the object at `p`; returns the position after it, or null on failure.
    virtual const char* Parse(const char* p, TiXmlParsingData* data, TiXmlEncoding encoding) = 0;

    int Row() const { return _location.row; }
    int Column() const { return _location.col; }
    void* GetUserData() const { return _userData; }
    void SetUserData(void* user) { _userData = user; }

    static const char* const kErrorTexts[TIXML_ERROR_STRING_COUNT];

    // Length of the UTF-8 sequence a lead byte begins (1 for bytes that begin none).
    static int Utf8Length(unsigned char lead);
    static bool IsWhiteSpace(unsigned char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }
    // Null for a null position or when only whitespace remains.
    static const char* SkipWhiteSpace(const char* p, TiXmlEncoding encoding);
    static bool IsNameStart(unsigned char c);
    static bool IsNameChar(unsigned char c);
    // Reads a name into `name`; null when `p` does not begin one.
    static const char* ReadName(const char* p, std::string& name);
    // Prefix test; an absent or empty text matches nothing.
    static bool StartsWith(const char* p, const char* prefix, bool ignoreCase);
    // Decodes one character (a UTF-8 sequence, a reference or an entity) onto `out`; null when a
    // character reference is malformed.
    static const char* ReadChar(const char* p, std::string& out, TiXmlEncoding encoding);
    // Reads decoded text up to (not past) `end`; with `condense`, leading and trailing whitespace
    // go and inner runs become one space. Null when `end` never comes.
    static const char* ReadText(const char* p, std::string& out, bool condense, char end, TiXmlEncoding encoding);
    // Appends the code point as UTF-8 (nothing at or above 0x200000).
    static void AppendUtf8(unsigned long codePoint, std::string& out);
    // The escaped form used by Print.
    static void EncodeString(const std::string& text, std::string& out);

protected:
    TiXmlCursor _location;
    void* _userData = nullptr;

private:
    static const char* ReadReference(const char* p, std::string& out, TiXmlEncoding encoding);
};
