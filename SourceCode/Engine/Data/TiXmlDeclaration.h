/*
 * Holds the XML declaration as three strings of its own beside the node's value, and is told apart
 * from other nodes by ToDeclaration returning the node itself.
 */
#pragma once

#include "TiXmlNode.h"

// "<?xml version=... encoding=... standalone=...?>".
class TiXmlDeclaration : public TiXmlNode
{
public:
    TiXmlDeclaration() : TiXmlNode(TINYXML_DECLARATION) {}
    TiXmlDeclaration(const std::string& version, const std::string& encoding, const std::string& standalone);

    const char* Parse(const char* p, TiXmlParsingData* data, TiXmlEncoding encoding) override;
    void Write(std::string& out, int depth) const override;
    TiXmlNode* Clone() const override;
    const TiXmlDeclaration* ToDeclaration() const override { return this; }
    TiXmlDeclaration* ToDeclaration() override { return this; }

    // The pointers lead into this node's own strings, so they hold only until it is parsed again
    // or deleted.
    const char* Version() const { return _version.c_str(); }
    const char* Encoding() const { return _encoding.c_str(); }
    const char* Standalone() const { return _standalone.c_str(); }

private:
    std::string _version;
    std::string _encoding;
    std::string _standalone;
};
