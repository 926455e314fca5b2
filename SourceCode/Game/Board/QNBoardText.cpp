/*
 * Looks up a text, plain or by count, and fills in its values.
 */
#include "QNBoardText.h"

#include "QNFormat.h"
#include "QNLog.h"

namespace
{
std::string Filled(const char* key, const char* format, std::initializer_list<_QNFormatValue> values)
{
    if (std::optional<std::string> filled = _QNCheckedFormat::Fill(format, values))
        return *filled;
    _QNLog::Instance().WriteFormat(_QNLog::Warning, "The text \"%s\" does not fit its values", key);
    // The raw template still gives the player something to read, while the key in the log tells
    // which text is at fault.
    return format;
}
} // namespace

std::string BoardText(const char* key, std::initializer_list<_QNFormatValue> values)
{
    return Filled(key, LookupText(key), values);
}

std::string BoardCountText(const char* key, int64_t count, std::initializer_list<_QNFormatValue> values)
{
    return Filled(key, LookupCountText(key, count), values);
}
