#include "QNScreensCommon.h"

#include "QNLocalization.h"
#include "QNNetworkClient.h"
#include "QNSoundManager.h"

namespace screens {

const char* Text(const char* key)
{
    const char* text = g_QNLocalization ? g_QNLocalization->GetText(key) : nullptr;
    return text && *text ? text : key;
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
