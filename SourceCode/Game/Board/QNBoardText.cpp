#include "QNBoardText.h"

#include "QNFormat.h"
#include "QNLog.h"

std::string BoardText(const char* key, std::initializer_list<_QNFormatValue> values)
{
    const char* format = LookupText(key);
    if (std::optional<std::string> filled = _QNCheckedFormat::Fill(format, values))
        return *filled;
    _QNLog::Instance().WriteFormat(_QNLog::Warning, "The text \"%s\" does not fit its values", key);
    return format;
}
