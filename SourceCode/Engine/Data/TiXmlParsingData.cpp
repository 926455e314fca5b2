/*
 * Turns pointers into the text into rows and columns by walking only the bytes between the last
 * stamped position and the new one, so positions have to be stamped in forward order.
 */
#include "TiXmlParsingData.h"

TiXmlParsingData::TiXmlParsingData(const char* start, int tabSize, int row, int col)
    : _stamp(start), _tabSize(tabSize)
{
    _cursor.row = row;
    _cursor.col = col;
}

void TiXmlParsingData::Stamp(const char* now, TiXmlEncoding encoding)
{
    // A null position or one at or before the last stamp leaves the cursor as it is. A tab size
    // below 1 switches tracking off, which also keeps the tab division from dividing by zero.
    if (now == nullptr || _tabSize < 1 || now <= _stamp)
        return;
    int row = _cursor.row;
    int col = _cursor.col;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(_stamp);
    const unsigned char* const stop = reinterpret_cast<const unsigned char*>(now);
    while (p < stop) {
        // Most bytes are printable ASCII: one column each.
        const unsigned char* run = p;
        while (p < stop && *p >= 0x20 && *p < 0x80)
            ++p;
        col += static_cast<int>(p - run);
        if (p >= stop)
            break;
        const unsigned char c = *p;
        if (c == 0)
            break;
        if (c == '\n' || c == '\r') {
            ++row;
            col = 0;
            ++p;
            // A CR LF or LF CR pair is one break.
            if (p < stop && (*p == '\n' || *p == '\r') && *p != c)
                ++p;
        } else if (c == '\t') {
            // Goes to the next tab stop: with a tab size of 4, column 5 becomes 8 and column 8
            // becomes 12.
            col = (col / _tabSize + 1) * _tabSize;
            ++p;
        } else if (encoding == TIXML_ENCODING_UTF8 && c >= 0x80) {
            int length = TiXmlBase::Utf8Length(c);
            // The byte-order mark and the two non-characters take no column.
            const bool invisible = c == 0xEF && p + 2 < stop
                && ((p[1] == 0xBB && p[2] == 0xBF) || (p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)));
            if (!invisible)
                ++col;
            // Stops at the terminator or at the target, so a sequence cut short is not run past.
            while (length-- > 0 && p < stop && *p != 0)
                ++p;
        } else {
            ++col;
            ++p;
        }
    }
    _cursor.row = row;
    _cursor.col = col;
    _stamp = now;
}
