/*
 * Turns text keys into display texts from XML tables and picks plural forms with ICU's rules. The
 * constructor settles the language code and installs two lookup hooks, which reach the tables
 * through the global instance. Texts appear once Load has found the localization pack; until then
 * the getters hand back the key. Lookups try the current table, then the English one, then the
 * key, and the returned pointers refer into the tables, so a reload ends their life.
 */
#include "QNLocalization.h"

#include "QNFileManager.h"
#include "QNFormat.h"
#include "QNLog.h"
#include "QNPackList.h"
#include "QNResourceManager.h"
#include "QNResourcePack.h"
#include "TiXml.h"

#include <unicode/locid.h>
#include <unicode/plurrule.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

_QNLocalization* g_QNLocalization = nullptr;

namespace
{
const char* const kCodes[] = {"en", "ru", "de", "tr", "pt"};

// Reads the global at call time, so the hook follows a replaced instance and yields null while
// there is none.
const char* LookupCurrent(const char* key)
{
    return g_QNLocalization ? g_QNLocalization->GetText(key) : nullptr;
}

const char* LookupCurrentCount(const char* key, int64_t count)
{
    return g_QNLocalization ? g_QNLocalization->GetCountText(key, count) : nullptr;
}

// The rules of each language asked for, made once; null where ICU has none.
const icu::PluralRules* RulesOf(const std::string& code)
{
    static std::map<std::string, std::unique_ptr<icu::PluralRules>> rules;
    auto found = rules.find(code);
    if (found == rules.end())
    {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::PluralRules> made(icu::PluralRules::forLocale(icu::Locale(code.c_str()), status));
        if (U_FAILURE(status))
        {
            _QNLog::Instance().WriteFormat(_QNLog::Error, "No plural rules for the language \"%s\": %s", code.c_str(),
                                           u_errorName(status));
            // The null is cached like a real result, so a language without rules is tried and
            // logged once, and GetPluralCategory uses its simple one/other rule.
            made.reset();
        }
        found = rules.emplace(code, std::move(made)).first;
    }
    return found->second.get();
}
} // namespace

_QNLocalization::_QNLocalization(int languageId)
{
    // Id 0 and unknown ids leave the code empty and end as "en", as does -1 when the environment
    // names no language. A device code outside the table, such as "fr", is kept as it is.
    if (languageId >= 1 && languageId <= 4)
        _code = kCodes[languageId];
    else if (languageId == -1)
        _code = GetDeviceLanguage(true);
    if (_code.empty())
        _code = "en";
    SetTextLookup(&LookupCurrent);
    SetCountTextLookup(&LookupCurrentCount);
}

_QNLocalization::~_QNLocalization()
{
    // An instance that is no longer the global one must leave the hooks alone, since its successor
    // still uses them.
    if (g_QNLocalization == this)
    {
        SetTextLookup(nullptr);
        SetCountTextLookup(nullptr);
    }
}

int _QNLocalization::GetLanguageId(const char* code)
{
    for (int id = 1; id <= 4; ++id)
        if (code && std::strcmp(code, kCodes[id]) == 0)
            return id;
    return 0;
}

const char* _QNLocalization::GetLanguageCode(int id) { return id >= 1 && id <= 4 ? kCodes[id] : "en"; }

std::string _QNLocalization::GetDeviceLanguage(bool codeOnly)
{
    // LANGUAGE lists preferences ("de:en"); otherwise the locale of messages decides.
    std::string value;
    // Takes the first entry, so "de:en" gives "de". An empty first entry leaves the value empty
    // and the locale variables are asked next.
    if (const char* list = std::getenv("LANGUAGE"); list && *list)
        value = std::string(list).substr(0, std::string(list).find(':'));
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        if (!value.empty())
            break;
        if (const char* v = std::getenv(name); v && *v)
            value = v;
    }
    // Drops encoding and modifier: "pt_BR.UTF-8" becomes "pt_BR", then "pt" with codeOnly or
    // "pt-BR" without.
    value = value.substr(0, value.find_first_of(".@"));
    if (value.empty() || value == "C" || value == "POSIX")
        return {};
    const size_t underscore = value.find('_');
    if (codeOnly)
        return value.substr(0, underscore);
    if (underscore != std::string::npos)
        value[underscore] = '-';
    return value;
}

TiXmlElement* _QNLocalization::LoadTable(const std::string& code, int location)
{
    // The code goes into a file name only after it matched a known one, so text from the
    // environment cannot form a path.
    std::string name = "locale_en.xml";
    for (const char* known : kCodes)
        if (code == known)
            name = "locale_" + code + ".xml";
    return g_QNFileManager ? g_QNFileManager->LoadXml(name.c_str(), location) : nullptr;
}

void _QNLocalization::Load()
{
    _QNResourcePack* pack = g_QNResourceManager && g_QNResourceManager->GetPackList()
                                ? g_QNResourceManager->GetPackList()->GetPack("game_localization")
                                : nullptr;
    if (!pack)
        return;
    // LoadPackLists in the resource manager sets this flag for updated packs. It is cleared here
    // so that one update causes one reload.
    if (pack->HasFlag(_QNResourcePack::kReloadWanted))
    {
        pack->SetFlag(_QNResourcePack::kReloadWanted, false);
        _loaded = false;
    }
    else if (_loaded)
        return;
    // Set before the tables are read, so a table that fails to load is not tried again until a
    // reload is wanted. A missing pack returns earlier and leaves the next call free to try.
    _loaded = true;
    _current.reset();
    _fallback.reset();
    const int location = pack->HasFlag(_QNResourcePack::kNotValid) ? 1 : pack->GetLocation();
    _current.reset(LoadTable(_code, location));
    if (_code != "en" && _code != "ru")
        _fallback.reset(LoadTable("en", location));
}

const char* _QNLocalization::Find(const TiXmlElement* table, const char* key)
{
    for (const TiXmlElement* entry = table ? table->FirstChildElement() : nullptr; entry;
         entry = entry->NextSiblingElement())
    {
        const char* name = entry->Attribute("name");
        if (name && std::strcmp(name, key) == 0)
        {
            // An entry without text counts as found and gives "", which keeps GetText from going
            // on to the fallback table.
            const char* text = entry->GetText();
            return text ? text : "";
        }
    }
    return nullptr;
}

const char* _QNLocalization::GetText(const char* key) const
{
    if (!key)
        return "";
    if (const char* text = Find(_current.get(), key))
        return text;
    if (const char* text = Find(_fallback.get(), key))
        return text;
    return key;
}

std::string _QNLocalization::GetPluralCategory(const std::string& code, int64_t count)
{
    const icu::PluralRules* rules = RulesOf(code);
    if (!rules)
        return count == 1 ? "one" : "other";
    std::string category;
    // Counts are whole numbers; a double holds them exactly far beyond any count shown.
    rules->select(static_cast<double>(count)).toUTF8String(category);
    return category;
}

// The plain key must exist in the table; a table holding just "key#few" counts as lacking the key.
// For Russian, count 3 gives "few" and looks for "key#few", while 21 gives "one" and looks for
// "key#one". A missing form falls back to the plain text.
const char* _QNLocalization::FindForm(const TiXmlElement* table, const std::string& code, const char* key,
                                      int64_t count)
{
    const char* text = Find(table, key);
    if (!text)
        return nullptr;
    const std::string category = GetPluralCategory(code, count);
    if (category == "other")
        return text;
    const std::string form = std::string(key) + "#" + category;
    const char* formText = Find(table, form.c_str());
    return formText ? formText : text;
}

const char* _QNLocalization::GetCountText(const char* key, int64_t count) const
{
    if (!key)
        return "";
    // The form comes from the table that holds the key, so a German text never takes an English
    // form, and an English fallback text follows the English rules.
    const bool known = GetLanguageId(_code.c_str()) != 0 || _code == "en";
    // An unknown code such as "fr" had the English table loaded as its current one, so English
    // rules must choose the form.
    if (const char* text = FindForm(_current.get(), known ? _code : "en", key, count))
        return text;
    if (const char* text = FindForm(_fallback.get(), "en", key, count))
        return text;
    return key;
}

std::string _QNLocalization::Format(const char* key, std::initializer_list<_QNFormatValue> values) const
{
    const char* text = GetText(key);
    // Fill gives no value on a mismatch; the raw template is then returned, placeholders included.
    if (std::optional<std::string> filled = _QNCheckedFormat::Fill(text, values))
        return *filled;
    _QNLog::Instance().WriteFormat(_QNLog::Error, "The text of \"%s\" does not match its values", key ? key : "");
    return text;
}
