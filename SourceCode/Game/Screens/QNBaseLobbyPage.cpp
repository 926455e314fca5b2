/*
 * Gives lobby pages their common frame: a content container filling the page and, beside it rather
 * than inside it, a loading overlay. Because the two are siblings, ShowLoading can dim the content
 * without dimming the overlay. The overlay is created on first use, found again by its tag, and
 * only hidden by HideBusy, so one instance serves every wait. Tables go into the container through
 * AddTable and leave through DeleteTable.
 */
#include "QNBaseLobbyPage.h"

#include "QNGUIColorAnimation.h"
#include "QNGUIImage.h"
#include "QNGUIPulseAnimation.h"
#include "QNGUITable.h"
#include "QNGUITextBox.h"
#include "QNLoading.h"
#include "QNScreensCommon.h"

using screens::ByDevice;

namespace {

constexpr float kFade = 0.15f;

}  // namespace

_QNBaseLobbyPage::_QNBaseLobbyPage()
{
    _enabled = true;
    _touchable = true;
    _swallowTouches = false;
    _content = new _QNGUIComponent();
    _content->_enabled = true;
    _content->_touchable = true;
    _content->_swallowTouches = false;
    AddSubview(_content);
    _content->FillParent();
}

void _QNBaseLobbyPage::AddTitle(const char* title, _QNGUIComponent* parent)
{
    if (!parent)
        return;
    const float height = ByDevice(25.0f, 40.0f);
    auto* shine = new _QNGUIImage();
    shine->SetImage("lobby_top_pannel_active_shine.png");
    shine->SetFlipY(true);
    shine->SetSize(ByDevice(141.0f, 202.0f), height);
    parent->AddSubview(shine);
    shine->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, 0.0f);
    _QNGUIPulseAnimation* pulse = shine->Pulse();
    pulse->_period = 3.0f;
    pulse->_brightnessAmplitude = 0.5f;
    pulse->_pulseBrightness = true;

    auto* text = new _QNGUITextBox();
    text->SetFont("2", ByDevice(16, 25));
    text->SetColor(255, 255, 255, 240);
    text->SetOutline(true);
    text->SetOutlineColor(0, 0, 0, 100);
    text->SetHorizontalAlignment(1);
    text->SetVerticalAlignment(1);
    text->SetText(title);
    // The title is centred across the parent's width at this moment, so the parent must have its
    // size before the call.
    text->SetSize(parent->GetWidth(), height);
    parent->AddSubview(text);
    text->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, 0.0f);

    auto* limiter = new _QNGUIImage();
    limiter->SetImage("menu_limiter_top.png");
    limiter->SetAlpha(170);
    limiter->SetFlipX(true);
    limiter->SetSize(ByDevice(126.0f, 189.0f), ByDevice(6.0f, 9.0f));
    parent->AddSubview(limiter);
    limiter->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, height + 2.0f);
}

void _QNBaseLobbyPage::AddContent(_QNGUIComponent* component)
{
    if (component)
        _content->AddSubview(component);
}

void _QNBaseLobbyPage::ShowLoading(const char* text, _QNCallback* timeout, float seconds)
{
    // The cast is unchecked, so no other direct subview of a page may carry this tag.
    auto* loading = static_cast<_QNLoading*>(FindSubviewByTag(kLoadingTag));
    if (!loading)
    {
        loading = new _QNLoading();
        loading->_tag = kLoadingTag;
        loading->SetBackgroundColor(255, 255, 255, 230);
        // Sized only on creation, from the page's size at that time.
        loading->SetSize(GetWidth(), GetHeight());
        AddSubview(loading);
    }
    else
        BringSubviewToFront(loading);
    loading->Start(text, timeout, seconds);
    loading->Show();
    // Stops the fade at alpha 100, so the content stays faintly visible behind the overlay.
    _content->FadeOut(nullptr, false, kFade)->_endAlpha = 100.0f;
}

void _QNBaseLobbyPage::HideBusy()
{
    auto* loading = static_cast<_QNLoading*>(FindSubviewByTag(kLoadingTag));
    // Without a visible overlay the content was not dimmed, so no fade in is started.
    if (!loading || !loading->_visible)
        return;
    loading->_visible = false;
    _content->FadeIn(nullptr, false, kFade);
}

_QNGUITable* _QNBaseLobbyPage::AddTable(_QNTableCallback* source)
{
    auto* table = new _QNGUITable();
    table->_enabled = true;
    table->_touchable = true;
    table->SetDataSource(source);
    table->ShowScrollbar(true);
    table->SetScrollbarStyle(1);
    AddContent(table);
    table->FillParent();
    return table;
}

// Takes the pointer by reference so the caller's own copy becomes null, which makes a second call
// harmless.
void _QNBaseLobbyPage::DeleteTable(_QNGUITable*& table)
{
    if (!table)
        return;
    // Detached before deletion, so the container keeps no pointer to a dead table.
    table->RemoveFromParent();
    delete table;
    table = nullptr;
}
