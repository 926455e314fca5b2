/*
 * Declares the tree node for an XML comment, which does its work through the TiXmlNode virtuals
 * and is recognised by ToComment returning the node itself.
 */
#pragma once

#include "TiXmlNode.h"

// "<!-- ... -->", its text kept verbatim.
class TiXmlComment : public TiXmlNode
{
public:
    TiXmlComment() : TiXmlNode(TINYXML_COMMENT) {}

    const char* Parse(const char* p, TiXmlParsingData* data, TiXmlEncoding encoding) override;
    void Write(std::string& out, int depth) const override;
    TiXmlNode* Clone() const override;
    const TiXmlComment* ToComment() const override { return this; }
    TiXmlComment* ToComment() override { return this; }
};
