#pragma once

#include "QNCheckedFormat.h"

#include <initializer_list>
#include <memory>
#include <string>

class TiXmlElement;

// The texts of the current language from the "game_localization" pack, with the English table as
// the fallback for every language but English and Russian, and the key itself last.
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

    std::unique_ptr<TiXmlElement> _current;
    std::unique_ptr<TiXmlElement> _fallback;
    std::string _code;
    bool _loaded = false;
};

extern _QNLocalization* g_QNLocalization;
