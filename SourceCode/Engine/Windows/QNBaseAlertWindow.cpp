/*
 * Gives the alert-like windows their look, their way in and out, and an optional set of tabs with
 * pages. BuildUI dresses the parts by style, Show animates the window in, and closing runs from
 * CloseWith through the end of the animation to OnClosed, where the manager destroys the window.
 * Tabs and pages live in two maps under shared ids; SelectTab sets the current id, from which the
 * tab looks and the attached page are derived. The style has to be set before BuildUI, as layout
 * and animation both depend on it.
 */
#include "QNBaseAlertWindow.h"

#include "DeviceClass.h"
#include "QNButtonStateDescription.h"
#include "QNCallback.h"
#include "QNFlakesEffect.h"
#include "QNGUI.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUIScaleAnimation.h"
#include "QNGUITextBox.h"
#include "QNKeyCode.h"
#include "QNLoading.h"
#include "QNPlacement.h"
#include "QNSoundManager.h"
#include "QNTouchCallback.h"

namespace {

struct AlertStyle
{
    const char* image;
    float content[2][4];  // tablet, phone: left, top, right, bottom
    float title[2][4];
};

// Indexed directly by _style, so the rows must keep the order of the style values, and each use
// checks the range first.
const AlertStyle kStyles[] = {
    {"alert_main_window.png", {{47, 59, 47, 46}, {19, 39, 19, 29}}, {{146, 12, 146, 318}, {93, 8, 93, 212}}},
    {"alert_mini_main_window.png", {{47, 59, 47, 46}, {19, 39, 19, 29}}, {{146, 12, 146, 202}, {93, 8, 93, 134}}},
    {"background_match_notification.png", {{63, 59, 63, 60}, {24, 36, 24, 36}},
     {{272, 8, 272, 577}, {136, 8, 136, 285}}},
};

constexpr float kFade = 0.15f;
constexpr float kPop = 0.35f;
constexpr float kSlideIn = 0.3f;
constexpr float kSlideOut = 0.35f;
constexpr int kSparkleTag = 1000;
constexpr int kBlinkTag = 1001;

// Stores the component under the id; one stored there before leaves the tree and is deleted.
template <class Component>
void Keep(std::map<int, Component*>& components, int id, Component* component)
{
    // A new id yields a null slot; storing the same component again leaves it alone.
    Component*& slot = components[id];
    if (slot && slot != component)
    {
        slot->RemoveFromParent();
        delete slot;
    }
    slot = component;
}

_QNGUIImage* Strip(_QNGUIComponent* parent, const char* image, int flags, float x, float y)
{
    auto* strip = new _QNGUIImage();
    strip->SetImage(image);
    strip->SizeToImage();
    parent->AddSubview(strip);
    strip->SetAlignment(flags, x, y);
    return strip;
}

}  // namespace

// Pages that are not current have no parent, so they are deleted through the map. Each component
// leaves its parent first, which keeps a deleted child out of the tree.
_QNBaseAlertWindow::~_QNBaseAlertWindow()
{
    for (auto& [id, tab] : _tabs)
    {
        tab->RemoveFromParent();
        delete tab;
    }
    for (auto& [id, page] : _pages)
    {
        page->RemoveFromParent();
        delete page;
    }
}

void _QNBaseAlertWindow::BuildUI()
{
    _QNBaseWindow::BuildUI();
    const int device = IsTablet() ? 0 : 1;
    if (_style == kAlertNotification)
    {
        const float x = IsTablet() ? 0.0f : 1.5f;
        Strip(_background, "background_match_notification_top.png", kLayoutTop | kLayoutCenterX, x, 16);
        Strip(_background, "background_match_notification_bottom.png", kLayoutBottom | kLayoutCenterX, x,
              IsTablet() ? 21.0f : 16.0f);
    }
    // The frameless style lies outside this range and gets no picture and no content margins.
    if (_style >= kAlertLarge && _style <= kAlertNotification)
    {
        _background->SetImage(kStyles[_style].image);
        _background->SizeToImage();
        if (_style == kAlertNotification && !IsTablet())
            _background->SetSize(_background->GetWidth(), _background->GetHeight() - 4);
    }
    _frame->SetSize(GetWidth(), GetHeight());
    _background->_enabled = true;
    _background->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0, 0);
    // At the bottom, so the notification strips and the title lie above the content.
    _background->AddSubviewAtBottom(_content);
    if (_style >= kAlertLarge && _style <= kAlertNotification)
    {
        // On a phone the large style's margins 19, 39, 19, 29 leave 262 by 212 of a background of
        // 300 by 280.
        const float* m = kStyles[_style].content[device];
        _content->SetLayout(kLayoutFill, m[0], m[1], m[2], m[3]);
    }
    else
        _content->SetLayout(kLayoutFill, 0, 0, 0, 0);
    _closeButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNBaseAlertWindow>(this, &_QNBaseAlertWindow::OnCloseTapped));
    // Show scales the frame up to 1 from here.
    if (_style == kAlertNotification)
        _frame->SetScale(0.0f);
}

bool _QNBaseAlertWindow::OnCloseTapped(_QNGUIComponent* sender)
{
    // Taps during the opening or closing animation are dropped but still count as handled.
    if (_closing || IsAnimating(_background) || IsAnimating(_closeButton))
        return true;
    // A tap on the close layer is silent; the close key arrives with a null sender and does play
    // the sound.
    if (sender != _closeButton)
        PlayWindowSound("button_sound");
    // An embedded window gets this notice only; closing it is left to its host.
    OnWillClose();
    if (!_embedded && g_QNGUIManager)
        g_QNGUIManager->CloseWindow(_type);
    return true;
}

bool _QNBaseAlertWindow::OnKeyPress(int keyCode)
{
    if (keyCode != kKeyClose)
        return false;
    OnCloseTapped(nullptr);
    return true;
}

void _QNBaseAlertWindow::OnWillShow()
{
    _targetPosition[0] = 0.0f;
    _targetPosition[1] = 0.0f;
}

void _QNBaseAlertWindow::Show()
{
    _closing = false;
    // Has to run before the animations below, which read the target position it sets.
    OnWillShow();
    if (!_embedded && g_QNGUI)
        g_QNGUI->Append(this, kLayerDialog);
    auto* shown = new _QNDefaultCallback<_QNBaseAlertWindow>(this, &_QNBaseAlertWindow::OnShowEnded);
    if (_style == kAlertNotification || _style == kAlertFrameless)
    {
        FadeIn(shown, true, kFade);
        _QNGUIScaleAnimation* pop = _frame->ScaleTo(nullptr, 1.0f, kPop);
        pop->_easing = kEasingSpring;
        pop->_p1 = 0.15f;
        pop->_p2 = 7.0f;
        _frame->SetPosition(_targetPosition[0], _targetPosition[1]);
        return;
    }
    // The callback hangs on this fade of 0.15 seconds, not on the slide of 0.3, so OnShown must
    // not rely on the frame having arrived.
    _closeButton->FadeIn(shown, true, kFade);
    // Starts one frame height above the target area: a frame 768 high begins at y -768.
    _frame->SetPosition(_targetPosition[0], -_frame->GetHeight());
    _frame->MoveTo(nullptr, _targetPosition[0], _targetPosition[1], kSlideIn);
}

void _QNBaseAlertWindow::OnShowEnded(void*)
{
    OnShown();
}

// Takes ownership of the callback in every case. The first call wins; a later one only deletes its
// callback, so the end of closing is reported once.
void _QNBaseAlertWindow::CloseWith(_QNCallback* callback)
{
    if (_closing)
    {
        delete callback;
        return;
    }
    _closing = true;
    // The same split as in Show, so a window leaves the way it came.
    if (_style == kAlertNotification || _style == kAlertFrameless)
    {
        FadeOut(callback, false, kFade);
        _frame->ScaleTo(nullptr, 0.0f, kFade)->_easing = kEasingOut;
        return;
    }
    _closeButton->FadeOut(nullptr, false, kFade);
    // Here the callback goes with the slide, the longer of the two animations, because OnClosed
    // may destroy the window and must not cut the movement short.
    _frame->MoveTo(callback, _frame->GetMarginX(), -_frame->GetHeight(), kSlideOut);
}

void _QNBaseAlertWindow::Close()
{
    CloseWith(new _QNDefaultCallback<_QNBaseAlertWindow>(this, &_QNBaseAlertWindow::OnCloseEnded));
}

void _QNBaseAlertWindow::OnCloseEnded(void*)
{
    OnClosed();
}

void _QNBaseAlertWindow::OnClosed()
{
    // The window may be deleted by this call, so nothing may follow it. A class the manager does
    // not hold by type overrides this.
    if (g_QNGUIManager)
        g_QNGUIManager->DestroyWindow(_type);
}

void _QNBaseAlertWindow::Detach()
{
    RemoveFromParent();
}

void _QNBaseAlertWindow::HideBusy()
{
    HideBusyIndicator(_style != kAlertNotification);
}

void _QNBaseAlertWindow::SetTitle(const char* text)
{
    // A second title replaces the first, which is detached before it is deleted.
    if (_title)
    {
        _title->RemoveFromParent();
        delete _title;
    }
    auto* title = new _QNGUITextBox();
    title->SetText(text);
    title->SetColor(255, 255, 255, 240);
    title->SetFont("2", IsTablet() ? 26 : 18);
    title->SetOutline(true);
    title->SetOutlineColor(0, 0, 0, 100);
    title->_autoShrink = true;
    title->SetHorizontalAlignment(1);
    title->SetVerticalAlignment(1);
    if (_style >= kAlertLarge && _style <= kAlertNotification)
    {
        const float* m = kStyles[_style].title[IsTablet() ? 0 : 1];
        title->SetLayout(kLayoutFill, m[0], m[1], m[2], m[3]);
    }
    _background->AddSubview(title);
    _title = title;
}

// ---- tabs ----

_QNGUIButton* _QNBaseAlertWindow::AddTab(int id, const char* image)
{
    // Moves the window aside by 65 on these tablets to make room for the tabs on its left.
    if (IsTablet() && (DeviceClassFlags & kDeviceClassAr43))
        _background->SetAlignment(kLayoutCenterX | kLayoutCenterY, 65, 0);
    auto* tab = new _QNGUIButton();
    tab->_tag = id;
    const float w = IsTablet() ? 178.0f : 92.0f, h = IsTablet() ? 145.0f : 75.0f;
    tab->SetSize(w, h);
    // The middle of the right edge is the fixed point, so a tab scaled down in UpdateTabs stays
    // against the window.
    tab->SetAnchor(1.0f, 0.5f);
    tab->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNBaseAlertWindow>(this, &_QNBaseAlertWindow::OnTabTapped));
    // Counts the tabs already kept, before this one is stored. On a tablet the steps are 145 - 25
    // = 120 from 90, so the tabs sit at 90, 210 and 330; on a phone at 55, 120 and 185.
    const float dy = (h - (IsTablet() ? 25.0f : 10.0f)) * static_cast<float>(_tabs.size()) + (IsTablet() ? 90.0f : 55.0f);
    PlaceLeftOf(tab, _background, IsTablet() ? -85.0f : -35.0f, dy);

    // UpdateTabs finds the layers by position: 0 the back, 1 the coloured picture, 2 the same
    // picture greyed and darkened. The order of the AddImageState calls must not change.
    _QNButtonStateDescription back;
    back.SetName("store_lobby_active.png", 0);
    tab->AddImageState(back);
    _QNButtonStateDescription picture;
    picture.SetName(image, 0);
    tab->AddImageState(picture);
    _QNButtonStateDescription grey;
    grey.SetName(image, 0);
    grey.colorMode = _QNButtonStateDescription::kStateBrightness;
    grey.brightness[0] = grey.brightness[1] = -0.2f;
    tab->AddImageState(grey)->SetSaturation(-1.0f);

    const float sx = IsTablet() ? 23.0f : 11.0f, sy = IsTablet() ? 32.0f : 13.0f;
    const float ew = IsTablet() ? 4.0f : 2.0f, eh = IsTablet() ? 81.0f : 38.0f;
    auto sparkles = [&](int tag, float spread, float dx, float dyDir, float wobbleX, float wobbleY, int count, float r,
                        float g, float b) {
        auto* effect = new _QNFlakesEffect();
        effect->_tag = tag;
        effect->SetPosition(sx, sy);
        effect->SetSize(ew, eh);
        // Hidden until UpdateTabs finds the effect by its tag on the active tab.
        effect->_visible = false;
        effect->_speedFactor = tag == kSparkleTag ? 1.0f : 2.0f;
        effect->_spread = spread;
        effect->_direction[0] = dx;
        effect->_direction[1] = dyDir;
        effect->_wobble[0] = wobbleX;
        effect->_wobble[1] = wobbleY;
        effect->_holdTime = 0.6f;
        effect->AddSparkles(count, r, g, b, 255);
        tab->AddSubview(effect);
    };
    const float drift = IsTablet() ? 50.0f : 25.0f;
    sparkles(kSparkleTag, 60, 0.5f, 0.2f, drift, -drift, 4, 231, 193, 14);
    sparkles(kBlinkTag, 60, 0.5f, -0.1f, 0, 0, 6, 231, 139, 20);
    Keep(_tabs, id, tab);
    return tab;
}

bool _QNBaseAlertWindow::OnTabTapped(_QNGUIComponent* sender)
{
    // A tap on the current tab changes nothing and makes no sound.
    if (sender && sender->_tag != _currentTab)
    {
        SelectTab(sender->_tag);
        // After the switch the focus could still be on a component of the page just taken off.
        if (g_QNGUI)
            g_QNGUI->DropFocus();
        PlayWindowSound("tab_sound");
    }
    return true;
}

// The page is attached at once, so before the first SelectTab all added pages lie on the content
// together. FillParent comes after AddContent because it needs the parent.
_QNGUIComponent* _QNBaseAlertWindow::AddPage(int id)
{
    auto* page = new _QNGUIComponent();
    page->_enabled = true;
    AddContent(page);
    page->FillParent();
    Keep(_pages, id, page);
    return page;
}

void _QNBaseAlertWindow::SelectTab(int id)
{
    // An unknown id leaves the selection as it is.
    if (!_tabs.count(id))
        return;
    // Set first, because both calls below work from _currentTab.
    _currentTab = id;
    UpdateTabs();
    ShowCurrentPage();
}

void _QNBaseAlertWindow::UpdateTabs()
{
    for (auto& [id, tab] : _tabs)
    {
        const auto& layers = tab->GetLayers();
        // Too few layers for the fixed indexes below.
        if (layers.size() < 3)
            continue;
        const bool active = id == _currentTab;
        tab->GetStateDescription(_QNButtonStateDescription::kImage).names[0] =
            active ? "store_lobby_active.png" : "store_lobby_not_active.png";
        layers[1].component->_visible = active;
        layers[2].component->_visible = !active;
        for (int tag : {kSparkleTag, kBlinkTag})
            if (_QNGUIComponent* effect = tab->FindSubviewByTag(tag))
                effect->_visible = active;
        // Makes the back image name written above take effect.
        tab->ApplyState();
        tab->SetScale(active ? 1.0f : 0.85f);
        if (_QNGUIComponent* parent = tab->GetParent())
        {
            // The active tab goes directly under the window, the others to the very back, so where
            // tabs overlap the active one lies on top.
            if (active)
                parent->MoveSubviewBelow(tab, _background);
            else
                parent->SendSubviewToBack(tab);
        }
    }
}

void _QNBaseAlertWindow::ShowCurrentPage()
{
    auto current = _pages.find(_currentTab);
    // A tab without a page keeps the page shown before, although the tab itself is already marked
    // active.
    if (current == _pages.end())
        return;
    // Detaches every page, the current one too, then attaches that one alone. The others stay
    // alive in the map with their state.
    for (auto& [id, page] : _pages)
        page->RemoveFromParent();
    _content->AddSubview(current->second);
}

_QNGUIButton* _QNBaseAlertWindow::GetTab(int id) const
{
    // Looks up with find, since indexing the map would add a null entry for an unknown id.
    auto it = _tabs.find(id);
    return it == _tabs.end() ? nullptr : it->second;
}

// The window still owns the page it returns, whether it is attached or not.
_QNGUIComponent* _QNBaseAlertWindow::GetPage(int id) const
{
    auto it = _pages.find(id);
    return it == _pages.end() ? nullptr : it->second;
}
