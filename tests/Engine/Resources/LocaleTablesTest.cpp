// The game's locale tables as players of the five languages read them: the same keys and
// conversions everywhere, counted texts with the forms their language needs, and no text left an
// English copy unless its language takes it over unchanged (the keys listed in
// tests/Engine/Resources/same_as_english/<code>.txt; the localization folder ships whole).

#include "QNFileManager.h"
#include "QNLocalization.h"
#include "TiXml.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

using Table = std::map<std::string, std::string>;

const char* const kLanguages[] = {"en", "ru", "de", "tr", "pt"};

std::string Folder()
{
    return std::string(VELMORA_TEST_SOURCE_DIR) + "/Resources/localization/";
}

// Key to text; a key written twice is a failure (look-ups take the first entry, so a second one
// would be dead text).
Table ReadTable(const std::string& code)
{
    Table table;
    const std::string path = Folder() + "locale_" + code + ".xml";
    std::unique_ptr<TiXmlElement> root(_QNFileManager::LoadXmlFile(path.c_str()));
    EXPECT_NE(root, nullptr) << path;
    for (const TiXmlElement* e = root ? root->FirstChildElement() : nullptr; e; e = e->NextSiblingElement())
        if (const char* name = e->Attribute("name"))
        {
            EXPECT_FALSE(table.count(name)) << code << ": key " << name << " twice";
            table.emplace(name, e->GetText() ? e->GetText() : "");
        }
    return table;
}

const std::map<std::string, Table>& Tables()
{
    static const std::map<std::string, Table> tables = [] {
        std::map<std::string, Table> all;
        for (const char* code : kLanguages)
            all[code] = ReadTable(code);
        return all;
    }();
    return tables;
}

// The conversion letters of a text, in order ("%%" counts as one).
std::string Conversions(const std::string& text)
{
    std::string kinds;
    for (size_t i = 0; i + 1 < text.size(); ++i)
        if (text[i] == '%')
        {
            kinds += text[i + 1];
            ++i;
        }
    return kinds;
}

bool IsForm(const std::string& key)
{
    return key.find('#') != std::string::npos;
}

std::string BaseOf(const std::string& key)
{
    return key.substr(0, key.find('#'));
}

// The forms a language's grammar gives a counted text besides the key's own: English, German and
// Portuguese a singular; Russian the forms of 1 and of 2 to 4 (the key's own text is that of
// 5 to 20); Turkish keeps the noun singular after any number, so its key's text serves all.
const std::map<std::string, std::set<std::string>>& NeededForms()
{
    static const std::map<std::string, std::set<std::string>> needed = {
        {"en", {"one"}}, {"ru", {"one", "few"}}, {"de", {"one"}}, {"tr", {}}, {"pt", {"one"}}};
    return needed;
}

TEST(LocaleTables, EveryLanguageHasTheKeysAndConversionsOfEnglish)
{
    auto shape = [](const Table& table) {
        std::map<std::string, std::string> keys;
        for (const auto& [key, text] : table)
            if (!IsForm(key))
                keys[key] = Conversions(text);
        return keys;
    };
    const auto english = shape(Tables().at("en"));
    EXPECT_TRUE(english.count("NardeName"));
    for (const char* code : kLanguages)
        EXPECT_EQ(shape(Tables().at(code)), english) << code;
}

TEST(LocaleTables, CountedTextsHaveTheFormsOfTheirLanguage)
{
    std::set<std::string> counted;
    for (const auto& [code, table] : Tables())
        for (const auto& [key, text] : table)
            if (IsForm(key))
                counted.insert(BaseOf(key));
    EXPECT_TRUE(counted.count("hours") && counted.count("RoundWillLose"));
    for (const auto& [code, table] : Tables())
    {
        SCOPED_TRACE(code);
        // The forms whole numbers take in the language.
        std::set<std::string> categories;
        for (int64_t n : {0, 1, 2, 3, 4, 5, 11, 12, 21, 22, 25, 101, 111, 1000, 1000000})
            categories.insert(_QNLocalization::GetPluralCategory(code, n));
        for (const auto& [key, text] : table)
        {
            if (!IsForm(key))
                continue;
            const std::string base = BaseOf(key);
            const std::string form = key.substr(base.size() + 1);
            EXPECT_TRUE(categories.count(form) && form != "other") << key << ": not a form of the language";
            ASSERT_TRUE(table.count(base)) << key << " without its key";
            EXPECT_EQ(Conversions(text), Conversions(table.at(base))) << key;
        }
        for (const std::string& base : counted)
        {
            // A text without a number of its own is a unit the code puts after one ("2 hours");
            // Russian writes its units abbreviated ("ч."), which no number changes.
            const bool unit = table.count(base) && Conversions(table.at(base)).find_first_of("di") == std::string::npos;
            if (unit && code == "ru")
                continue;
            for (const std::string& form : NeededForms().at(code))
                EXPECT_TRUE(table.count(base + "#" + form)) << base << " lacks its \"" << form << "\" form";
        }
    }
}

// The keys of an allow-list file: one a line, "#" starts a comment.
std::set<std::string> AllowedKeys(const std::string& code)
{
    std::set<std::string> keys;
    const std::string path = std::string(VELMORA_TEST_SOURCE_DIR) + "/tests/Engine/Resources/same_as_english/" + code + ".txt";
    std::ifstream file(path);
    EXPECT_TRUE(file.is_open()) << path;
    for (std::string line; std::getline(file, line);)
    {
        line = line.substr(0, line.find('#'));
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos)
            continue;
        keys.insert(line.substr(first, line.find_last_not_of(" \t\r") - first + 1));
    }
    return keys;
}

TEST(LocaleTables, TextsAreTranslatedOrAllowedToStayEnglish)
{
    const Table& english = Tables().at("en");
    for (const char* code : {"ru", "de", "tr", "pt"})
    {
        SCOPED_TRACE(code);
        const std::set<std::string> allowed = AllowedKeys(code);
        for (const std::string& key : allowed)
            EXPECT_TRUE(english.count(key)) << "same_as_english/" << code << ".txt names the unknown key " << key;
        std::vector<std::string> copies;
        for (const auto& [key, text] : Tables().at(code))
        {
            const auto it = english.find(key);
            if (it != english.end() && it->second == text && !allowed.count(key) && !allowed.count(BaseOf(key)))
                copies.push_back(key);
        }
        std::string list;
        for (const std::string& key : copies)
            list += "\n  " + key + ": \"" + english.at(key) + "\"";
        EXPECT_TRUE(copies.empty()) << copies.size() << " texts are the English ones:" << list;
    }
}

} // namespace
