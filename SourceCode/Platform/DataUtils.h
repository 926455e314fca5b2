#pragma once
// Byte and text conversions of the platform layer: hexadecimal text of bytes, Base64 both ways,
// form-style URL encoding and decoding, and the MD5 digest text of a UTF-8 text.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Two lower-case hexadecimal digits per byte, in byte order; empty for no bytes.
std::string HexadecimalString(const void* data, size_t length);

// Standard Base64 with "=" padding. A line length other than 0 appends "\n" after every group
// that brings the current line to that length (the last group included).
std::string Base64Encoding(const void* data, size_t length, uint32_t lineLength);

// Decodes Base64, skipping characters outside the alphabet; "=" ends the text after the group in
// progress. No result for a null text.
std::optional<std::vector<uint8_t>> DataWithBase64EncodedString(const char* text);

// Space becomes "+", A-Z a-z 0-9 - . _ ~ stay, every other UTF-8 byte becomes %XX (upper case).
std::string UrlEncode(std::string_view text);

// "+" becomes a space, then percent escapes are resolved. No result when an escape is malformed or
// the decoded bytes are not valid UTF-8.
std::optional<std::string> UrlDecode(std::string_view text);

// 32 lower-case hexadecimal digits of the MD5 of the UTF-8 bytes; no result for an empty text.
std::optional<std::string> StringFromMD5(std::string_view text);
