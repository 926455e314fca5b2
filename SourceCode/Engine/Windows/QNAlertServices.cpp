/*
 * Keeps one replaceable services pointer and answers from a static default object while none is
 * installed.
 */
#include "QNAlertServices.h"

namespace {

_QNAlertServices* g_installed = nullptr;

} // namespace

_QNAlertServices& AlertServices()
{
    static _QNAlertServices absent;
    return g_installed != nullptr ? *g_installed : absent;
}

void InstallAlertServices(_QNAlertServices* services)
{
    g_installed = services;
}
