#pragma once
// The English locale table of the game as tests read it from the source tree (their targets define
// VELMORA_TEST_SOURCE_DIR): screens drawn in tests show the real texts.

#include "TiXml.h"

#include <map>
#include <string>

inline const std::map<std::string, std::string>& EnglishTexts()
{
    static const std::map<std::string, std::string> texts = [] {
        std::map<std::string, std::string> table;
        TiXmlDocument document;
        const std::string path = std::string(VELMORA_TEST_SOURCE_DIR) + "/Resources/localization/locale_en.xml";
        if (document.LoadFile(path.c_str()) && document.RootElement())
            for (const TiXmlElement* e = document.RootElement()->FirstChildElement("text"); e != nullptr;
                 e = e->NextSiblingElement("text"))
                if (e->Attribute("name") != nullptr)
                    table[e->Attribute("name")] = e->GetText() != nullptr ? e->GetText() : "";
        return table;
    }();
    return texts;
}

// A text lookup (SetTextLookup) over the table: null for a key it lacks.
inline const char* LookupEnglish(const char* key)
{
    const auto it = EnglishTexts().find(key != nullptr ? key : "");
    return it != EnglishTexts().end() ? it->second.c_str() : nullptr;
}
