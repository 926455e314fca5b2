/*
 * Adapts one _QNCore to the engine-root interface that the drawing view drives. PrepareProcess
 * installs process-wide handlers, which look up the current root or view when called because roots
 * come and go. The constructor copies the setup into the core, which must happen before Init reads
 * the sizes.
 */
#include "QNCoreRoot.h"

#include "AppDelegate.h"
#include "GLViewController.h"
#include "QNGUIManager.h"
#include "QNLog.h"
#include "QNOptions.h"
#include "QNRenderer.h"
#include "QNScreenFactory.h"
#include "QNSharingManager.h"

#include <cstdio>

void _QNCoreRoot::PrepareProcess()
{
    _QNLog::Instance().SetEcho(stderr);
    AppDelegate::SetURLHandler(&_QNSharingManager::OpenURL);
    RegisterGameScreens([] {
        if (g_QNCore)
            g_QNCore->ArmFinishInit();
    });
    _QNOptions::SetRestartHook([] {
        if (MainViewController)
            MainViewController->resetCore();
    });
}

std::unique_ptr<EngineRoot> _QNCoreRoot::Create(const EngineSetup& setup)
{
    return std::make_unique<_QNCoreRoot>(setup);
}

_QNCoreRoot::_QNCoreRoot(const EngineSetup& setup) : _core(std::make_unique<_QNCore>())
{
    _core->width = setup.logicalWidth;
    _core->height = setup.logicalHeight;
    _core->contentScale = setup.contentScale;
    _core->SetAppName(setup.appName.c_str());
    _core->SetVersion(setup.version.c_str());
}

// A rectangle 640 pixels high over a logical height of 320 gives 2 pixels per unit, whatever its
// width.
void _QNCoreRoot::SetViewport(int x, int y, int width, int height)
{
    // The frame keeps the logical layout; its pixels per logical unit follow the rectangle's height,
    // as the content scale follows the screen's short side.
    if (g_QNRenderer != nullptr && _core->height > 0.0f)
        g_QNRenderer->SetViewport(static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                                  static_cast<float>(height), static_cast<float>(height) / _core->height);
}

// The result is -1 without a GUI manager, during a switch and before a screen exists.
int _QNCoreRoot::ShownScreen() const
{
    const _QNGUIManager* manager = g_QNGUIManager;
    return manager && !manager->_switching && manager->GetScreen() ? manager->_currentKind : -1;
}
