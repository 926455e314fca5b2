/*
 * Builds a page from three children, the content area, a hidden toolbar and the navigation bar,
 * all sized from the screen and the device's bar height. The constructor creates them once; later
 * calls swap a button, fit the title again or resize the content when the toolbar comes or goes.
 * Back and close taps are handed to the navigation controller, which takes pages off its stack but
 * deletes them in a later update, so a page outlives its own tap.
 */
#include "NavigationScreen.h"

#include "NavigationController.h"
#include "QNBlueButton.h"
#include "QNGUIImage.h"
#include "QNGUITextBox.h"
#include "QNScreensCommon.h"
#include "QNTouchCallback.h"

#include <algorithm>
#include <cmath>

using screens::ByDevice;

namespace {

// The bars are the game's window panels; buttons the secondary or the primary look.
constexpr float kBar[4] = {30.0f, 37.0f, 48.0f, 255.0f};
constexpr float kBarEdge[4] = {58.0f, 70.0f, 88.0f, 255.0f};
constexpr float kBarText[4] = {242.0f, 242.0f, 242.0f, 255.0f};
// Each button table holds two RGBA rows, passed in this order as the two arguments of the button's
// colour setters.
constexpr float kSecondary[2][4] = {{60.0f, 74.0f, 92.0f, 255.0f}, {88.0f, 104.0f, 126.0f, 255.0f}};
constexpr float kSecondaryCaption[2][4] = {{242.0f, 242.0f, 242.0f, 255.0f}, {242.0f, 242.0f, 242.0f, 255.0f}};
constexpr float kPrimary[2][4] = {{224.0f, 165.0f, 38.0f, 255.0f}, {242.0f, 193.0f, 78.0f, 255.0f}};
constexpr float kPrimaryCaption[2][4] = {{30.0f, 30.0f, 30.0f, 255.0f}, {30.0f, 30.0f, 30.0f, 255.0f}};
// Stands for no height limit when a text is measured.
constexpr float kUnbounded = 9999.0f;

_QNGUIComponent* MakePanel(float width, float height, const float colour[4])
{
    auto* panel = new _QNGUIComponent();
    panel->SetSize(width, height);
    panel->SetBackgroundColor(colour[0], colour[1], colour[2], colour[3]);
    return panel;
}

}  // namespace

float NavigationScreen::BarHeight()
{
    return ByDevice(32.0f, 44.0f);
}

float NavigationScreen::Inset()
{
    return ByDevice(12.0f, 16.0f);
}

// Reads three colour values and sets the alpha to 255; the caller places the label in a parent.
_QNGUITextBox* NavigationScreen::MakeLabel(const char* font, int size, const float colour[3], bool multiline)
{
    auto* label = new _QNGUITextBox();
    label->SetFont(font, size);
    label->SetColor(colour[0], colour[1], colour[2], 255.0f);
    label->SetMultiline(multiline);
    return label;
}

float NavigationScreen::MeasureHeight(const char* text, const char* font, int size, float width)
{
    _QNTextMetrics metrics;
    _QNGUITextBox::MeasureText(metrics, text ? text : "", FindFont(font), size, kLineBreakWord, true, width, kUnbounded,
                               0.0f, 0.0f);
    // Rounded up so that a box of this height is not a fraction too short: 40.2 gives 41.
    return std::ceil(metrics.height);
}

NavigationScreen::NavigationScreen(const char* title)
{
    _enabled = true;
    _touchable = true;
    // The GUI root's screen, as every component is culled against it.
    const float width = ScreenWidth(), height = ScreenHeight(), bar = BarHeight();
    // The size must be set before SetTitle and PlaceContent, which both read it back.
    SetSize(width, height);
    SetBackgroundColor(kBackground[0], kBackground[1], kBackground[2], 255.0f);

    _content = new _QNGUIComponent();
    _content->_enabled = true;
    AddSubview(_content);

    _toolbar = MakePanel(width, bar, kBar);
    _toolbar->_enabled = true;
    _toolbar->_touchable = true;
    _toolbar->AddSubview(MakePanel(width, 1.0f, kBarEdge));
    // Hidden from the start, so PlaceContent gives the content everything below the navigation
    // bar.
    _toolbar->_visible = false;
    AddSubview(_toolbar);

    _navigationBar = MakePanel(width, bar, kBar);
    _navigationBar->_enabled = true;
    _navigationBar->_touchable = true;
    auto* edge = MakePanel(width, 1.0f, kBarEdge);
    // The line lies inside the bar's lower end: at y 43 for a bar of 44.
    edge->SetPosition(0.0f, bar - 1.0f);
    _navigationBar->AddSubview(edge);
    AddSubview(_navigationBar);

    _titleLabel = MakeLabel("2", ByDevice(17, 20), kBarText, false);
    _titleLabel->SetHorizontalAlignment(1);
    _titleLabel->SetVerticalAlignment(1);
    _titleLabel->_autoShrink = true;
    _navigationBar->AddSubview(_titleLabel);

    auto* back = new _QNGUIButton();
    _QNButtonStateDescription chevron;
    chevron.SetName("nav_back.png", _QNGUIButton::kNormal);
    chevron.colorMode = _QNButtonStateDescription::kStateBrightness;
    chevron.layoutFlags = kLayoutCenterX | kLayoutCenterY;
    back->AddImageState(chevron);
    if (_QNGUIImage* image = back->GetImageLayer())
    {
        image->SizeToImage();
        image->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0.0f, 0.0f);
    }
    // Wider than the chevron's bar-high square, for an easier tap: 44 + 16 gives 60 by 44.
    back->SetSize(bar + Inset(), bar);
    back->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<NavigationScreen>(this, &NavigationScreen::OnBack));
    back->_visible = false;
    _backButton = back;
    _navigationBar->AddSubview(back);

    // Needs the title label and the back button, whose width it reads, so it comes after both.
    SetTitle(title);
    PlaceContent();
}

NavigationScreen::~NavigationScreen() = default;

void NavigationScreen::SetTitle(const char* title)
{
    _title = title ? title : "";
    _titleLabel->SetText(_title.c_str());
    // The title keeps clear of the buttons on both sides.
    float reserve = _backButton->GetWidth();
    if (_rightButton)
        reserve = std::max(reserve, _rightButton->GetWidth() + Inset());
    const float width = std::max(0.0f, GetWidth() - 2.0f * (reserve + Inset()));
    _titleLabel->SetSize(width, BarHeight());
    _titleLabel->SetPosition(std::trunc((GetWidth() - width) / 2.0f), 0.0f);
}

_QNBlueButton* NavigationScreen::MakeButton(const char* caption, _QNTouchCallback* callback, bool primary)
{
    auto* button = new _QNBlueButton();
    button->SetFrameColors(primary ? kPrimary[0] : kSecondary[0], primary ? kPrimary[1] : kSecondary[1]);
    button->SetCaptionColors(primary ? kPrimaryCaption[0] : kSecondaryCaption[0],
                             primary ? kPrimaryCaption[1] : kSecondaryCaption[1]);
    button->SetTextAndFit(caption ? caption : "");
    const float padding = ByDevice(10.0f, 14.0f);
    // The fitted caption gets padding on both sides and a minimum width: with 14 and 72, a caption
    // of 40 gives 68 and is raised to 72, while one of 60 gives 88.
    button->SetSize(std::max(button->GetWidth() + 2.0f * padding, ByDevice(56.0f, 72.0f)),
                    BarHeight() - ByDevice(8.0f, 10.0f));
    button->ApplyState();
    button->SetTouchUpInsideCallback(callback);
    return button;
}

_QNGUIButton* NavigationScreen::PlaceButton(_QNGUIButton*& slot, _QNGUIComponent* bar, const char* caption,
                                            _QNTouchCallback* callback, bool primary)
{
    // The old button is deleted, so pointers returned for this slot by earlier calls are no longer
    // valid.
    if (slot)
    {
        slot->RemoveFromParent();
        delete slot;
    }
    // At the bar's right end, as after a flexible space.
    slot = MakeButton(caption, callback, primary);
    bar->AddSubview(slot);
    slot->SetPosition(GetWidth() - Inset() - slot->GetWidth(), std::trunc((BarHeight() - slot->GetHeight()) / 2.0f));
    return slot;
}

_QNGUIButton* NavigationScreen::SetRightButton(const char* caption, _QNTouchCallback* callback)
{
    PlaceButton(_rightButton, _navigationBar, caption, callback, false);
    // The new button's width changes the room left for the title, so the same text is laid out
    // again.
    SetTitle(_title.c_str());
    return _rightButton;
}

void NavigationScreen::SetBackButtonVisible(bool visible)
{
    _backButton->_visible = visible;
}

_QNGUIButton* NavigationScreen::SetToolbarButton(const char* caption, _QNTouchCallback* callback, bool primary)
{
    // Does not show the toolbar; that takes SetToolbarHidden(false).
    return PlaceButton(_toolbarButton, _toolbar, caption, callback, primary);
}

void NavigationScreen::SetToolbarHidden(bool hidden)
{
    if (_toolbar->_visible == !hidden)
        return;
    _toolbar->_visible = !hidden;
    // The content gets its new size first, because LayoutContent lets the derived page arrange
    // itself in it. The constructor calls PlaceContent alone, so pages get no LayoutContent call
    // from there.
    PlaceContent();
    LayoutContent();
}

bool NavigationScreen::IsToolbarHidden() const
{
    return !_toolbar->_visible;
}

void NavigationScreen::PlaceContent()
{
    const float bar = BarHeight();
    // On a page 768 high with bars of 44, the content is 724 high, or 680 with the toolbar. The
    // toolbar is positioned even while hidden, ready to be shown.
    const float bottom = _toolbar->_visible ? bar : 0.0f;
    _content->SetPosition(0.0f, bar);
    _content->SetSize(GetWidth(), std::max(0.0f, GetHeight() - bar - bottom));
    _toolbar->SetPosition(0.0f, GetHeight() - bar);
}

bool NavigationScreen::OnBack(_QNGUIComponent*)
{
    screens::PlaySound("button_sound");
    // Pops whichever page is on top of the stack. Without a controller the tap is still used up,
    // with just the sound.
    if (_navigationController)
        _navigationController->popViewController();
    return true;
}

bool NavigationScreen::onCloseButtonClick(_QNGUIComponent*)
{
    screens::PlaySound("button_sound");
    // Leaves the whole stack, not just this page.
    if (_navigationController)
        _navigationController->closeHelp();
    return true;
}
