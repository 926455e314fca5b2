/*
 * Checks a printf-like formatter that takes its values as a typed array and compares each
 * conversion with the value meant for it. One table pairs formats and values with the expected
 * text, or with an empty optional where the formatter must refuse; a second test covers long
 * results. Too few values are refused, while surplus ones are ignored.
 */
#include "QNCheckedFormat.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

TEST(CheckedFormat, ConversionsMustMatchTheirValues)
{
    struct Case {
        const char* format;
        std::vector<_QNFormatValue> values;
        std::optional<std::string> expected;
    };
    const std::optional<std::string> absent;
    // Integers are cut to the size the conversion names, as in printf: 70000 as %hd gives 70000 -
    // 65536 = 4464, 300 as %hhd gives 300 - 256 = 44, and 2 to the power of 40 as %d gives 0,
    // since its low 32 bits are zero.
    const Case cases[] = {
        {"%s?id=%d", {"http://host/preview", 42}, "http://host/preview?id=42"},
        {"%s/v%d/%s", {"http://mirror", 3, "packlist~2x.xml"}, "http://mirror/v3/packlist~2x.xml"},
        {"%s?id=%s", {"http://host", 42}, absent},
        {"%d", {"text"}, absent},
        {"100%%", {}, "100%"},
        {"%d%% done", {5}, "5% done"},
        {"no conversions", {1, "surplus"}, "no conversions"},
        {"%d and %d", {1}, absent},
        {"%s", {}, absent},
        {"%s", {nullptr}, ""},
        {nullptr, {}, absent},
        // Only text and integer conversions, with what printf defines for them.
        {"%n", {1}, absent},
        {"%f", {1}, absent},
        {"%c", {65}, absent},
        {"%p", {1}, absent},
        {"%*d", {3, 4}, absent},
        {"%ls", {"wide"}, absent},
        {"%#d", {1}, absent},
        {"%0s", {"x"}, absent},
        {"%+s", {"x"}, absent},
        {"%Lf", {1}, absent},
        {"trailing %", {}, absent},
        {"%q", {1}, absent},
        // Widths, precisions, flags and lengths of the allowed conversions.
        {"[%5s|%-4s|%.2s]", {"ab", "c", "xyz"}, "[   ab|c   |xy]"},
        {"%05d %+d % d %-3d|", {42, 5, 7, 1}, "00042 +5  7 1  |"},
        {"%x %X %#x %o %u", {255, 255, 255, 8, -1}, "ff FF 0xff 10 4294967295"},
        {"%ld %lld %zd %jd", {1LL << 40, -(1LL << 40), 7, 8}, "1099511627776 -1099511627776 7 8"},
        {"%d %hd %hhd %llx", {1LL << 40, 70000, 300, -1}, "0 4464 44 ffffffffffffffff"},
        {"%.3d %i", {7, -2}, "007 -2"},
        // Reals only for the floating-point conversions, without a length.
        {"%.1f of %.1f MB", {1.5, 3.0}, "1.5 of 3.0 MB"},
        {"%+08.2f|%-6.1e|%g|%#.0F", {-2.5, 1500.0, 0.25, 3.0}, "-0002.50|1.5e+03|0.25|3."},
        {"%f", {"1.5"}, absent},
        {"%d", {1.5}, absent},
        {"%s", {1.5}, absent},
        {"%lf", {1.5}, absent},
        {"%.2000f", {1.0}, absent},
        {"%99999d", {1}, absent},
        {"%.5000s", {"x"}, absent},
    };
    for (const Case& c : cases) {
        const auto filled = _QNCheckedFormat::Fill(c.format, c.values.data(), c.values.size());
        // Streaming a null char pointer is undefined, so the null format gets a printable name.
        EXPECT_EQ(filled, c.expected) << (c.format != nullptr ? c.format : "(null)");
    }
}

TEST(CheckedFormat, ResultGrowsWithItsValues)
{
    const std::string longText(5000, 'a');
    // The brackets and the text make 5002 characters, and the number is padded on the left to
    // 1024, so its digit comes last. A width of 1024 is accepted, while the table above has 99999
    // refused.
    const auto filled = _QNCheckedFormat::Fill("<%s>%1024d", {longText, 1});
    ASSERT_TRUE(filled.has_value());
    EXPECT_EQ(filled->size(), 5002u + 1024u);
    EXPECT_EQ(filled->substr(0, 3), "<aa");
    EXPECT_EQ(filled->back(), '1');
}
