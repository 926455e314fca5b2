#pragma once

#include <string>
#include <string_view>

// The markup of chat lines, each matched against the whole text as an ECMAScript regular
// expression would match it: the trailing "(.*)" takes any rest without a line terminator (LF,
// CR, U+2028, U+2029), so a line holding one keeps its markup as text. Matched by hand in one
// pass: received lines have any length and come from anybody.

// "[#d](.*)" with one digit, else "[#xxxxxx](.*)" with six hexadecimal digits: the code and the rest.
bool MatchColourMarkup(std::string_view text, std::string_view& code, std::string_view& rest);
// "[$dddd](.*)": the four digits read as a number, and the rest.
bool MatchEmoteMarkup(std::string_view text, int& emote, std::string_view& rest);
// ".chatcolor xxxxxx" with six hexadecimal digits, else ".chatcolor d" with one digit: the code.
bool MatchColourCommand(std::string_view text, std::string_view& code);
// The text with every smiley code (":)", ":-)", ";)", "8-O" and the rest of the chat's table)
// replaced by its emoji, scanning on behind each replacement.
std::string ReplaceSmileys(std::string_view text);
