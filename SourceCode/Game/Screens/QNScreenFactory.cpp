#include "QNScreenFactory.h"

#include "QNGUIManager.h"
#include "QNMenuScreen.h"

namespace {

_QNBaseScreen* MakeMenu()
{
    return new _QNMenuScreen();
}

}  // namespace

void RegisterGameScreens()
{
    _QNGUIManager::SetScreenFactory(kScreenMenu, &MakeMenu);
}
