/*
 * Fills a printf-style template in one pass: literal runs are copied, and each conversion becomes
 * a snprintf call of its own, so the template as a whole is never handed to printf.
 * ParseConversion checks the form of a conversion, Fill matches its letter with the kind of the
 * next value, and one of the three Append functions prints it onto the end of the result. The
 * first conversion that fails a check ends the walk with nullopt, and the text built so far is
 * dropped.
 */
#include "QNCheckedFormat.h"

#include <cstdio>
#include <cstring>

namespace {

// Long covers l, ll, j, z and t alike: their values are all printed as 64 bits.
enum class Length { None, Char, Short, Long };

// One parsed conversion: the flags, width and precision as written, and what it converts.
struct Conversion {
    std::string directive; // "%" + flags + width + precision, without length and conversion
    Length length = Length::None;
    char conversion = 0;
};

// Unlike isdigit, this ignores the locale and accepts negative char values.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads a run of digits, refusing values above the cap.
bool ReadNumber(const char*& p, std::string& directive)
{
    int value = 0;
    while (IsDigit(*p)) {
        value = value * 10 + (*p - '0');
        // Checking after each digit keeps value small enough that the next multiplication cannot
        // overflow: "1025" is refused at its fourth digit. A run without digits passes and adds
        // nothing.
        if (value > _QNCheckedFormat::kMaxWidth)
            return false;
        directive += *p++;
    }
    return true;
}

// Parses the conversion that starts after a '%'; false for anything but the allowed forms.
bool ParseConversion(const char*& p, Conversion& out)
{
    out.directive = "%";
    std::string flags;
    // The test for 0 is needed because strchr also finds the terminator. A leading zero is taken
    // here as a flag, so "%05d" has flag 0 and width 5.
    while (*p != 0 && std::strchr("-+ #0", *p) != nullptr)
        flags += *p++;
    out.directive += flags;
    if (!ReadNumber(p, out.directive))
        return false;
    // A point without digits is accepted; printf reads it as precision zero.
    if (*p == '.') {
        out.directive += *p++;
        if (!ReadNumber(p, out.directive))
            return false;
    }
    bool lengthGiven = true;
    // The doubled letters must be tried before the single ones, else the second h of "%hhd" would
    // be taken for the conversion and refused.
    if (p[0] == 'h' && p[1] == 'h') {
        out.length = Length::Char;
        p += 2;
    } else if (p[0] == 'l' && p[1] == 'l') {
        out.length = Length::Long;
        p += 2;
    } else if (*p == 'h') {
        out.length = Length::Short;
        ++p;
    } else if (*p == 'l' || *p == 'j' || *p == 'z' || *p == 't') {
        out.length = Length::Long;
        ++p;
    } else {
        lengthGiven = false;
    }
    out.conversion = *p;
    // A template that ends inside a conversion, such as "50%", is refused before p could step past
    // the terminator.
    if (out.conversion == 0)
        return false;
    ++p;
    // Flags printf defines for each conversion; the others are undefined there and refused here.
    const char* allowed;
    switch (out.conversion) {
    case 'd':
    case 'i': allowed = "-+ 0"; break;
    case 'u': allowed = "-0"; break;
    case 'o':
    case 'x':
    case 'X': allowed = "-#0"; break;
    case 's':
        if (lengthGiven)
            return false;
        allowed = "-";
        break;
    case 'f':
    case 'F':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
        if (lengthGiven)
            return false;
        allowed = "-+ #0";
        break;
    default: return false;
    }
    // Flags are checked only now because the allowed set depends on the conversion letter: "%+d"
    // passes, "%+u" does not.
    for (char flag : flags) {
        if (std::strchr(allowed, flag) == nullptr)
            return false;
    }
    return true;
}

// The integer as the conversion's argument type would hold it, widened for one "ll" print.
void AppendInteger(std::string& out, const Conversion& c, int64_t value)
{
    const bool isSigned = c.conversion == 'd' || c.conversion == 'i';
    // The written length was left out of the directive, so "ll" always fits the 64-bit argument;
    // the casts below do the narrowing instead. With "%hhd" the value 300 prints as 44 (300 -
    // 256), and with "%u" the value -1 prints as 4294967295 where int has 32 bits.
    const std::string directive = c.directive + "ll" + c.conversion;
    long long signedValue = 0;
    unsigned long long unsignedValue = 0;
    switch (c.length) {
    case Length::Char:
        signedValue = static_cast<signed char>(value);
        unsignedValue = static_cast<unsigned char>(value);
        break;
    case Length::Short:
        signedValue = static_cast<short>(value);
        unsignedValue = static_cast<unsigned short>(value);
        break;
    case Length::None:
        signedValue = static_cast<int>(value);
        unsignedValue = static_cast<unsigned int>(value);
        break;
    case Length::Long:
        signedValue = value;
        unsignedValue = static_cast<unsigned long long>(value);
        break;
    }
    const int size = isSigned ? std::snprintf(nullptr, 0, directive.c_str(), signedValue)
                              : std::snprintf(nullptr, 0, directive.c_str(), unsignedValue);
    // Covers a failed print as well as an empty one, such as "%.0d" with 0; both add nothing.
    if (size <= 0)
        return;
    const size_t at = out.size();
    // The extra character is room for the terminator snprintf writes; the last resize cuts it off
    // again.
    out.resize(at + static_cast<size_t>(size) + 1);
    if (isSigned)
        std::snprintf(&out[at], static_cast<size_t>(size) + 1, directive.c_str(), signedValue);
    else
        std::snprintf(&out[at], static_cast<size_t>(size) + 1, directive.c_str(), unsignedValue);
    out.resize(at + static_cast<size_t>(size));
}

bool IsRealConversion(char conversion)
{
    return std::strchr("fFeEgG", conversion) != nullptr;
}

// The directive needs no length, since ParseConversion refuses one here; "%.2f" with 3.14159 adds
// "3.14".
void AppendReal(std::string& out, const Conversion& c, double value)
{
    const std::string directive = c.directive + c.conversion;
    const int size = std::snprintf(nullptr, 0, directive.c_str(), value);
    if (size <= 0)
        return;
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(size) + 1);
    std::snprintf(&out[at], static_cast<size_t>(size) + 1, directive.c_str(), value);
    out.resize(at + static_cast<size_t>(size));
}

// Width and precision count bytes: "%.3s" with "abcdef" adds "abc", and a multibyte character can
// be cut in the middle.
void AppendText(std::string& out, const Conversion& c, const char* text)
{
    const std::string directive = c.directive + 's';
    const int size = std::snprintf(nullptr, 0, directive.c_str(), text);
    if (size <= 0)
        return;
    const size_t at = out.size();
    out.resize(at + static_cast<size_t>(size) + 1);
    std::snprintf(&out[at], static_cast<size_t>(size) + 1, directive.c_str(), text);
    out.resize(at + static_cast<size_t>(size));
}

} // namespace

std::optional<std::string> _QNCheckedFormat::Fill(const char* format, std::initializer_list<_QNFormatValue> values)
{
    return Fill(format, values.begin(), values.size());
}

std::optional<std::string> _QNCheckedFormat::Fill(const char* format, const _QNFormatValue* values, size_t count)
{
    if (format == nullptr)
        return std::nullopt;
    std::string out;
    size_t next = 0;
    const char* p = format;
    while (*p != 0) {
        const char* percent = std::strchr(p, '%');
        if (percent == nullptr) {
            out.append(p);
            break;
        }
        out.append(p, static_cast<size_t>(percent - p));
        p = percent + 1;
        // Only two adjacent percent signs count as a literal one, and they use up no value; "%5%"
        // goes to ParseConversion and is refused.
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        Conversion conversion;
        // On success p already stands behind the conversion, where the next round resumes.
        if (!ParseConversion(p, conversion) || next >= count)
            return std::nullopt;
        const _QNFormatValue& value = values[next++];
        if (conversion.conversion == 's') {
            // Without this test a number under %s would silently print as the empty text its
            // GetText returns.
            if (value.GetKind() != _QNFormatValue::Kind::Text)
                return std::nullopt;
            AppendText(out, conversion, value.GetText());
        } else if (IsRealConversion(conversion.conversion)) {
            if (value.GetKind() != _QNFormatValue::Kind::Real)
                return std::nullopt;
            AppendReal(out, conversion, value.GetReal());
        } else {
            if (value.GetKind() != _QNFormatValue::Kind::Integer)
                return std::nullopt;
            AppendInteger(out, conversion, value.GetInteger());
        }
    }
    return out;
}
