/*
 * Shows one presenter at a time over the rest of the GUI, built by a registered factory. It can go
 * away in two ways: ClosePresenter removes and deletes it, while OnPresenterClosed only forgets
 * the pointer and runs the closed hook.
 */
#include "QNGUIManager.h"

#include "QNCallback.h"
#include "QNGUI.h"

#include <utility>

namespace
{
_QNGUIManager::PresenterFactory s_presenterFactory = nullptr;
_QNGUIManager::PresenterClosedHook s_presenterClosedHook = nullptr;
} // namespace

void _QNGUIManager::SetPresenterFactory(PresenterFactory factory)
{
    s_presenterFactory = factory;
}

void _QNGUIManager::SetPresenterClosedHook(PresenterClosedHook hook)
{
    s_presenterClosedHook = hook;
}

bool _QNGUIManager::ShowPresenter(std::vector<_QNPresenterPage> pages)
{
    if (_presenter != nullptr || pages.empty() || s_presenterFactory == nullptr || g_QNGUI == nullptr)
        return false;
    // The callback is how the presenter reports its own closing back to this manager.
    _presenter = s_presenterFactory(std::move(pages), new _QNDefaultCallback<_QNGUIManager>(this, &_QNGUIManager::OnPresenterClosed));
    if (_presenter == nullptr)
        return false;
    g_QNGUI->Append(_presenter, kLayerOverlay);
    return true;
}

void _QNGUIManager::ClosePresenter()
{
    if (_presenter == nullptr)
        return;
    _QNGUIComponent* presenter = _presenter;
    // Cleared before the removal and delete, so the member never points at a dying presenter. The
    // hook does not run on this path.
    _presenter = nullptr;
    presenter->RemoveFromParent();
    delete presenter;
}

void _QNGUIManager::OnPresenterClosed(void*)
{
    // The presenter deletes itself right after this returns.
    _presenter = nullptr;
    if (s_presenterClosedHook != nullptr)
        s_presenterClosedHook();
}
