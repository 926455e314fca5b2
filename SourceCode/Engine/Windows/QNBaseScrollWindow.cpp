/*
 * Runs a paper window through layout, opening, stacking, busy state and closing. BuildUI picks the
 * sizes by style and device, and Show computes the resting position that SetStackIndex offsets, so
 * they must be called in that order. Taps on the dim layer and the exit button share
 * OnCloseTapped, which asks the manager to close the type unless the window is embedded. Close
 * plays the closing animation, and its end callback has the manager destroy the window. The
 * closing flag, cleared by Show and set by CloseAnimated, stops a second close from starting.
 */
#include "QNBaseScrollWindow.h"

#include "DeviceClass.h"
#include "QNButtonStateDescription.h"
#include "QNCallback.h"
#include "QNGUI.h"
#include "QNGUIButton.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNKeyCode.h"
#include "QNLoading.h"
#include "QNSoundManager.h"
#include "QNTitle.h"
#include "QNTouchCallback.h"

#include <cmath>

namespace {

// Measurements of one style. The first index is the device, 0 for tablet and 1 for phone, as
// BuildUI computes it.
struct Paper
{
    const char* image;
    float frame[2][2];  // tablet (w, h), phone (w, h)
    float paper[2][2];
    float exitOffset[2];
};

// Indexed by Style, so the rows must keep the order of that enum.
const Paper kPapers[] = {
    {"registration_scroll.png", {{800, 532}, {400, 266}}, {{766, 532}, {383, 266}}, {60, 30}},
    {"login_scroll.png", {{648, 358}, {324, 179}}, {{648, 358}, {324, 179}}, {56, 28}},
    {"info_board.png", {{792, 670}, {396, 335}}, {{792, 670}, {396, 335}}, {56, 28}},
};

constexpr float kFade = 0.15f;
constexpr float kSlideIn = 0.3f;
constexpr float kSlideOut = 0.35f;

const Paper& PaperOf(int style)
{
    // A style outside 0 to 2 gets the registration paper instead of reading past the table.
    return kPapers[style >= 0 && style <= 2 ? style : 0];
}

}  // namespace

void _QNBaseScrollWindow::BuildUI()
{
    _QNBaseWindow::BuildUI();
    // The base class sets no tap handler on the dim layer, so it is connected here to the one the
    // exit button uses.
    _closeButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNBaseScrollWindow>(this, &_QNBaseScrollWindow::OnCloseTapped));

    const Paper& paper = PaperOf(_style);
    const int device = IsTablet() ? 0 : 1;
    _frame->SetSize(paper.frame[device][0], paper.frame[device][1]);
    _paperSize[0] = paper.paper[device][0];
    _paperSize[1] = paper.paper[device][1];
    // Centres the paper in the frame on whole units. For the registration style, a tablet gives
    // (800 - 766) / 2 = 17, and a phone gives 8.5, cut to 8.
    _paperPosition[0] = std::trunc((paper.frame[device][0] - _paperSize[0]) / 2.0f);
    _paperPosition[1] = std::trunc((paper.frame[device][1] - _paperSize[1]) / 2.0f);
    _background->SetImage(paper.image);
    _background->SetSize(_paperSize[0], _paperSize[1]);
    _background->SetPosition(_paperPosition[0], _paperPosition[1]);
    _content->SetSize(_paperSize[0], _paperSize[1]);
    _content->SetPosition(_paperPosition[0], _paperPosition[1]);

    auto* exit = new _QNGUIButton();
    exit->SetTapThrottle(true);
    _QNButtonStateDescription look;
    look.SetName("exit_button.png", 0);
    look.width = IsTablet() ? 60.0f : 30.0f;
    look.height = IsTablet() ? 78.0f : 39.0f;
    look.layoutFlags = kLayoutTop | kLayoutCenterX;
    look.colorMode = _QNButtonStateDescription::kStateBrightness;
    exit->AddImageState(look);
    exit->SetSize(IsTablet() ? 64.0f : 32.0f, IsTablet() ? 64.0f : 32.0f);
    const float top = _paperPosition[1] + (_style == kRegistration && IsTablet() ? 1.0f : 0.0f);
    // The right margin is the paper's own margin plus the style's offset: 17 + 60 = 77 for
    // registration on a tablet.
    exit->SetAlignment(kLayoutTop | kLayoutRight, _paperPosition[0] + paper.exitOffset[device], top);
    exit->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNBaseScrollWindow>(this, &_QNBaseScrollWindow::OnCloseTapped));
    _frame->AddSubview(exit);
    _backButton = exit;
}

bool _QNBaseScrollWindow::OnCloseTapped(_QNGUIComponent*)
{
    // Taps are swallowed while the window is opening or closing. The dim layer counts only while
    // visible, as it is faded only then.
    if (_closing || IsAnimating(_frame) || IsAnimating(_background) || (_closeButton->_visible && IsAnimating(_closeButton)))
        return true;
    OnWillClose();
    PlayWindowSound(_style == kInfoBoard ? "mech_movement" : "button_sound");
    if (!_embedded && g_QNGUIManager)
        g_QNGUIManager->CloseWindow(_type);
    return true;
}

bool _QNBaseScrollWindow::OnKeyPress(int keyCode)
{
    // The key works through the exit button, so hiding that button also leaves the key unhandled.
    if (keyCode != kKeyClose || !_backButton || !_backButton->_visible)
        return false;
    SimulateClick(_backButton);
    return true;
}

void _QNBaseScrollWindow::Show()
{
    _closing = false;
    const float fw = _frame->GetWidth(), fh = _frame->GetHeight();
    _targetPosition[0] = std::trunc((GetWidth() - fw) / 2.0f);
    // The information board has a fixed height on screen, on phones starting 26 units above the
    // top edge; other styles are centred.
    _targetPosition[1] = _style == kInfoBoard ? (IsTablet() ? 0.0f : -26.0f) : std::trunc((GetHeight() - fh) / 2.0f);
    if (!_embedded)
    {
        // No opening sound while the manager is switching. An embedded window skips both the sound
        // and the dialog layer, so placing it is left to its host.
        if (!(g_QNGUIManager && g_QNGUIManager->_switching))
            PlayWindowSound(_openingSound.c_str());
        if (g_QNGUI)
            g_QNGUI->Append(this, kLayerDialog);
    }
    if (_style == kRegistration)
    {
        // Registration fades as a whole with its frame already at rest, so none of the sliding
        // below applies.
        FadeIn(nullptr, true, kFade);
        _frame->SetPosition(_targetPosition[0], _targetPosition[1]);
        return;
    }
    if (_closeButton->_visible)
        _closeButton->FadeIn(nullptr, true, kFade);
    // Starts exactly one frame height above the screen, so a login frame 358 high slides down from
    // y = -358.
    _frame->SetPosition(_targetPosition[0], -fh);
    _frame->MoveTo(nullptr, _targetPosition[0], _targetPosition[1], kSlideIn);
}

void _QNBaseScrollWindow::CloseAnimated(_QNCallback* callback)
{
    if (_closing)
    {
        // The callback is owned by this call, so it is freed without being run when a close is
        // already under way.
        delete callback;
        return;
    }
    _closing = true;
    if (_style == kRegistration)
    {
        FadeOut(callback, false, kFade);
        return;
    }
    if (_closeButton->_visible)
        _closeButton->FadeOut(nullptr, false, kFade);
    // The callback rides on the slide, which at 0.35 seconds outlasts the 0.15 second fade of the
    // dim layer. Keeping the current x sends a cascaded window straight up.
    _frame->MoveTo(callback, _frame->GetMarginX(), -_frame->GetHeight(), kSlideOut);
}

void _QNBaseScrollWindow::Close()
{
    CloseAnimated(new _QNDefaultCallback<_QNBaseScrollWindow>(this, &_QNBaseScrollWindow::OnClosed));
}

void _QNBaseScrollWindow::OnClosed(void*)
{
    // Keep this the last step, since the window itself is destroyed by it.
    if (g_QNGUIManager)
        g_QNGUIManager->DestroyWindow(_type);
}

void _QNBaseScrollWindow::Detach()
{
    RemoveFromParent();
}

void _QNBaseScrollWindow::SetStackIndex(int index)
{
    // Each index shifts the frame right and up by one step: index 2 on a tablet moves it 60 units
    // both ways, and index 0 returns it to rest.
    const float step = (IsTablet() ? 30.0f : 15.0f) * static_cast<float>(index);
    _frame->MoveTo(nullptr, _targetPosition[0] + step, _targetPosition[1] - step, kSlideIn);
}

void _QNBaseScrollWindow::ShowBusy(const char* caption, _QNCallback* callback, float seconds)
{
    auto* loading = static_cast<_QNLoading*>(_frame->FindSubviewByTag(kBusyTag));
    if (!loading)
    {
        loading = new _QNLoading();
        loading->SetColor(120, 59, 29, 255);
        loading->_tag = kBusyTag;
        loading->SetSize(_paperSize[0], _paperSize[1]);
        const float lower = _style == kInfoBoard ? (IsTablet() ? 50.0f : 25.0f) : 0.0f;
        loading->SetPosition(_paperPosition[0], _paperPosition[1] + lower);
        _frame->AddSubview(loading);
        // The new indicator covers the paper, so the exit button is raised above it.
        if (_backButton)
            _backButton->BringToFront();
    }
    // A timed indicator without a callback hides itself through OnBusyTimeout. A caller passing
    // its own callback has to call HideBusy itself.
    if (!callback && seconds != 0.0f)
        callback = new _QNDefaultCallback<_QNBaseScrollWindow>(this, &_QNBaseScrollWindow::OnBusyTimeout);
    loading->Start(caption, callback, seconds);
    loading->Show();
    if (_style != kInfoBoard)
    {
        // Resetting to 255 first makes every dimming run from full alpha down to 100, even after
        // an unfinished fade.
        _content->SetAlpha(255);
        _QNGUIColorAnimation* dim = _content->ColorTo();
        dim->_animateAlpha = true;
        dim->_endAlpha = 100;
        dim->SetDuration(kFade);
    }
}

void _QNBaseScrollWindow::OnBusyTimeout(void*)
{
    HideBusy();
}

void _QNBaseScrollWindow::HideBusy()
{
    // Matches ShowBusy, which leaves the information board's content undimmed, so there is nothing
    // to fade back.
    HideBusyIndicator(_style != kInfoBoard);
}

void _QNBaseScrollWindow::SetTitle(const char* text)
{
    if (_title)
    {
        // The old title leaves its parent before it is deleted, so the background keeps no pointer
        // to it.
        _title->RemoveFromParent();
        delete _title;
    }
    auto* title = new _QNTitle();
    title->SetText(text);
    const float y = _style == kInfoBoard ? (IsTablet() ? 167.0f : 82.0f) : (IsTablet() ? 10.0f : 3.0f);
    // The title is a child of the background, so x is measured from the paper's edge and needs no
    // paper offset.
    title->SetPosition(std::trunc((_paperSize[0] - title->GetWidth()) / 2.0f), y);
    _background->AddSubview(title);
    _title = title;
}
