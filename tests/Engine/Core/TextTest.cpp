#include "QNText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A null owned text reads as "(null)" so tables can say what they expect in one column.
std::string Show(const QNOwnedText& text)
{
    return text ? std::string(text.get()) : std::string("(null)");
}

} // namespace

TEST(Text, Utf8LengthAndFind)
{
    struct Case { const char* text; int length; };
    const Case lengths[] = {
        {nullptr, -1}, {"", 0}, {"abc", 3}, {"\xc3\xa9" "a", 2}, {"\xd0\x92\xd0\xb0\xd0\xbd\xd1\x8f", 4},
        {"\xf0\x9f\x98\x80!", 2},
        // malformed: each stray byte counts alone, and nothing past the terminator is read
        {"\xc3", 1}, {"a\xe2\x82", 3}, {"\xf0\x9f\x98", 3}, {"\x80\x80", 2}, {"\xc0\xaf", 2}, {"\xed\xa0\x80", 3},
    };
    for (const Case& c : lengths)
        EXPECT_EQ(Utf8Length(c.text), c.length) << (c.text ? c.text : "null");

    struct FindCase { const char* text; const char* part; int index; };
    const FindCase finds[] = {
        {"hello", "ll", 2}, {"hello", "", 0}, {"hello", "x", -1}, {"hello", "hello!", -1},
        {nullptr, "a", -1}, {"a", nullptr, -1},
        {"\xc3\xa9t\xc3\xa9", "t\xc3\xa9", 1}, // code-point index, not bytes
        // an occurrence that starts inside a failed partial match is still found
        {"aab", "ab", 1}, {"hello", "lo", 3}, {"abab", "ab", 0}, {"xaab", "aab", 1}, {"aaab", "aab", 1},
        {"\xc3\xa9\xc3", "\xc3", 1}, // a stray byte matches only itself
    };
    for (const FindCase& c : finds) {
        EXPECT_EQ(Utf8Find(c.text, c.part), c.index) << (c.text ? c.text : "null") << " / " << (c.part ? c.part : "null");
        EXPECT_EQ(Utf8Contains(c.text, c.part), c.index != -1);
    }
}

TEST(Text, Substrings)
{
    struct Case { const char* text; int start, count; const char* codePoints; const char* bytes; };
    const Case cases[] = {
        {"hello", 1, 3, "ell", "ell"},
        {"hello", 0, 5, "hello", "hello"},
        {"hello", 3, 3, "(null)", "(null)"}, // past the end
        {"hello", 2, 0, "(null)", "(null)"},
        {"hello", -1, 2, "(null)", "(null)"},
        {"", 0, 1, "(null)", "(null)"},
        {nullptr, 0, 1, "(null)", "(null)"},
        {"\xc3\xa9t\xc3\xa9", 1, 2, "t\xc3\xa9", "\xa9t"},
        {"a\xe2\x82", 1, 2, "\xe2\x82", "\xe2\x82"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Show(Utf8Substring(c.text, c.start, c.count)), c.codePoints) << c.start << "," << c.count;
        EXPECT_EQ(Show(Substring(c.text, c.start, c.count)), c.bytes) << c.start << "," << c.count;
    }
}

TEST(Text, SplitAndJoin)
{
    using List = std::vector<std::string>;
    struct Case { const char* text; const char* separator; List pieces; };
    const Case cases[] = {
        {"a,,b", ",", {"a", "b"}},
        {",a,b,", ",", {"a", "b"}},
        {"abc", ",", {"abc"}},
        {"", ",", {}},
        {nullptr, ",", {}},
        {"abc", "", {"abc"}},
        {"", nullptr, {""}},
        {"a::b::c", "::", {"a", "b", "c"}},
        {"a:::b", "::", {"a", ":b"}},
        {"x<<<y", "<<y", {"x<"}}, // an occurrence inside a failed partial match is still found
        {"\xd0\xb0|\xd0\xb1", "|", {"\xd0\xb0", "\xd0\xb1"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitString(c.text, c.separator), c.pieces) << (c.text ? c.text : "null");

    struct JoinCase { List list; const char* separator; const char* joined; };
    const JoinCase joins[] = {
        {{"", "a", "b"}, ", ", "a, b"},
        {{"a", "", "b"}, "-", "a--b"},
        {{}, ",", ""},
        {{"a", "b"}, nullptr, "ab"},
    };
    for (const JoinCase& c : joins)
        EXPECT_EQ(Show(JoinStrings(c.list, c.separator)), c.joined);
}

TEST(Text, PathsAndNames)
{
    struct Case { const char* input; const char* fileName; const char* baseName; };
    const Case cases[] = {
        {"dir/sub/board~2x.png", "board~2x.png", "dir/sub/board"},
        {"board.png", "board.png", "board"},
        {"board", "board", "(null)"},
        {"dir/", "(null)", "(null)"},
        {"a.b~c", "a.b~c", "a"},
        {".hidden", ".hidden", "(null)"},
        {"~x", "~x", "(null)"},
        {"", "", "(null)"},
        {nullptr, "(null)", "(null)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Show(GetFileName(c.input)), c.fileName) << (c.input ? c.input : "null");
        EXPECT_EQ(Show(GetBaseName(c.input)), c.baseName) << (c.input ? c.input : "null");
    }
    EXPECT_EQ(Show(JoinPath("a", "b.txt")), "a/b.txt");
    EXPECT_EQ(Show(JoinPath(nullptr, "b")), "(null)");
    EXPECT_EQ(Show(JoinPath("a", nullptr)), "(null)");
}

TEST(Text, MD5Hex)
{
    EXPECT_EQ(Show(MD5Hex("")), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Show(MD5Hex("The quick brown fox jumps over the lazy dog")), "9e107d9d372bb6826bd81d3542a419d6");
    EXPECT_EQ(Show(MD5Hex(nullptr)), "(null)");
}

TEST(Text, CommonSubstringLength)
{
    struct Case { const char* a; const char* b; int length; };
    const Case cases[] = {
        {"hello world", "yellow", 4},
        {"abc", "xyz", 0},
        {"", "abc", 0},
        {nullptr, "abc", 0},
        {"same", "same", 4},
        {"\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82", "\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82!", 5}, // Cyrillic: units, not bytes
        {"\xf0\x9f\x98\x80x", "\xf0\x9f\x98\x81x", 1}, // emoji are two UTF-16 units; the high ones match
        {"ab", "bab", 2},
        {"ba", "xab", 1}, // a run stops at the end of the shorter text; it does not wrap
        {"\xc3", "\xc3\xc3", 1}, // malformed input is read safely
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommonSubstringLength(c.a, c.b), c.length) << (c.a ? c.a : "null") << " / " << c.b;
        EXPECT_EQ(CommonSubstringLength(c.b, c.a), c.length) << "swapped";
    }
}

TEST(Text, IsValidNickname)
{
    struct Case { const char* name; bool valid; };
    const Case cases[] = {
        {"ab", true},
        {"a", false},
        {"abcdefghijklmnopq", false},  // 17
        {"abcdefghijklmnop", true},    // 16
        {"_ab", false},
        {"-ab", false},
        {" ab", false},
        {"9lives", true},
        {"John Doe_.`'-1", true},
        {"\xd0\x92\xd0\xb0\xd0\xbd\xd1\x8f", true},          // Cyrillic
        {"\xd0\x81\xd0\xb6 \xd1\x91", true},                 // Ё and ё
        {"\xd0\x92\xd0\xb0n", false},                        // Cyrillic and Latin mixed
        {"a\xc3\x97" "b", true},                             // U+00D7 lies inside U+00C0..U+0176
        {"\xc3\x80\xc5\xb6", true},                          // U+00C0 and U+0176, the range's ends
        {"a\xc5\xb7", false},                                // U+0177 is outside
        {"ab!", false},
        {"ab\xc3", false},                                   // malformed UTF-8
        {"\xc1\x81\xc1\x82", false},                         // overlong forms of "AB"
        {"", false},
        {nullptr, false},
        {"12", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidNickname(c.name), c.valid) << (c.name ? c.name : "null");
}
