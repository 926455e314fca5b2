#include "QNScreensCommon.h"

#include "QNFormat.h"
#include "QNLog.h"
#include "QNNetworkClient.h"
#include "QNSoundManager.h"

namespace screens {

const char* Text(const char* key)
{
    const char* text = LookupText(key);
    return text && *text ? text : key;
}

std::string Format(const char* key, std::initializer_list<_QNFormatValue> values)
{
    const char* text = Text(key);
    if (std::optional<std::string> filled = _QNCheckedFormat::Fill(text, values))
        return *filled;
    _QNLog::Instance().WriteFormat(_QNLog::Warning, "The text of %s does not match its values", key);
    return text;
}

bool IsSignedIn()
{
    return g_QNNetworkClient && g_QNNetworkClient->_session;
}

void PlaySound(const char* name)
{
    if (g_QNSoundManager)
        g_QNSoundManager->PlaySound(name, 1.0f, 1.0f);
}

}  // namespace screens
