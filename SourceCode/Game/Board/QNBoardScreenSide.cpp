// The side buttons of the board screen and the sliding of its side panels.
#include "QNBoardScreen.h"

#include "QNBoard.h"
#include "QNBoardLeftPanel.h"
#include "QNBoardRightPanel.h"
#include "QNBoardSound.h"
#include "QNCallback.h"
#include "QNChatButton.h"
#include "QNGUIManager.h"
#include "QNConfig.h"
#include "QNDevicePair.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIButton.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIMoveAnimation.h"
#include "QNGameServices.h"
#include "QNPreviewToolBar.h"

#include <algorithm>
#include <cmath>

namespace {

using Completion = _QNDefaultCallback<_QNBoardScreen>;

// The pointer must be the base animation itself, because it is cast without a check. Null gives
// null, so the callbacks below need only test the button.
_QNGUIComponent* TargetOf(void* animation)
{
    return animation != nullptr ? static_cast<_QNGUIBaseAnimation*>(animation)->GetTarget() : nullptr;
}

}  // namespace

// ---- side buttons ----

void _QNBoardScreen::ShowSideButtons()
{
    // The chat and menu buttons slide vertically, so they keep their own x margin and come to y 0.
    for (_QNGUIComponent* button : {static_cast<_QNGUIComponent*>(_chatButton), static_cast<_QNGUIComponent*>(_menuButton)})
    {
        if (button == nullptr)
            continue;
        // kButtonOut during the slide in means that no finger has touched the button yet.
        // OnSideButtonArrived starts the stay only for that tag.
        button->_tag = kButtonOut;
        button->_visible = true;
        button->MoveTo(new Completion(this, &_QNBoardScreen::OnSideButtonArrived), button->GetMarginX(), 0.0f,
                       kButtonSlide);
    }
    // The left and right buttons slide horizontally, so here the y margin is kept and x goes to 0.
    for (_QNGUIComponent* button : {_leftButton, _rightButton})
    {
        if (button == nullptr)
            continue;
        button->_tag = kButtonOut;
        button->_visible = true;
        button->MoveTo(new Completion(this, &_QNBoardScreen::OnSideButtonArrived), 0.0f, button->GetMarginY(),
                       kButtonSlide);
    }
}

// Sends out at once whatever is showing, without the stay that OnSideButtonArrived grants. Each
// button ends one full width or height before its edge, for example at -60 when it is 60 wide, and
// OnSideButtonGone then resets its tag.
void _QNBoardScreen::HideSideButtons()
{
    auto hide = [this](_QNGUIComponent* button, float x, float y) {
        _QNGUIMoveAnimation* move = button->MoveTo(new Completion(this, &_QNBoardScreen::OnSideButtonGone), x, y,
                                                   kButtonSlide);
        // The button must stay visible for the whole slide, so the flag is cleared by the
        // animation's end and not here.
        move->_hideTargetAtEnd = true;
    };
    for (_QNGUIComponent* button : {_leftButton, _rightButton})
        if (button != nullptr && button->_visible)
            hide(button, -button->GetWidth(), button->GetMarginY());
    // A chat button whose tag is above kButtonShown is left where it is.
    if (_chatButton != nullptr && _chatButton->_visible && _chatButton->_tag <= kButtonShown)
        hide(_chatButton, _chatButton->GetMarginX(), -_chatButton->GetHeight());
    if (_menuButton != nullptr && _menuButton->_visible)
        hide(_menuButton, _menuButton->GetMarginX(), -_menuButton->GetHeight());
    // SlideToolBar uses _toolBar unchecked, so the null test belongs to its callers.
    if (_toolBar != nullptr)
        SlideToolBar(false);
}

// Runs when the slide in ends and queues the way out straight away: the move waits kButtonStay and
// then starts, so no separate timer is needed.
void _QNBoardScreen::OnSideButtonArrived(void* animation)
{
    _QNGUIComponent* button = TargetOf(animation);
    // A finger that went down during the slide in has already set kButtonShown. The button then
    // stays until the touch ends in a tap or outside.
    if (button == nullptr || button->_tag != kButtonOut)
        return;
    const bool horizontal = button == _leftButton || button == _rightButton;
    const float x = horizontal ? -button->GetWidth() : button->GetMarginX();
    const float y = horizontal ? button->GetMarginY() : -button->GetHeight();
    _QNGUIMoveAnimation* away = button->MoveTo(new Completion(this, &_QNBoardScreen::OnSideButtonGone), x, y, kButtonSlide);
    away->SetDelay(kButtonStay);
    away->_hideTargetAtEnd = true;
    // From here the tag means that a slide-out is pending, which is what OnSideButtonDown looks
    // for to stop it.
    button->_tag = kButtonShown;
}

void _QNBoardScreen::OnSideButtonGone(void* animation)
{
    if (_QNGUIComponent* button = TargetOf(animation))
        button->_tag = kButtonOut;
}

// Keeps a button from leaving under the finger. If the slide-out is pending it is stopped; if the
// button is still arriving, the changed tag stops OnSideButtonArrived from queuing one.
bool _QNBoardScreen::OnSideButtonDown(_QNGUIComponent* sender)
{
    if (sender->_tag == kButtonShown)
    {
        // The pending slide-out goes; one that has not begun leaves the button where it is.
        if (g_QNGUIAnimationManager != nullptr)
            g_QNGUIAnimationManager->StopAnimation(sender, kAnimationMove, true);
    }
    else if (sender->_tag == kButtonOut)
        sender->_tag = kButtonShown;
    return false;
}

bool _QNBoardScreen::OnSideButtonUpOutside(_QNGUIComponent* sender)
{
    // The touch down cancelled the timed slide-out, so a finger lifted elsewhere has to send the
    // buttons away itself.
    if (sender->_tag != kButtonPinned)
        HideSideButtons();
    return false;
}

bool _QNBoardScreen::OnSideButtonTapped(_QNGUIComponent* sender)
{
    _QNBoardSound::Play("button_sound", 1.0f, 1.0f);
    if (sender == _chatButton)
    {
        // Without a signed-in player the tap only makes its sound: the chat stays closed and the
        // buttons stay out.
        if (GameServices().GetSignedInPlayer() == nullptr)
            return true;
        _chatButton->SetHighlight(false);
        if (g_QNGUIManager != nullptr)
            g_QNGUIManager->ShowChat(nullptr);
        // A pinned chat button is not part of the passing set, so its tap leaves the other buttons
        // alone.
        if (_chatButton->_tag == kButtonPinned)
            return true;
    }
    else if (sender == _menuButton)
        ShowIngameMenu();
    else if (sender == _leftButton)
        OpenSidePanel(kLeftSide);
    else if (sender == _rightButton)
        OpenSidePanel(kRightSide);
    HideSideButtons();
    return true;
}

void _QNBoardScreen::SlideToolBar(bool up)
{
    if (up)
    {
        if (_toolBar->_visible)
            return;
        _toolBar->_visible = true;
        _toolBar->MoveTo(nullptr, 0.0f, 0.0f, kButtonSlide);
    }
    else if (_toolBar->_visible)
        _toolBar->MoveTo(nullptr, 0.0f, -_toolBar->GetHeight(), kButtonSlide)->_hideTargetAtEnd = true;
}

// ---- side panels ----

void _QNBoardScreen::PrepareSidePanels(int side)
{
    // The resting visibility comes first, and the panel being opened is then forced visible. In
    // mode 0 without a room, opening the right side hides the left panel and shows the right one.
    _leftPanel->_visible = _mode != 0 || _room;
    _rightPanel->_visible = _room;
    _board->SetPlatesShown(_mode != 0 || side == kLeftSide, true);
    if (_mode == 0 && side == kLeftSide)
    {
        _leftPanel->_visible = true;
        _leftPanel->ShowContent(true, true);
    }
    else
    {
        // Outside mode 0 this branch serves both sides, so the right panel's content is shown even
        // for kLeftSide.
        _rightPanel->_visible = true;
        _rightPanel->ShowContent(true, true);
    }
}

void _QNBoardScreen::LayOutShade(int side)
{
    // The tag remembers which side the gradient was laid out for, so DragSidePanels can skip the
    // work until the side changes.
    _shade->_tag = side;
    const float clear[4] = {0, 0, 0, 0};
    const float dark[4] = {0, 0, 0, 255};
    // Corners: top left, bottom left, top right, bottom right.
    const float* near = side == kLeftSide ? clear : dark;
    const float* far = side == kLeftSide ? dark : clear;
    float corners[16];
    for (int i = 0; i < 4; ++i)
    {
        // Four floats make a corner: 0 to 7 are the left pair and 8 to 15 the right pair, so the
        // colour changes only from left to right.
        corners[i] = corners[4 + i] = near[i];
        corners[8 + i] = corners[12 + i] = far[i];
    }
    _shade->SetCornerColors(corners);
    _shade->SetAlignment((side == kLeftSide ? kLayoutRight : kLayoutLeft) | kLayoutTop, 0.0f, 0.0f);
}

void _QNBoardScreen::OpenSidePanel(int side)
{
    // Mode 1 has nothing to open on the left.
    if (_mode == 1 && side == kLeftSide)
        return;
    // A lifted checker goes back before the panel covers the board.
    _board->CancelPicks();
    PrepareSidePanels(side);
    // The container takes no input while it slides; OnContainerOpened or OnContainerHome enables
    // it again.
    _container->_enabled = false;
    // The left side is reached at margin 0, the right side where the right edges meet: a screen of
    // 480 and a container of 900 give -420.
    const float x = side == kLeftSide ? 0.0f : GetWidth() - _container->GetWidth();
    _container->MoveTo(new Completion(this, &_QNBoardScreen::OnContainerOpened), x, 0.0f, kPanelSlide);
    _shade->_visible = true;
    _shade->_enabled = true;
    LayOutShade(side);
    _shade->FadeIn(nullptr, false, kPanelSlide);
}

void _QNBoardScreen::OnContainerOpened(void*)
{
    _container->_enabled = true;
}

void _QNBoardScreen::CloseSidePanels()
{
    // Only mode 0 shows the plates and the left content just for an open panel, so only there are
    // they taken back.
    if (_mode == 0)
    {
        _board->SetPlatesShown(false, true);
        _leftPanel->ShowContent(false, true);
    }
    _rightPanel->ShowContent(false, true);
    _container->MoveTo(new Completion(this, &_QNBoardScreen::OnContainerHome), _home[0], _home[1], kPanelSlide);
    // A touch that opened nothing also ends here, and then there is no shade to fade.
    if (_shade->_visible)
        _shade->FadeOut(nullptr, false, kPanelSlide);
}

// Panels return to their resting visibility only now, so none disappears while the container is
// still sliding. The shade is also disabled here and not at the start of its fade.
void _QNBoardScreen::OnContainerHome(void*)
{
    _shade->_visible = false;
    _shade->_enabled = false;
    _leftPanel->_visible = _mode != 0 || _room;
    _rightPanel->_visible = _room;
    _container->_enabled = true;
}

bool _QNBoardScreen::OnShadeTapped(_QNGUIComponent*)
{
    CloseSidePanels();
    return true;
}

// ---- touches on the screen ----

bool _QNBoardScreen::OnTouchDown(_QNInputManager::Touch* touch)
{
    _QNBaseScreen::OnTouchDown(touch);
    if (_toolBar != nullptr && _toolBar->_visible)
        SlideToolBar(false);
    // Near a checker, or while one is lifted, the touch belongs to the board.
    _dragCandidate = !_board->IsNearChecker(touch->x, touch->y);
    return true;
}

bool _QNBoardScreen::OnTouchMovedInside(_QNInputManager::Touch* touch)
{
    if (_dragCandidate)
        DragSidePanels(touch);
    return true;
}

void _QNBoardScreen::DragSidePanels(_QNInputManager::Touch* touch)
{
    // The threshold counts only until the drag begins; after that, small moves and moves back to
    // the start are followed too.
    if (!_dragging && std::fabs(touch->x - touch->startX) < kDragThreshold)
        return;
    // The margin runs from this value, with the right end in view, up to 0, with the left end in
    // view. The clamp needs it to be no greater than 0.
    const float minimum = GetWidth() - _container->GetWidth();
    const float x = std::clamp(_container->GetMarginX() + touch->deltaX, minimum, 0.0f);
    if (x == _container->GetMarginX())
        return;
    _dragging = true;
    _container->_enabled = false;
    // The side is decided afresh on each move, so dragging back below the halfway mark withdraws
    // the opening.
    _dragSide = kNoSide;
    _container->SetPosition(x, _home[1]);
    const float home = _home[0];
    float progress = 0.0f;
    // Progress is 0 at home and 1 at either end. With home at -200 and minimum at -400, x -300
    // gives 0.5 and x -50 gives 0.75. The zero tests guard the divisions when home lies at an end.
    if (x <= home)
        progress = minimum != home ? (x - home) / (minimum - home) : 0.0f;
    else
        progress = home != 0.0f ? 1.0f - std::fabs(x / home) : 0.0f;
    progress = std::clamp(progress, 0.0f, 1.0f);
    _shade->_visible = true;
    _shade->_enabled = true;
    _shade->SetAlpha(progress * 255.0f);
    const int side = x > home ? kLeftSide : kRightSide;
    if (side != _shade->_tag)
    {
        LayOutShade(side);
        // The panel at that end of the container: the options panel is the left one in mode 2.
        const bool leftPanel = (side == kLeftSide) != (_mode == 2);
        (leftPanel ? static_cast<_QNGUIComponent*>(_leftPanel) : static_cast<_QNGUIComponent*>(_rightPanel))->_visible = true;
    }
    // Exactly half is not enough. With home at -200, x -100 still falls back while x -99 opens the
    // left side.
    if (progress > 0.5f)
    {
        _dragSide = side;
        HideSideButtons();
        PrepareSidePanels(side);
    }
}

bool _QNBoardScreen::OnTouchUpInside(_QNInputManager::Touch* touch)
{
    const bool handled = _QNBaseScreen::OnTouchUpInside(touch);
    // Side buttons and tool bar come out only for a plain touch that nothing else took, with the
    // container at rest.
    if (!handled && _container->GetMarginX() == _home[0] && !_dragging)
    {
        ShowSideButtons();
        if (_toolBar != nullptr)
            SlideToolBar(true);
    }
    if (_dragSide == kNoSide)
        CloseSidePanels();
    else
        OpenSidePanel(_dragSide);
    // Cleared only after the choice above has used it, so the next touch starts without a side.
    _dragSide = kNoSide;
    _dragCandidate = false;
    _dragging = false;
    return true;
}
