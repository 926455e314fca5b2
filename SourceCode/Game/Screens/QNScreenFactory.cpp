#include "QNScreenFactory.h"

#include "QNBoardScreen.h"
#include "QNGUIManager.h"
#include "QNLaunchScreen.h"
#include "QNMenuScreen.h"

namespace {

void (*s_rearmStartup)() = nullptr;

_QNBaseScreen* MakeMenu()
{
    return new _QNMenuScreen();
}

_QNBaseScreen* MakeBoard()
{
    return new _QNBoardScreen();
}

_QNBaseScreen* MakeLaunch()
{
    return new _QNLaunchScreen();
}

}  // namespace

void RegisterGameScreens(void (*rearmStartup)())
{
    s_rearmStartup = rearmStartup;
    _QNGUIManager::SetScreenFactory(kScreenMenu, &MakeMenu);
    _QNGUIManager::SetScreenFactory(kScreenBoard, &MakeBoard);
    _QNGUIManager::SetScreenFactory(kScreenLaunch, &MakeLaunch);
}

void RearmStartup()
{
    if (s_rearmStartup)
        s_rearmStartup();
}
