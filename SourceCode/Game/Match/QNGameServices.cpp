/*
 * Looks up the services, options and event bus through global pointers checked on every call, so
 * each may be set or cleared later.
 */
#include "QNGameServices.h"

#include "QNConfig.h"
#include "QNEventBus.h"

namespace {

_QNGameServices* g_installed = nullptr;

} // namespace

_QNGameServices& GameServices()
{
    static _QNGameServices absent;
    return g_installed != nullptr ? *g_installed : absent;
}

void InstallGameServices(_QNGameServices* services)
{
    g_installed = services;
}

const _QNConfig& GameOptions()
{
    if (g_QNConfig != nullptr)
        return *g_QNConfig;
    static const _QNConfig defaults;
    return defaults;
}

void PostGameBusEvent(int id, void* argument)
{
    // Without a bus the event is dropped, not kept for later.
    if (g_QNEventBus != nullptr)
        g_QNEventBus->Post(id, argument);
}
