/*
 * Recognises the markup and the colour command in chat lines and turns typed smileys into emoji.
 * The three matchers share one helper, which checks a fixed prefix, a code of fixed length and an
 * optional closing character, then requires the remainder to be a single line. Codes and
 * remainders are views into the caller's text, so that text must outlive them. The smiley
 * replacement is separate and builds a new string from a table of codes.
 */
#include "QNChatMarkup.h"

#include <utf8.h>

#include <cstdint>
#include <iterator>

namespace {

// A plain range test also works for bytes above 0x7F, which are negative where char is signed and
// must not be passed to std::isdigit as they are.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// What "(.*)" matches: no LF, CR, U+2028 (E2 80 A8) or U+2029 (E2 80 A9).
bool IsOneLine(std::string_view text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n' || c == '\r')
            return false;
        // The bound on i + 2 keeps a sequence cut off at the end of the text from being read past
        // it.
        if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' && (text[i + 2] == '\xA8' || text[i + 2] == '\xA9'))
            return false;
    }
    return true;
}

// `prefix`, then `count` characters that pass `accept`, then `close`, then one line.
bool MatchCode(std::string_view text, std::string_view prefix, size_t count, bool (*accept)(char), char close,
               std::string_view& code, std::string_view& rest)
{
    // For "[#3]hi" with one digit, codeEnd is 3 and restStart is 4, which gives the code "3" and
    // the rest "hi". The length test comes first so that the indexing below stays in range, and
    // the outputs are written after all checks have passed.
    const size_t codeEnd = prefix.size() + count;
    if (text.size() < codeEnd + (close != '\0' ? 1 : 0) || text.substr(0, prefix.size()) != prefix)
        return false;
    for (size_t i = prefix.size(); i < codeEnd; ++i)
        if (!accept(text[i]))
            return false;
    const size_t restStart = close != '\0' ? codeEnd + 1 : codeEnd;
    if (close != '\0' && text[codeEnd] != close)
        return false;
    if (!IsOneLine(text.substr(restStart)))
        return false;
    code = text.substr(prefix.size(), count);
    rest = text.substr(restStart);
    return true;
}

struct Smiley
{
    std::string_view shortCode;
    std::string_view longCode;
    uint32_t codePoint;
};

// Each code starts with 8, a colon or a semicolon. ReplaceSmileys looks no further at other
// characters, so a code with a new first character needs that test extended too.
constexpr Smiley kSmileys[] = {
    {":)", ":-)", 0x1F600}, {":D", ":-D", 0x1F604}, {":(", ":-(", 0x1F612}, {":o", ":-o", 0x1F62E},
    {"8O", "8-O", 0x1F633}, {":?", ":-?", 0x1F636}, {"8)", "8-)", 0x1F60E}, {":x", ":-x", 0x1F632},
    {":P", ":-P", 0x1F60B}, {":|", ":-|", 0x1F610}, {";)", ";-)", 0x1F609},
};

}  // namespace

bool MatchColourMarkup(std::string_view text, std::string_view& code, std::string_view& rest)
{
    return MatchCode(text, "[#", 1, &IsDigit, ']', code, rest) || MatchCode(text, "[#", 6, &IsHexDigit, ']', code, rest);
}

// "[$0042]hi" gives emote 42 and rest "hi". Without a match both outputs keep their values.
bool MatchEmoteMarkup(std::string_view text, int& emote, std::string_view& rest)
{
    std::string_view code;
    if (!MatchCode(text, "[$", 4, &IsDigit, ']', code, rest))
        return false;
    emote = 0;
    for (char digit : code)
        emote = emote * 10 + (digit - '0');
    return true;
}

// Read the code only when the result is true: ".chatcolor 12" fails, yet the one-digit attempt has
// already stored "1".
bool MatchColourCommand(std::string_view text, std::string_view& code)
{
    std::string_view rest;
    // The code must end the text: an empty rest is what the command's "$" leaves.
    return (MatchCode(text, ".chatcolor ", 6, &IsHexDigit, '\0', code, rest) && rest.empty()) ||
           (MatchCode(text, ".chatcolor ", 1, &IsDigit, '\0', code, rest) && rest.empty());
}

std::string ReplaceSmileys(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        size_t taken = 0;
        if (c == '8' || c == ':' || c == ';') {
            const std::string_view tail = text.substr(i);
            for (const Smiley& smiley : kSmileys) {
                for (std::string_view candidate : {smiley.shortCode, smiley.longCode}) {
                    if (tail.substr(0, candidate.size()) == candidate) {
                        utf8::append(smiley.codePoint, std::back_inserter(out));
                        taken = candidate.size();
                        break;
                    }
                }
                if (taken != 0)
                    break;
            }
        }
        // Other bytes are copied one by one. Longer UTF-8 characters survive this, since none of
        // their bytes can equal an ASCII 8, colon or semicolon.
        if (taken == 0) {
            out += c;
            taken = 1;
        }
        i += taken;
    }
    return out;
}
