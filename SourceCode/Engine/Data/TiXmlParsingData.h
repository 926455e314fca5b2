#pragma once

#include "TiXmlBase.h"

// The parsing cursor: tracks the row and column of positions as the parse moves forward, and how
// deep the element being read is nested.
class TiXmlParsingData
{
public:
    // Deeper nesting fails the parse instead of exhausting the stack.
    static constexpr int kMaxDepth = 256;

    TiXmlParsingData(const char* start, int tabSize, int row, int col);

    // Moves the cursor to `now`, counting line breaks, tabs and (in UTF-8 mode) characters.
    void Stamp(const char* now, TiXmlEncoding encoding);
    const TiXmlCursor& Cursor() const { return _cursor; }

    // Depth of the element whose content is being read.
    int _depth = 0;
    // The document being parsed, where errors are recorded (null for a parse without one).
    TiXmlDocument* _document = nullptr;

private:
    TiXmlCursor _cursor;
    const char* _stamp;
    int _tabSize;
};
