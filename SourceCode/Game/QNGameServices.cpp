/*
 * Returns the installed services, or one shared default object while the installed pointer is
 * null.
 */
#include "QNGameServices.h"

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
