/*
 * Turns bytes into hexadecimal and Base64 text, decodes Base64, encodes and decodes form-style URL
 * text, and digests text through OpenSSL. The functions keep no state between calls and share just
 * the constant alphabets and two digit lookups, which return -1 for a foreign character. Refused
 * input gives nullopt, so an empty result stays distinct from a failure. The Base64 decoder is
 * lenient about foreign characters, while the URL decoder rejects the whole text at the first bad
 * escape.
 */
#include "DataUtils.h"

#include <openssl/evp.h>
#include <utf8.h>

namespace {

constexpr char kHexLower[] = "0123456789abcdef";
constexpr char kHexUpper[] = "0123456789ABCDEF";
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string HexadecimalString(const void* data, size_t length) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::string text;
  text.reserve(length * 2);
  for (size_t i = 0; i < length; ++i) {
    text.push_back(kHexLower[bytes[i] >> 4]);
    text.push_back(kHexLower[bytes[i] & 0xF]);
  }
  return text;
}

std::string Base64Encoding(const void* data, size_t length, uint32_t lineLength) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  std::string text;
  text.reserve((length + 2) / 3 * 4 + (lineLength ? length / lineLength + 2 : 0));
  size_t lineCount = 0;
  for (size_t i = 0; i < length; i += 3) {
    const size_t left = length - i;
    // Up to three bytes fill 24 bits from the top, with missing ones left zero. The single byte
    // 0x41 gives 0x410000, whose first two sextets are both 16, so the output is "QQ==".
    const uint32_t group = (uint32_t(bytes[i]) << 16) | (left > 1 ? uint32_t(bytes[i + 1]) << 8 : 0) |
                           (left > 2 ? uint32_t(bytes[i + 2]) : 0);
    text.push_back(kBase64[(group >> 18) & 63]);
    text.push_back(kBase64[(group >> 12) & 63]);
    text.push_back(left > 1 ? kBase64[(group >> 6) & 63] : '=');
    text.push_back(left > 2 ? kBase64[group & 63] : '=');
    lineCount += 4;
    // Checked after whole groups, so a length that is no multiple of 4 rounds up: 6 breaks after 8
    // characters.
    if (lineLength != 0 && lineCount >= lineLength) {
      text.push_back('\n');
      lineCount = 0;
    }
  }
  return text;
}

std::optional<std::vector<uint8_t>> DataWithBase64EncodedString(const char* text) {
  if (text == nullptr) return std::nullopt;
  std::vector<uint8_t> out;
  uint32_t group = 0;
  int count = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '=') break;
    const int value = Base64Value(static_cast<unsigned char>(*p));
    if (value < 0) continue;
    group = (group << 6) | uint32_t(value);
    if (++count == 4) {
      out.push_back(uint8_t(group >> 16));
      out.push_back(uint8_t(group >> 8));
      out.push_back(uint8_t(group));
      group = 0;
      count = 0;
    }
  }
  // A group cut short by "=" (or by the end of the text) still yields its whole bytes.
  if (count == 2) {
    // Two characters carry 12 bits: one byte and four spare bits to drop. "QQ" gives 1040, and
    // 1040 >> 4 is 65, "A". A lone character holds just 6 bits and yields nothing.
    out.push_back(uint8_t(group >> 4));
  } else if (count == 3) {
    // Three characters carry 18 bits: two bytes and two spare bits.
    out.push_back(uint8_t(group >> 10));
    out.push_back(uint8_t(group >> 2));
  }
  return out;
}

std::string UrlEncode(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (const char ch : text) {
    // Where char is signed, a byte from 0x80 up would be negative and index before the digit
    // table.
    const auto c = static_cast<unsigned char>(ch);
    if (c == ' ') {
      out.push_back('+');
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '.' || c == '_' || c == '~') {
      out.push_back(char(c));
    } else {
      out.push_back('%');
      out.push_back(kHexUpper[c >> 4]);
      out.push_back(kHexUpper[c & 0xF]);
    }
  }
  return out;
}

std::optional<std::string> UrlDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%') {
      // Both digits must exist: "%41" passes with 2 < 3, "%4" fails with 2 >= 2.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexValue(text[i + 1]);
      const int low = HexValue(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      out.push_back(char((high << 4) | low));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  // Checked on the finished text because one character may span several escapes: "%C3%A9" is
  // valid, "%C3" alone is not.
  if (!utf8::is_valid(out.begin(), out.end())) return std::nullopt;
  return out;
}

std::optional<std::string> StringFromMD5(std::string_view text) {
  if (text.empty()) return std::nullopt;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_md5(), nullptr) != 1) return std::nullopt;
  return HexadecimalString(digest, size);
}
