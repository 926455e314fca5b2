#pragma once

#include "TiXmlNode.h"

// Markup the reader does not interpret ("<!DOCTYPE ...>", processing instructions): everything
// between "<" and the next ">".
class TiXmlUnknown : public TiXmlNode
{
public:
    TiXmlUnknown() : TiXmlNode(TINYXML_UNKNOWN) {}

    const char* Parse(const char* p, TiXmlParsingData* data, TiXmlEncoding encoding) override;
    void Write(std::string& out, int depth) const override;
    TiXmlNode* Clone() const override;
    const TiXmlUnknown* ToUnknown() const override { return this; }
    TiXmlUnknown* ToUnknown() override { return this; }
};
