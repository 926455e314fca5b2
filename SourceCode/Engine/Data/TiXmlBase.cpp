/*
 * Holds the lexical layer that the XML node classes share: skipping whitespace, reading names,
 * decoding and escaping text, and pool allocation. The readers take a position in NUL-terminated
 * text and return the position after what they consumed, or null on failure, so calls can be
 * chained. ReadText drives the decoding: it copies plain stretches itself and hands everything
 * else to ReadChar, which passes numeric references to ReadReference, and that one uses AppendUtf8
 * in UTF-8 mode. EncodeString goes the other way for printing.
 */
#include "TiXmlBase.h"

#include "TiXmlPool.h"

#include <cctype>
#include <cstring>

namespace {

// One named entity; the stored length serves both as the comparison limit and as the number of
// bytes to step over.
struct Entity {
    const char* text;
    unsigned length;
    char value;
};

// Searched in this order; "&br;" carries a line break through condensed element text.
constexpr Entity kEntities[] = {
    {"&amp;", 5, '&'}, {"&lt;", 4, '<'}, {"&br;", 4, '\n'}, {"&gt;", 4, '>'}, {"&quot;", 6, '"'}, {"&apos;", 6, '\''},
};

bool IsAsciiAlpha(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsAsciiDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Returns the digit's value from 0 to 15, or -1 for any other character, which ReadReference
// treats as malformed.
int HexDigit(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The three sequences that UTF-8 mode treats like whitespace: the byte-order mark and the two
// non-characters U+FFFE and U+FFFF.
bool IsInvisibleSequence(const unsigned char* p)
{
    // The tests run left to right and stop at the first mismatch, so a terminator after 0xEF is
    // never read past.
    return p[0] == 0xEF && ((p[1] == 0xBB && p[2] == 0xBF) || (p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)));
}

} // namespace

// Indexed by TiXmlErrorCode, so the order must match the enum; a new code needs its text at the
// same place.
const char* const TiXmlBase::kErrorTexts[TIXML_ERROR_STRING_COUNT] = {
    "No error",
    "Error",
    "Failed to open file",
    "Error parsing Element.",
    "Failed to read Element name",
    "Error reading Element value.",
    "Error reading Attributes.",
    "Error: empty tag.",
    "Error reading end tag.",
    "Error parsing Unknown.",
    "Error parsing Comment.",
    "Error parsing Declaration.",
    "Error document empty.",
    "Error null (0) or unexpected EOF found in input stream.",
    "Error parsing CDATA.",
    "Error when TiXmlDocument added to document, because TiXmlDocument can only be at the root.",
};

// Bytes 0x80 to 0xC1 cannot begin a valid sequence and count as 1, as do those from 0xF5 up. For
// example, 0xE2 lies below 0xF0 and gives 3.
int TiXmlBase::Utf8Length(unsigned char lead)
{
    if (lead < 0xC2)
        return 1;
    if (lead < 0xE0)
        return 2;
    if (lead < 0xF0)
        return 3;
    if (lead < 0xF5)
        return 4;
    return 1;
}

const char* TiXmlBase::SkipWhiteSpace(const char* p, TiXmlEncoding encoding)
{
    if (p == nullptr)
        return nullptr;
    // Plain char may be signed, in which case a comparison with 0xEF would never match.
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    for (;;) {
        if (IsWhiteSpace(*u))
            ++u;
        else if (encoding == TIXML_ENCODING_UTF8 && *u == 0xEF && IsInvisibleSequence(u))
            u += 3;
        else
            break;
    }
    // Reaching the terminator counts as failure, so a non-null result points at a real character.
    return *u != 0 ? reinterpret_cast<const char*>(u) : nullptr;
}

bool TiXmlBase::IsNameStart(unsigned char c)
{
    // Bytes from 127 up are accepted without decoding, which lets names contain UTF-8 letters.
    return IsAsciiAlpha(c) || c == '_' || c >= 127;
}

bool TiXmlBase::IsNameChar(unsigned char c)
{
    return IsAsciiAlpha(c) || IsAsciiDigit(c) || c == '_' || c == '-' || c == '.' || c == ':' || c >= 127;
}

const char* TiXmlBase::ReadName(const char* p, std::string& name)
{
    // Cleared before the test, so a failed read leaves an empty name rather than the previous one.
    name.clear();
    if (p == nullptr || !IsNameStart(static_cast<unsigned char>(*p)))
        return nullptr;
    const char* start = p;
    while (IsNameChar(static_cast<unsigned char>(*p)))
        ++p;
    name.assign(start, static_cast<size_t>(p - start));
    return p;
}

bool TiXmlBase::StartsWith(const char* p, const char* prefix, bool ignoreCase)
{
    if (p == nullptr || *p == 0 || prefix == nullptr || *prefix == 0)
        return false;
    for (; *prefix != 0; ++p, ++prefix) {
        // std::tolower needs a value in the unsigned char range; a negative char would be
        // undefined behaviour.
        const unsigned char a = static_cast<unsigned char>(*p);
        const unsigned char b = static_cast<unsigned char>(*prefix);
        if (a == 0)
            return false;
        if (ignoreCase ? std::tolower(a) != std::tolower(b) : a != b)
            return false;
    }
    return true;
}

void TiXmlBase::AppendUtf8(unsigned long codePoint, std::string& out)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: U+20AC becomes 0xE2 0x82 0xAC.
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x200000) {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

const char* TiXmlBase::ReadReference(const char* p, std::string& out, TiXmlEncoding encoding)
{
    // p is at "&#". The digits run to the first ';' anywhere later; anything else there fails.
    const bool hex = p[2] == 'x';
    const char* digits = p + (hex ? 3 : 2);
    const char* semicolon = std::strchr(digits, ';');
    if (semicolon == nullptr)
        return nullptr;
    unsigned long value = 0;
    bool tooLarge = false;
    for (const char* q = digits; q < semicolon; ++q) {
        const unsigned char c = static_cast<unsigned char>(*q);
        // Digits accumulate from the left: "&#x41;" gives 4 * 16 + 1 = 65, the letter A.
        const int digit = hex ? HexDigit(c) : (IsAsciiDigit(c) ? c - '0' : -1);
        if (digit < 0)
            return nullptr;
        // Unsigned arithmetic wraps but keeps the low byte right; the flag remembers the
        // value left the range UTF-8 can carry.
        value = value * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
        tooLarge = tooLarge || value >= 0x200000;
    }
    // In UTF-8 mode an oversized number is consumed but adds nothing. Other encodings keep just
    // the low byte, so 0x141 becomes 0x41.
    if (encoding == TIXML_ENCODING_UTF8) {
        if (!tooLarge)
            AppendUtf8(value, out);
    } else {
        out += static_cast<char>(value & 0xFF);
    }
    return semicolon + 1;
}

const char* TiXmlBase::ReadChar(const char* p, std::string& out, TiXmlEncoding encoding)
{
    const unsigned char c = static_cast<unsigned char>(*p);
    // The encoding matters here: outside UTF-8 mode high bytes are copied one at a time by the
    // plain branch below.
    if (encoding == TIXML_ENCODING_UTF8 && c >= 0xC2) {
        const int length = Utf8Length(c);
        if (length > 1) {
            // A sequence cut short by the end of the text stops at the terminator.
            int taken = 1;
            while (taken < length && p[taken] != 0)
                ++taken;
            out.append(p, static_cast<size_t>(taken));
            return p + taken;
        }
    }
    if (c != '&') {
        out += static_cast<char>(c);
        return p + 1;
    }
    if (p[1] == '#')
        return ReadReference(p, out, encoding);
    for (const Entity& entity : kEntities) {
        // strncmp stops at a terminator, so an entity cut off by the end of the text is compared
        // without reading beyond it.
        if (std::strncmp(p, entity.text, entity.length) == 0) {
            out += entity.value;
            return p + entity.length;
        }
    }
    // An unknown entity loses only its ampersand; its name stays as text.
    return p + 1;
}

const char* TiXmlBase::ReadText(const char* p, std::string& out, bool condense, char end, TiXmlEncoding encoding)
{
    out.clear();
    if (p == nullptr)
        return nullptr;
    const bool utf8 = encoding == TIXML_ENCODING_UTF8;
    if (!condense) {
        while (*p != 0 && *p != end) {
            // Copy plain runs in one go; entities and UTF-8 sequences go through ReadChar.
            const char* run = p;
            // The 0xC2 limit must agree with the one in ReadChar, so that multi-byte sequences are
            // handed over whole, from their lead byte.
            while (*p != 0 && *p != end && *p != '&' && !(utf8 && static_cast<unsigned char>(*p) >= 0xC2))
                ++p;
            out.append(run, static_cast<size_t>(p - run));
            if (*p != 0 && *p != end) {
                p = ReadChar(p, out, encoding);
                if (p == nullptr)
                    return nullptr;
            }
        }
        // The loop also ends at the terminator; that means the delimiter was missing, and the text
        // gathered so far stays in `out`.
        return *p == end ? p : nullptr;
    }
    while (IsWhiteSpace(static_cast<unsigned char>(*p)))
        ++p;
    // A space is owed after whitespace but written only once another character follows, so
    // trailing whitespace vanishes. With '<' as the end, "  a \n b  <" yields "a b".
    bool pendingSpace = false;
    while (*p != 0 && *p != end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (IsWhiteSpace(c)) {
            pendingSpace = true;
            ++p;
            continue;
        }
        if (pendingSpace) {
            out += ' ';
            pendingSpace = false;
        }
        const char* run = p;
        while (true) {
            const unsigned char b = static_cast<unsigned char>(*p);
            if (b == 0 || b == static_cast<unsigned char>(end) || b == '&' || IsWhiteSpace(b) || (utf8 && b >= 0xC2))
                break;
            ++p;
        }
        if (p != run) {
            out.append(run, static_cast<size_t>(p - run));
            continue;
        }
        // An empty run means an '&' or a UTF-8 lead byte is next. ReadChar consumes at least one
        // byte when it succeeds, so the loop advances. What it decodes goes straight to `out`, so
        // a line break from "&br;" is not condensed.
        p = ReadChar(p, out, encoding);
        if (p == nullptr)
            return nullptr;
    }
    return *p == end ? p : nullptr;
}

void TiXmlBase::EncodeString(const std::string& text, std::string& out)
{
    const size_t length = text.size();
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The length check comes first so that both following characters exist. Decimal references
        // get no such treatment: their '&' is escaped like any other.
        if (c == '&' && i + 2 < length && text[i + 1] == '#' && text[i + 2] == 'x') {
            // A hexadecimal reference is kept as written, through its ';'.
            const size_t semicolon = text.find(';', i);
            const size_t stop = semicolon == std::string::npos ? length : semicolon + 1;
            out.append(text, i, stop - i);
            // The loop's own increment then lands on `stop`. For "&#x41;" at index 0, `stop` is 6
            // and i becomes 5.
            i = stop - 1;
        } else if (c == '&') {
            out += "&amp;";
        } else if (c == '<') {
            out += "&lt;";
        } else if (c == '>') {
            out += "&gt;";
        } else if (c == '"') {
            out += "&quot;";
        } else if (c == '\'') {
            out += "&apos;";
        } else if (c < 32) {
            static const char kHex[] = "0123456789ABCDEF";
            // Control characters become two-digit hexadecimal references, so a line feed (10) is
            // written as "&#x0A;" and ReadReference can restore it.
            out += "&#x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
            out += ';';
        } else {
            out += static_cast<char>(c);
        }
    }
}

void* TiXmlBase::operator new(size_t size)
{
    return TiXmlPool::Allocate(size);
}

void TiXmlBase::operator delete(void* object, size_t size)
{
    // Because the destructor is virtual, deleting through a base pointer still passes the size of
    // the actual class, matching what operator new requested.
    TiXmlPool::Release(object, size);
}
