#include "QNScreenFactory.h"

#include "QNGUIManager.h"
#include "QNHelpScreen.h"
#include "QNLaunchScreen.h"
#include "QNMenuScreen.h"

namespace {

void (*s_rearmStartup)() = nullptr;

_QNBaseScreen* MakeMenu()
{
    return new _QNMenuScreen();
}

_QNBaseScreen* MakeLaunch()
{
    return new _QNLaunchScreen();
}

_QNBaseScreen* MakeHelp()
{
    return new _QNHelpScreen();
}

}  // namespace

void RegisterGameScreens(void (*rearmStartup)())
{
    s_rearmStartup = rearmStartup;
    _QNGUIManager::SetScreenFactory(kScreenMenu, &MakeMenu);
    _QNGUIManager::SetScreenFactory(kScreenLaunch, &MakeLaunch);
    _QNGUIManager::SetScreenFactory(kScreenHelp, &MakeHelp);
}

void RearmStartup()
{
    if (s_rearmStartup)
        s_rearmStartup();
}
