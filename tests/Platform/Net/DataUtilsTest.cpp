/*
 * Checks conversions between bytes and text against fixed strings: hexadecimal, Base64 both ways,
 * URL encoding both ways, and MD5. The inputs sit at the edges, such as empty text, partial groups
 * and broken escapes. One test feeds the Base64 encoder's output back into the decoder. The tests
 * share no state, so their order does not matter.
 */
#include "DataUtils.h"

#include <gtest/gtest.h>

namespace {

TEST(DataUtils, HexadecimalStringIsLowerCaseInByteOrder) {
  const uint8_t bytes[] = {0x0A, 0xFF, 0x00, 0x7B};
  // The count sets the length, not the array: two of the four bytes give two digits each, "0aff".
  EXPECT_EQ(HexadecimalString(bytes, 2), "0aff");
  EXPECT_EQ(HexadecimalString(bytes, 4), "0aff007b");
  EXPECT_EQ(HexadecimalString(bytes, 0), "");
}

TEST(DataUtils, Base64Encoding) {
  struct Case {
    std::string input;
    uint32_t lineLength;
    std::string expected;
  };
  // The last input holds a zero byte, hence its explicit size of 3. FF FE 00 splits into the
  // six-bit values 63, 63, 56 and 0, which read "//4A".
  const Case cases[] = {
      {"", 0, ""},
      {"a", 0, "YQ=="},
      {"ab", 0, "YWI="},
      {"abc", 0, "YWJj"},
      {"abcabc", 0, "YWJjYWJj"},
      {"abcabc", 4, "YWJj\nYWJj\n"},      // every group fills a line
      {"abcabca", 8, "YWJjYWJj\nYQ=="},   // the short last line has no break
      {std::string("\xff\xfe\x00", 3), 0, "//4A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Encoding(c.input.data(), c.input.size(), c.lineLength), c.expected)
        << "input size " << c.input.size() << ", line length " << c.lineLength;
  }
}

TEST(DataUtils, Base64Decoding) {
  struct Case {
    const char* text;
    std::string expected;
  };
  const Case cases[] = {
      {"YQ==", "a"},
      {"YWI=", "ab"},
      {"YWJj\nYWJj\n", "abcabc"},   // line breaks and other strangers are skipped
      {"Y W*J j", "abc"},
      {"YWJj=YWJj", "abc"},         // "=" at the start of a group ends the text
      {"YQ==YWJj", "a"},
      {"", ""},
  };
  for (const auto& c : cases) {
    const auto bytes = DataWithBase64EncodedString(c.text);
    ASSERT_TRUE(bytes.has_value()) << c.text;
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), c.expected) << c.text;
  }
  // Null gives no result, while the empty text above gives a result with no bytes.
  EXPECT_FALSE(DataWithBase64EncodedString(nullptr).has_value());
}

TEST(DataUtils, Base64RoundTripsEveryByte) {
  // 256 bytes are 85 groups of three and one byte over, so the round trip covers padding as well.
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(char(i));
  for (uint32_t line : {0u, 4u, 76u}) {
    const std::string text = Base64Encoding(all.data(), all.size(), line);
    const auto back = DataWithBase64EncodedString(text.c_str());
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(std::string(back->begin(), back->end()), all) << "line length " << line;
  }
}

TEST(DataUtils, UrlEncodeKeepsUnreservedAndEscapesTheRest) {
  EXPECT_EQ(UrlEncode("a b/\xC3\xA9"), "a+b%2F%C3%A9");
  EXPECT_EQ(UrlEncode("AZaz09-._~"), "AZaz09-._~");
  EXPECT_EQ(UrlEncode("%+&="), "%25%2B%26%3D");
  EXPECT_EQ(UrlEncode(""), "");
}

TEST(DataUtils, UrlDecode) {
  EXPECT_EQ(UrlDecode("a+b%2F%C3%A9").value_or("?"), "a b/\xC3\xA9");
  EXPECT_EQ(UrlDecode("%2b+").value_or("?"), "+ ");
  // An escape needs two hexadecimal digits. "%C3" has them, but C3 alone only begins a two-byte
  // UTF-8 character, and that is refused too.
  for (const char* bad : {"%", "%4", "%G1", "%C3", "abc%ZZ"}) {
    EXPECT_FALSE(UrlDecode(bad).has_value()) << bad;
  }
}

TEST(DataUtils, StringFromMD5) {
  EXPECT_EQ(StringFromMD5("hello").value_or("?"), "5d41402abc4b2a76b9719d911017c592");
  // Empty text gives no result here, not the digest of zero bytes.
  EXPECT_FALSE(StringFromMD5("").has_value());
}

}  // namespace
