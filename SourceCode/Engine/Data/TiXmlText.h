#pragma once

#include "TiXmlNode.h"

// Element text (whitespace-condensed when read) or a CDATA section (kept verbatim).
class TiXmlText : public TiXmlNode
{
public:
    explicit TiXmlText(const std::string& text);

    const char* Parse(const char* p, TiXmlParsingData* data, TiXmlEncoding encoding) override;
    void Write(std::string& out, int depth) const override;
    TiXmlNode* Clone() const override;
    const TiXmlText* ToText() const override { return this; }
    TiXmlText* ToText() override { return this; }

    bool CDATA() const { return _cdata; }
    void SetCDATA(bool cdata) { _cdata = cdata; }
    // True when the text is only whitespace.
    bool Blank() const;

private:
    bool _cdata = false;
};
