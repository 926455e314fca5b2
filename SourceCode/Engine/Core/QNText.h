#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Text helpers. Texts are UTF-8. Functions that make a new text return it as a heap array the
// caller owns (null where stated). Malformed UTF-8 never makes them read past the text: each
// byte that does not start a complete, valid sequence counts as one character of its own.
using QNOwnedText = std::unique_ptr<char[]>;

QNOwnedText CopyText(const char* text, size_t length);

// Code points; -1 for null, 0 for "".
int Utf8Length(const char* text);
// count code points from code point start; null for a null text, count <= 0, or a range past the end.
QNOwnedText Utf8Substring(const char* text, int start, int count);
// length bytes from byte start; null for a null or empty text, length <= 0, or a range past the end.
QNOwnedText Substring(const char* text, int start, int length);
// Code-point index of the first occurrence of part, or -1 (also for null); "" is found at 0.
int Utf8Find(const char* text, const char* part);
bool Utf8Contains(const char* text, const char* part);

// The pieces between occurrences of the separator, empty pieces left out. A null text gives no
// piece; a null or empty separator the whole text as the one piece.
std::vector<std::string> SplitString(const char* text, const char* separator);
// The elements in order; the separator goes before an element only when the text so far is not empty.
QNOwnedText JoinStrings(const std::vector<std::string>& list, const char* separator);
// "a/b"; null when either is null.
QNOwnedText JoinPath(const char* a, const char* b);
// The text after the last "/" (all of it when there is none); null for null or a trailing "/".
QNOwnedText GetFileName(const char* path);
// The text before the first "~" or "."; null when neither occurs or the name starts with one.
QNOwnedText GetBaseName(const char* name);
// 32 lower-case hexadecimal digits of the MD5 digest of the text's bytes; null for null.
QNOwnedText MD5Hex(const char* text);
// The text cut to at most maxBytes bytes without splitting a character.
std::string CutUtf8(std::string text, size_t maxBytes);
// Length of the longest common run of UTF-16 code units of the two texts.
int CommonSubstringLength(const char* a, const char* b);
// 2 to 16 characters, all Latin-side or all Cyrillic-side (digits, blanks and _ . ` ' - go with
// either), starting with a digit or a letter; false for null or malformed UTF-8.
bool IsValidNickname(const char* text);

// Decodes the code point at text (at most end - text bytes). Returns its byte length (at least 1
// when text < end); a byte that starts no valid sequence yields 0xDC00 + byte, which no valid
// sequence decodes to, with length 1.
int DecodeUtf8(const char* text, const char* end, uint32_t& codePoint);
