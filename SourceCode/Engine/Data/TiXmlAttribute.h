#pragma once

#include "TiXmlBase.h"

#include <string>

// One name="value" pair of an element, linked into its element's attribute set.
class TiXmlAttribute : public TiXmlBase
{
    friend class TiXmlAttributeSet;

public:
    TiXmlAttribute() = default;
    TiXmlAttribute(const char* name, const char* value) : _name(name), _value(value) {}

    void Print(FILE* stream, int depth) const override;
    // Appends the printed form to `out`.
    void Print(std::string& out) const;
    const char* Parse(const char* p, TiXmlParsingData* data, TiXmlEncoding encoding) override;

    const char* Name() const { return _name.c_str(); }
    const char* Value() const { return _value.c_str(); }
    const std::string& NameStr() const { return _name; }
    const std::string& ValueStr() const { return _value; }
    void SetName(const std::string& name) { _name = name; }
    void SetValue(const std::string& value) { _value = value; }

    // The next and previous attribute of the set, or null at its ends.
    const TiXmlAttribute* Next() const { return _next; }
    const TiXmlAttribute* Previous() const { return _prev; }

    void SetDocument(TiXmlDocument* document) { _document = document; }

private:
    std::string _name;
    std::string _value;
    TiXmlDocument* _document = nullptr;
    TiXmlAttribute* _prev = nullptr;
    TiXmlAttribute* _next = nullptr;
};
