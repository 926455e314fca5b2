/*
 * Handles text as UTF-8: measuring, cutting, searching, splitting, joining, hashing and checking
 * names. DecodeUtf8 is the base for the functions that count code points, and because it steps
 * over a malformed byte as one unit, their positions agree even on damaged text. Substring and the
 * path helpers work on bytes instead. Functions returning QNOwnedText hand back a fresh copy made
 * by CopyText or, for the hash, filled in place; several answer null for input they cannot serve.
 * Nickname checks and the common-substring search use the utf8 library, which needs valid input
 * first.
 */
#include "QNText.h"

#include <openssl/evp.h>
#include <utf8.h>

#include <algorithm>
#include <cstring>

// The length leaves out the terminator. With length 0 the source is not read and the result is an
// empty text, not null.
QNOwnedText CopyText(const char* text, size_t length)
{
    QNOwnedText copy(new char[length + 1]);
    if (length > 0)
        std::memcpy(copy.get(), text, length);
    copy[length] = '\0';
    return copy;
}

// Returns the bytes consumed, 0 only at the end. A malformed sequence yields 0xdc00 plus its first
// byte and consumes just that byte, so loops still advance: 0xff becomes 0xdcff. Valid input
// cannot produce these values, because surrogates are rejected below.
int DecodeUtf8(const char* text, const char* end, uint32_t& codePoint)
{
    if (text >= end) {
        codePoint = 0;
        return 0;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const size_t available = static_cast<size_t>(end - text);
    const unsigned char lead = p[0];
    int length;
    uint32_t value;
    uint32_t minimum;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xe0) == 0xc0) {
        length = 2;
        value = lead & 0x1f;
        minimum = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3;
        value = lead & 0x0f;
        minimum = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        codePoint = 0xdc00u + lead;
        return 1;
    }
    // A sequence cut off by the end counts as a malformed lead byte; the next call looks at what
    // remains.
    if (available < static_cast<size_t>(length)) {
        codePoint = 0xdc00u + lead;
        return 1;
    }
    for (int i = 1; i < length; ++i) {
        if ((p[i] & 0xc0) != 0x80) {
            codePoint = 0xdc00u + lead;
            return 1;
        }
        // Each continuation byte adds six bits: c3 a9 starts as 3, then 3 << 6 | 0x29 gives 0xe9.
        value = (value << 6) | (p[i] & 0x3f);
    }
    // The minimum rejects overlong forms: c0 80 decodes to 0, below the 0x80 a two-byte sequence
    // must reach.
    if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) {
        codePoint = 0xdc00u + lead;
        return 1;
    }
    codePoint = value;
    return length;
}

namespace {

std::vector<uint32_t> CodePoints(const char* text)
{
    std::vector<uint32_t> points;
    const char* end = text + std::strlen(text);
    uint32_t codePoint;
    for (const char* p = text; p < end;) {
        p += DecodeUtf8(p, end, codePoint);
        points.push_back(codePoint);
    }
    return points;
}

// Byte offset of code point index within text (the end when the text is shorter).
size_t ByteOffset(const char* text, const char* end, int index)
{
    const char* p = text;
    uint32_t codePoint;
    for (int i = 0; i < index && p < end; ++i)
        p += DecodeUtf8(p, end, codePoint);
    return static_cast<size_t>(p - text);
}

} // namespace

int Utf8Length(const char* text)
{
    if (!text)
        return -1;
    const char* end = text + std::strlen(text);
    uint32_t codePoint;
    int count = 0;
    for (const char* p = text; p < end; p += DecodeUtf8(p, end, codePoint))
        ++count;
    return count;
}

QNOwnedText Utf8Substring(const char* text, int start, int count)
{
    if (!text || count <= 0 || start < 0)
        return nullptr;
    const int length = Utf8Length(text);
    // A range running past the end gives null, not a shorter text. The 64-bit sum keeps start +
    // count from overflowing.
    if (static_cast<int64_t>(start) + count > length)
        return nullptr;
    const char* end = text + std::strlen(text);
    const size_t from = ByteOffset(text, end, start);
    const size_t to = from + ByteOffset(text + from, end, count);
    return CopyText(text + from, to - from);
}

// Start and length are bytes here, so a range can split a multi-byte character; Utf8Substring
// counts code points.
QNOwnedText Substring(const char* text, int start, int length)
{
    if (!text || !*text || length <= 0 || start < 0)
        return nullptr;
    if (static_cast<int64_t>(start) + length > static_cast<int64_t>(std::strlen(text)))
        return nullptr;
    return CopyText(text + start, static_cast<size_t>(length));
}

int Utf8Find(const char* text, const char* part)
{
    if (!text || !part)
        return -1;
    const std::vector<uint32_t> haystack = CodePoints(text);
    const std::vector<uint32_t> needle = CodePoints(part);
    if (needle.size() > haystack.size())
        return -1;
    const auto found = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end());
    // The answer is a code point index: "a" in "éa" is at 1, though at byte 2. An empty part is
    // found at 0, even in an empty text, where begin and end coincide.
    return found == haystack.end() && !needle.empty() ? -1 : static_cast<int>(found - haystack.begin());
}

bool Utf8Contains(const char* text, const char* part)
{
    return Utf8Find(text, part) != -1;
}

// Every occurrence of the separator, left to right and not overlapping, ends a piece.
std::vector<std::string> SplitString(const char* text, const char* separator)
{
    std::vector<std::string> pieces;
    if (!text)
        return pieces;
    // Without a separator the whole text is one piece, even when it is empty.
    if (!separator || !*separator) {
        pieces.emplace_back(text);
        return pieces;
    }
    const size_t separatorLength = std::strlen(separator);
    const char* pieceStart = text;
    for (const char* match = std::strstr(text, separator); match; match = std::strstr(pieceStart, separator)) {
        // Empty pieces are dropped: "a,,b," split at "," gives "a" and "b".
        if (match > pieceStart)
            pieces.emplace_back(pieceStart, static_cast<size_t>(match - pieceStart));
        pieceStart = match + separatorLength;
    }
    if (*pieceStart)
        pieces.emplace_back(pieceStart);
    return pieces;
}

QNOwnedText JoinStrings(const std::vector<std::string>& list, const char* separator)
{
    std::string joined;
    for (const std::string& element : list) {
        // The test looks at the text so far, not the position, so empty elements at the front
        // bring no separator.
        if (!joined.empty() && separator)
            joined += separator;
        joined += element;
    }
    return CopyText(joined.data(), joined.size());
}

QNOwnedText JoinPath(const char* a, const char* b)
{
    if (!a || !b)
        return nullptr;
    std::string path = a;
    path += '/';
    path += b;
    return CopyText(path.data(), path.size());
}

QNOwnedText GetFileName(const char* path)
{
    if (!path)
        return nullptr;
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    // A path ending in a slash has no name and gives null; without a slash the whole path is the
    // name.
    if (slash && !*name)
        return nullptr;
    return CopyText(name, std::strlen(name));
}

QNOwnedText GetBaseName(const char* name)
{
    if (!name)
        return nullptr;
    // Cuts at the first "~" or ".": "icon~2x.png" gives "icon". A name with neither mark, or
    // starting with one, gives null.
    const size_t cut = std::strcspn(name, "~.");
    if (!name[cut] || cut == 0)
        return nullptr;
    return CopyText(name, cut);
}

QNOwnedText MD5Hex(const char* text)
{
    if (!text)
        return nullptr;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestLength = 0;
    if (!EVP_Digest(text, std::strlen(text), digest, &digestLength, EVP_md5(), nullptr) || digestLength != 16)
        return nullptr;
    static const char kHex[] = "0123456789abcdef";
    QNOwnedText hex(new char[33]);
    for (unsigned int i = 0; i < 16; ++i) {
        // The high half of the byte comes first, so 0x3f is written "3f".
        hex[2 * i] = kHex[digest[i] >> 4];
        hex[2 * i + 1] = kHex[digest[i] & 0x0f];
    }
    hex[32] = '\0';
    return hex;
}

std::string CutUtf8(std::string text, size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    const char* begin = text.data();
    const char* end = begin + text.size();
    size_t kept = 0;
    while (kept < maxBytes) {
        uint32_t codePoint = 0;
        // The text is longer than maxBytes, so kept stays before the end, and each decode moves at
        // least one byte.
        const size_t length = static_cast<size_t>(DecodeUtf8(begin + kept, end, codePoint));
        // A character that would cross the limit is left out whole: "aé" cut to 2 bytes is "a".
        if (kept + length > maxBytes)
            break;
        kept += length;
    }
    text.resize(kept);
    return text;
}

namespace {

std::u16string ToUtf16(const char* text)
{
    std::string valid;
    const char* end = text + std::strlen(text);
    // utf8to16 throws on malformed input, so bad sequences are replaced first.
    utf8::replace_invalid(text, end, std::back_inserter(valid));
    std::u16string units;
    utf8::utf8to16(valid.begin(), valid.end(), std::back_inserter(units));
    return units;
}

} // namespace

// Longest common substring over UTF-16 units. A run ends at the end of either text (it does not
// wrap around the shorter one).
int CommonSubstringLength(const char* a, const char* b)
{
    if (!a || !b)
        return 0;
    std::u16string first = ToUtf16(a);
    std::u16string second = ToUtf16(b);
    const std::u16string& shorter = first.size() < second.size() ? first : second;
    const std::u16string& longer = first.size() < second.size() ? second : first;
    if (shorter.empty())
        return 0;
    // run[j] = length of the common run ending at shorter[i], longer[j]
    std::vector<int> previous(longer.size() + 1, 0), current(longer.size() + 1, 0);
    int best = 0;
    for (size_t i = 0; i < shorter.size(); ++i) {
        for (size_t j = 0; j < longer.size(); ++j) {
            // A run grows along the diagonal and restarts at 0 on a mismatch: "abcd" and "xbcy"
            // reach 2 at "c". Only the row before is needed, so two rows suffice.
            current[j + 1] = shorter[i] == longer[j] ? previous[j] + 1 : 0;
            best = std::max(best, current[j + 1]);
        }
        std::swap(previous, current);
    }
    return best;
}

namespace {

bool IsBlank(uint32_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool IsDigit(uint32_t c) { return c >= '0' && c <= '9'; }
bool IsMark(uint32_t c) { return c == '_' || c == '.' || c == '`' || c == '\'' || c == '-'; }
bool IsLatinLetter(uint32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0x00c0 && c <= 0x0176);
}
// Ё and ё lie outside the run from А to я, so they are tested apart.
bool IsCyrillicLetter(uint32_t c) { return c == 0x0401 || c == 0x0451 || (c >= 0x0410 && c <= 0x044f); }

bool MatchesAlphabet(const std::u32string& name, bool (*isLetter)(uint32_t))
{
    // The first character must be a digit or letter, not a blank or mark. Reading it requires a
    // name that is not empty, which the caller's length check ensures.
    if (!IsDigit(name[0]) && !isLetter(name[0]))
        return false;
    for (char32_t c : name)
        if (!IsBlank(c) && !IsDigit(c) && !IsMark(c) && !isLetter(c))
            return false;
    return true;
}

} // namespace

bool IsValidNickname(const char* text)
{
    if (!text)
        return false;
    const char* end = text + std::strlen(text);
    // Checked first because utf8to32 throws on malformed input.
    if (!utf8::is_valid(text, end))
        return false;
    std::u32string name;
    utf8::utf8to32(text, end, std::back_inserter(name));
    // The limits count code points, so sixteen Cyrillic letters pass although they take 32 bytes.
    if (name.size() < 2 || name.size() > 16)
        return false;
    // One alphabet has to fit the whole name, so mixing Latin and Cyrillic letters fails, while
    // digits alone pass.
    return MatchesAlphabet(name, IsLatinLetter) || MatchesAlphabet(name, IsCyrillicLetter);
}
