#pragma once

#include "TiXmlNode.h"

#include <cstddef>

// The root of a parsed tree; its value is the file name it was loaded from. It keeps the first
// error of the latest parse.
class TiXmlDocument : public TiXmlNode
{
public:
    TiXmlDocument() : TiXmlNode(TINYXML_DOCUMENT) {}
    explicit TiXmlDocument(const std::string& name) : TiXmlNode(TINYXML_DOCUMENT) { _value = name; }

    // Reads and parses a whole file. False when it cannot be opened (error 2) or the parse fails.
    bool LoadFile(const char* path, TiXmlEncoding encoding = TIXML_ENCODING_UNKNOWN);
    // Parses `length` bytes of `buffer`, an array of at least length + 1 bytes made with new[],
    // which the document takes over and deletes before returning. A null buffer or a length of
    // 0 returns false at once, records no error and deletes nothing.
    bool LoadFromData(char* buffer, size_t length, TiXmlEncoding encoding = TIXML_ENCODING_UNKNOWN);

    const char* Parse(const char* p, TiXmlParsingData* data, TiXmlEncoding encoding) override;
    void Write(std::string& out, int depth) const override;
    TiXmlNode* Clone() const override;
    const TiXmlDocument* ToDocument() const override { return this; }
    TiXmlDocument* ToDocument() override { return this; }

    // The first top-level element.
    const TiXmlElement* RootElement() const { return FirstChildElement(); }
    TiXmlElement* RootElement() { return FirstChildElement(); }

    bool Error() const { return _error; }
    int ErrorId() const { return _errorId; }
    const char* ErrorDesc() const { return _errorDesc.c_str(); }
    int ErrorRow() const { return _errorLocation.row; }
    int ErrorCol() const { return _errorLocation.col; }
    bool HasByteOrderMark() const { return _useMicrosoftBOM; }
    int TabSize() const { return _tabSize; }
    void SetTabSize(int tabSize) { _tabSize = tabSize; }

    // Records an error unless one is already recorded; the location comes from stamping the
    // cursor at `where` when both are known.
    void SetError(int code, const char* where, TiXmlParsingData* data, TiXmlEncoding encoding);
    void ClearError();

private:
    // Parses a zero-terminated buffer after turning CR and CR LF into LF in place.
    bool ParseBuffer(char* buffer, size_t length, TiXmlEncoding encoding);

    bool _error = false;
    int _errorId = TIXML_NO_ERROR;
    std::string _errorDesc;
    TiXmlCursor _errorLocation;
    int _tabSize = 4;
    bool _useMicrosoftBOM = false;
};
