/*
 * Creates windows from a table of factories and builds the parts they share. Create calls the
 * factory, stores the type and then calls BuildUI, so a subclass must have its settings in place
 * by the time its factory returns. BuildUI adds the dim layer first and the frame after it, with
 * the background and content inside the frame. The part pointers stay null until then, which is
 * why the setters and the keyboard and busy helpers test them first.
 */
#include "QNBaseWindow.h"

#include "DeviceClass.h"
#include "QNAssert.h"
#include "QNGUI.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNLoading.h"
#include "QNNetworkPacket.h"
#include "QNSoundManager.h"

#include <cmath>

namespace {

// One slot for each number up to the highest type, so a type added above kWindowChallenge needs
// this bound raised. Unregistered slots stay null.
constexpr int kTypeSlots = kWindowChallenge + 1;
_QNBaseWindow::WindowFactory s_windowFactories[kTypeSlots] = {};

constexpr float kKeyboardMoveSeconds = 0.35f;

}  // namespace

bool _QNBaseWindow::IsWindowType(int type)
{
    switch (type)
    {
    case kWindowProfile:
    case kWindowTransferMoney:
    case kWindowResetStatistics:
    case kWindowInternetPrefs:
    case kWindowTournamentInfo:
    case kWindowTournamentSchedule:
    case kWindowBluetoothTable:
    case kWindowBlackList:
    case kWindowOptions:
    case kWindowChallenge:
        return true;
    default:
        return false;
    }
}

void _QNBaseWindow::SetWindowFactory(int type, WindowFactory factory)
{
    // The type indexes the table directly, so kWindowAll, which is -1, must not get through.
    QN_ASSERT(IsWindowType(type));
    s_windowFactories[type] = factory;
}

_QNBaseWindow* _QNBaseWindow::Create(int type, _QNNetworkPacket* packet)
{
    WindowFactory factory = IsWindowType(type) ? s_windowFactories[type] : nullptr;
    if (!factory)
    {
        // No factory takes the packet here, so it is deleted to keep the caller free of it on
        // either path.
        delete packet;
        return nullptr;
    }
    _QNBaseWindow* window = factory(packet);
    if (!window)
        return nullptr;
    // Stored before BuildUI so that an override can already read it.
    window->_type = type;
    window->BuildUI();
    return window;
}

_QNBaseWindow::_QNBaseWindow()
{
    _enabled = true;
    _touchable = true;
    if (g_QNGUI)
        SetSize(g_QNGUI->GetScreenWidth(), g_QNGUI->GetScreenHeight());
}

void _QNBaseWindow::BuildUI()
{
    _closeButton = new _QNGUIButton();
    _closeButton->SetTapThrottle(true);
    _closeButton->SetBackgroundColor(0, 0, 0, 127);
    AddSubview(_closeButton);
    _closeButton->FillParent();
    _closeButton->_enabled = true;
    _closeButton->_touchable = true;

    _frame = new _QNGUIComponent();
    _frame->_enabled = true;
    AddSubview(_frame);

    _background = new _QNGUIImage();
    _frame->AddSubview(_background);

    _content = new _QNGUIComponent();
    _content->_enabled = true;
    _content->_touchable = true;
    _frame->AddSubview(_content);
}

void _QNBaseWindow::OnCloseButton()
{
    if (_embedded)
    {
        // An embedded window closes through its back button's own handler; without a back button
        // the call does nothing.
        if (_backButton)
            SimulateClick(_backButton);
        return;
    }
    if (g_QNGUIManager)
        g_QNGUIManager->CloseWindow(_type);
}

void _QNBaseWindow::MoveAboveKeyboard(_QNGUIComponent* input)
{
    if (!_frame)
        return;
    float x = _targetPosition[0], y = _targetPosition[1];
    if (input)
    {
        const float screen = g_QNGUI ? g_QNGUI->GetScreenHeight() : GetHeight();
        // Finds the space left above the keyboard and puts the input's top at 1/1.3 of it. With a
        // screen of 768, a keyboard of 352 and an input 40 high, free is 376 and shift is 289; an
        // input whose bounds start at 500 then raises the frame by 211.
        const float free = std::trunc(std::trunc(screen - GetKeyboardHeight()) - input->GetHeight());
        const float shift = std::trunc(free / 1.3f);
        const float moved = std::trunc(_frame->GetMarginY() - (std::trunc(input->GetBounds()[1]) - shift));
        // The smaller y wins, so the frame is never pushed below its resting place for an input
        // that is already high enough.
        y = std::min(moved, _targetPosition[1]);
    }
    // Already in place, so no animation is started that would make IsAnimating true for nothing.
    if (_frame->GetMarginX() == x && _frame->GetMarginY() == y)
        return;
    _frame->MoveTo(nullptr, x, y, kKeyboardMoveSeconds);
}

void _QNBaseWindow::AddContent(_QNGUIComponent* component)
{
    if (component && _content)
        _content->AddSubview(component);
}

bool _QNBaseWindow::OnGesture(int, float, float, float, float)
{
    return true;
}

_QNBaseWindow* _QNBaseWindow::SetBackButtonVisible(bool visible)
{
    if (_backButton)
        _backButton->_visible = visible;
    // Returns the window so that these setters can be chained.
    return this;
}

_QNBaseWindow* _QNBaseWindow::SetCloseButtonVisible(bool visible)
{
    if (_closeButton)
        _closeButton->_visible = visible;
    return this;
}

_QNBaseWindow* _QNBaseWindow::SetCloseButtonTouchable(bool touchable)
{
    if (_closeButton)
        _closeButton->_touchable = touchable;
    return this;
}

bool _QNBaseWindow::IsTablet()
{
    return DeviceClassFlags & kDeviceClassTablet;
}

bool _QNBaseWindow::IsAnimating(const _QNGUIComponent* component)
{
    return component && component->_animationCount != 0;
}

void _QNBaseWindow::PlayWindowSound(const char* name)
{
    if (g_QNSoundManager)
        g_QNSoundManager->PlaySound(name, 1.0f, 1.0f);
}

void _QNBaseWindow::HideBusyIndicator(bool fadeContentIn)
{
    auto* loading = static_cast<_QNLoading*>(_frame ? _frame->FindSubviewByTag(kBusyTag) : nullptr);
    // Without an indicator the content is left alone too, so hiding with no earlier ShowBusy
    // causes no stray fade.
    if (!loading)
        return;
    loading->Hide(nullptr);
    if (fadeContentIn)
        _content->FadeIn(nullptr, false, kFadeSeconds);
}
