#pragma once

#include "QNCheckedFormat.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>

class TiXmlElement;

// The texts of the current language from the "game_localization" pack, with the English table as
// the fallback for every language but English and Russian, and the key itself last. A text put
// before a count of a noun may have forms beside its key: "key#one", "key#two", "key#few",
// "key#many" and "key#zero", chosen by the plural rules of the table's language; the key's own
// text is the "other" form.
class _QNLocalization
{
public:
    // Id 0 "en", 1 "ru", 2 "de", 3 "tr", 4 "pt"; -1: the device's language; anything else "en".
    explicit _QNLocalization(int languageId);
    ~_QNLocalization();
    _QNLocalization(const _QNLocalization&) = delete;
    _QNLocalization& operator=(const _QNLocalization&) = delete;

    // Loads the tables, or reloads them when the pack was downloaded again.
    void Load();
    // The text of the key; valid while the tables stay loaded.
    const char* GetText(const char* key) const;
    // A text with printf-style placeholders, filled by the checked formatter. A text whose
    // placeholders do not match the values is shown unfilled (and logged), never passed to printf.
    std::string Format(const char* key, std::initializer_list<_QNFormatValue> values) const;
    // The form of the key's text for the count, from the table that holds the key, by that
    // table's language; the key's own text when the table has no entry for the count's form.
    const char* GetCountText(const char* key, int64_t count) const;
    // The plural form of "category" ("one", "few"...) the count takes in the language of the code.
    static std::string GetPluralCategory(const std::string& code, int64_t count);

    const std::string& GetCode() const { return _code; }
    bool IsLoaded() const { return _loaded; }

    static int GetLanguageId(const char* code);
    static const char* GetLanguageCode(int id);
    // The first preferred language of the user ("pt-BR", or "pt" with codeOnly); empty when none.
    static std::string GetDeviceLanguage(bool codeOnly);
    // The table of the code ("locale_en.xml" for an unknown code) from location 1 or 3.
    static TiXmlElement* LoadTable(const std::string& code, int location);

private:
    static const char* Find(const TiXmlElement* table, const char* key);
    // The key's text in `table`, whose language is `code`, in the form of the count; null when
    // the table lacks the key.
    static const char* FindForm(const TiXmlElement* table, const std::string& code, const char* key, int64_t count);

    std::unique_ptr<TiXmlElement> _current;
    std::unique_ptr<TiXmlElement> _fallback;
    std::string _code;
    bool _loaded = false;
};

extern _QNLocalization* g_QNLocalization;
