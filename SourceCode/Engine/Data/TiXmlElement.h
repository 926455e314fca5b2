#pragma once

#include "TiXmlAttributeSet.h"
#include "TiXmlNode.h"

// An element: its tag is the node's value; it owns its attributes.
class TiXmlElement : public TiXmlNode
{
public:
    explicit TiXmlElement(const std::string& tag);
    ~TiXmlElement() override;

    const char* Parse(const char* p, TiXmlParsingData* data, TiXmlEncoding encoding) override;
    void Write(std::string& out, int depth) const override;
    TiXmlNode* Clone() const override;
    const TiXmlElement* ToElement() const override { return this; }
    TiXmlElement* ToElement() override { return this; }

    // The value of the attribute with exactly this name, or null.
    const char* Attribute(const char* name) const;
    // TIXML_SUCCESS, TIXML_NO_ATTRIBUTE or TIXML_WRONG_TYPE. Numbers read like "%d" and "%lf":
    // leading whitespace skipped, trailing characters ignored; the output is untouched on failure.
    int QueryIntAttribute(const char* name, int* value) const;
    int QueryDoubleAttribute(const char* name, double* value) const;
    // A case-insensitive prefix test: "true", "yes", "1" give true; "false", "no", "0" false.
    int QueryBoolAttribute(const char* name, bool* value) const;
    // Replaces the value of an existing attribute, or appends a new one.
    void SetAttribute(const std::string& name, const std::string& value);

    const TiXmlAttribute* FirstAttribute() const { return _attributes.First(); }
    // The text of the first child when that child is a text node, else null.
    const char* GetText() const;

private:
    // Reads the content up to its end tag.
    const char* ReadContent(const char* p, TiXmlParsingData* data, TiXmlEncoding encoding);
    void ClearAttributes();

    TiXmlAttributeSet _attributes;
};
