#include "QNEngineGameServices.h"

#include "QNCore.h"
#include "QNNetworkClient.h"
#include "QNServerManager.h"
#include "QNSoundManager.h"
#include "QNUserTracker.h"

std::string _QNEngineGameServices::GetAppVersion()
{
    return g_QNCore != nullptr ? g_QNCore->GetVersion() : std::string();
}

void _QNEngineGameServices::CountGame(int counter)
{
    if (g_QNUserTracker != nullptr)
        g_QNUserTracker->CountGame(counter);
}

void _QNEngineGameServices::WriteCrashReport(const std::string& text)
{
    _QNUserTracker::WriteCrashReport(text.c_str());
}

void _QNEngineGameServices::PlaySound(const char* name)
{
    if (g_QNSoundManager != nullptr)
        g_QNSoundManager->PlaySound(name, 1.0f, 1.0f);
}

void _QNEngineGameServices::StopSound(const char* name)
{
    if (g_QNSoundManager != nullptr)
        g_QNSoundManager->StopSound(name);
}

const _QNMyPlayer* _QNEngineGameServices::GetSignedInPlayer()
{
    return g_QNNetworkClient != nullptr ? g_QNNetworkClient->_session : nullptr;
}

float _QNEngineGameServices::GetServerTimeSince(float serverSeconds)
{
    return g_QNServerManager != nullptr ? g_QNServerManager->GetTimeSince(serverSeconds) : 0.0f;
}
