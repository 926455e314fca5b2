/*
 * Connects the GUI manager with the concrete screens: registration gives it one creation function
 * per screen id, and each function returns a newly allocated screen. It also hands the menu an
 * adapter for the manager's sign-in panel and keeps the start-up hook until RearmStartup runs it.
 */
#include "QNScreenFactory.h"

#include "QNBoardScreen.h"
#include "QNGalleryScreen.h"
#include "QNGUIManager.h"
#include "QNHelpScreen.h"
#include "QNLaunchScreen.h"
#include "QNMenuScreen.h"
#include "QNShopScreen.h"

namespace {

void (*s_rearmStartup)() = nullptr;

// The menu drives the GUI manager's sign-in panel through this.
class _QNManagerSignIn : public _QNMenuSignIn
{
public:
    void Show() override
    {
        if (g_QNGUIManager)
            g_QNGUIManager->ShowAuthorization();
    }
    void Hide() override
    {
        if (g_QNGUIManager)
            g_QNGUIManager->HideAuthorization();
    }
    bool IsShown() const override { return g_QNGUIManager && g_QNGUIManager->IsAuthorizationShown(); }
};

// Lives as long as the program because the menu receives its address. It holds no state and looks
// up the manager on each call.
_QNManagerSignIn s_signIn;

_QNBaseScreen* MakeMenu()
{
    return new _QNMenuScreen();
}

_QNBaseScreen* MakeBoard()
{
    return new _QNBoardScreen();
}

_QNBaseScreen* MakeHelp()
{
    return new _QNHelpScreen();
}

_QNBaseScreen* MakeShop()
{
    return new _QNShopScreen();
}

_QNBaseScreen* MakeGallery()
{
    return new _QNGalleryScreen();
}

_QNBaseScreen* MakeLaunch()
{
    return new _QNLaunchScreen();
}

}  // namespace

void RegisterGameScreens(void (*rearmStartup)())
{
    // Replaces any earlier hook; registering without an argument leaves null, and RearmStartup
    // then does nothing.
    s_rearmStartup = rearmStartup;
    _QNGUIManager::SetScreenFactory(kScreenMenu, &MakeMenu);
    _QNGUIManager::SetScreenFactory(kScreenBoard, &MakeBoard);
    _QNGUIManager::SetScreenFactory(kScreenLaunch, &MakeLaunch);
    _QNMenuScreen::SetAuthorization(&s_signIn);
    _QNGUIManager::SetScreenFactory(kScreenHelp, &MakeHelp);
    _QNGUIManager::SetScreenFactory(kScreenShop, &MakeShop);
    _QNGUIManager::SetScreenFactory(kScreenGallery, &MakeGallery);
}

void RearmStartup()
{
    if (s_rearmStartup)
        s_rearmStartup();
}
