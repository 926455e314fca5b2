#pragma once
// The locale table of the game as tests read it from the source tree: screens drawn in tests show
// the real texts. It is the English table, except in the language runs (TextFit.h), which read the
// table of their language.

#include "TextFit.h"

#include <map>
#include <string>

inline const std::map<std::string, std::string>& EnglishTexts()
{
    static const std::map<std::string, std::string> texts = LocaleTable("en");
    return texts;
}

// A text lookup (SetTextLookup) over the table: null for a key it lacks.
inline const char* LookupEnglish(const char* key)
{
    const auto it = EnglishTexts().find(key != nullptr ? key : "");
    return it != EnglishTexts().end() ? it->second.c_str() : nullptr;
}
