#pragma once
// Whether the texts a player reads fit their boxes, and the runs that check it in every language.
//
// A picture test's frame is compared with its reference only in English. The game's picture tests
// run again with VELMORA_TEST_LANGUAGE set to "ru", "de", "tr" or "pt": the tests' text lookups
// then answer from that language's table (with the English table beneath, as the game has it), no
// frame is compared, and each picture instead checks that every text of the GUI fits its box.
// With VELMORA_TEXT_FIT_REPORT set, every picture appends a line to that file:
// "<folder>/<name>\tfits" or "<folder>/<name>\tdoes not fit\t<the texts>".

#include "QNGUIComponent.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// The language of the run: "en" unless VELMORA_TEST_LANGUAGE names another.
std::string TestLanguage();
bool InLanguageRun();
// The game's locale table of the language from the source tree, key to text, as the game reads
// it; "en" stands for the run's language. German, Turkish and Portuguese
// have the English texts beneath theirs, as the game falls back; Russian has none.
std::map<std::string, std::string> LocaleTable(const std::string& code);

// The visible texts of the trees that do not fit their boxes, each with its box and size.
std::vector<std::string> TextsThatDoNotFit(const std::vector<_QNGUIComponent*>& roots);
::testing::AssertionResult AllTextsFit(const std::vector<_QNGUIComponent*>& roots);
// The same for the layers of the running GUI root, when there is one.
::testing::AssertionResult GuiTextsFit();

// Notes a picture's result in the report of the run (when one is asked for).
void ReportTextFit(const std::string& picture, const ::testing::AssertionResult& fits);
