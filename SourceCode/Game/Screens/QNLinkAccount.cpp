/*
 * Lets the player link an e-mail address, kept in slot 0, and social networks, slots 1 to 4.
 * BuildUI makes a scroll and three pages, of which ShowPage attaches one at a time. Taps send
 * requests, and OnLinkAnswer moves the pages and labels when the server replies; _network
 * remembers the target of the last request, as some answers do not name it. The same panel handles
 * logging out, the newsletter and the account suspension. Alert answers go through the shared cell
 * _self, so they do nothing after the panel is destroyed.
 */
#include "QNLinkAccount.h"

#include "QNAlertPressedFrame.h"
#include "QNBaseAlertObject.h"
#include "QNCallback.h"
#include "QNCheckBox.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNGUI.h"
#include "QNGUIButton.h"
#include "QNGUIEditBox.h"
#include "QNGUIHyperTextBox.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUIScroll.h"
#include "QNGreenButton.h"
#include "QNKeyCode.h"
#include "QNKeyPressCallback.h"
#include "QNLog.h"
#include "QNMessageAlertObject.h"
#include "QNMyPlayer.h"
#include "QNNetworkCallback.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNPinForm.h"
#include "QNPlacement.h"
#include "QNQuestionMark.h"
#include "QNScreensCommon.h"
#include "QNSignInSupport.h"
#include "QNSocialNetworkManager.h"
#include "QNText.h"
#include "QNTextInput.h"
#include "QNTouchCallback.h"

#include <algorithm>
#include <cmath>

using namespace screens;

namespace {

constexpr std::uint64_t kSuspensionQuestionFlags = 0x4A4;  // large, pushed away, unique, picture 3
constexpr std::uint64_t kSuspensionAlertFlags = 0x800A4;   // the account suspension view
constexpr float kPageSeconds = 0.3f;
// The faint texts and the link, as faint as they may be and still read at 4.5:1 on what is behind
// them: the felt of the window, the wood of the band and the dark social frame.
constexpr float kSmallPrintAlpha = 160;
constexpr float kOnWoodAlpha = 200;
constexpr float kUnlinkedAlpha = 130;

// Left to right, as the row shows them.
constexpr struct
{
    // The same number serves as the button's tag, the player's account slot and the index into the
    // button and label arrays.
    int network;
    const char* logo;
} kNetworks[] = {{1, "logo_facebook.png"}, {3, "logo_twitter.png"}, {4, "logo_google.png"}, {2, "logo_vk.png"}};

// False for 0, the e-mail slot, so callers use it to tell a social answer from an e-mail one.
bool IsNetwork(int network)
{
    return network >= 1 && network <= 4;
}

// The e-mail address (0) or a network; the server names nothing else.
bool IsLinkTarget(int network)
{
    if (network >= 0 && network <= 4)
        return true;
    // On false OnLinkAnswer leaves its switch before touching _network, so the remembered target
    // and the shown page stay as they were.
    _QNLog::Instance().WriteFormat(_QNLog::Error, "Account link answer for the unknown network %d; ignored", network);
    return false;
}

// A panel's answer that does nothing once the panel is gone.
class PanelAnswer final : public _QNCallback
{
public:
    using Method = void (_QNLinkAccount::*)(void*);
    // The callback shares a cell that holds the panel's address. The cell lives as long as its
    // last holder, so it can still be read after the panel has gone, unlike a plain pointer to the
    // panel.
    PanelAnswer(std::shared_ptr<_QNLinkAccount*> panel, Method method) : _panel(std::move(panel)), _method(method) {}
    void Invoke(void* argument) override
    {
        if (*_panel)
            ((*_panel)->*_method)(argument);
    }
    // Becomes null together with the cell, so a comparison with a live object cannot match a
    // destroyed panel.
    void* GetTarget() const override { return *_panel; }

private:
    std::shared_ptr<_QNLinkAccount*> _panel;
    Method _method;
};

_QNGUITextBox* MakeText(const char* font, int size, float alpha, const char* text)
{
    auto* box = new _QNGUITextBox();
    box->SetFont(font, size);
    box->SetColor(255, 255, 255, alpha);
    box->SetText(text);
    return box;
}

void Outline(_QNGUITextBox* box, float alpha)
{
    box->SetOutline(true);
    box->SetOutlineColor(0, 0, 0, alpha);
}

}  // namespace

_QNLinkAccount::_QNLinkAccount() : _self(std::make_shared<_QNLinkAccount*>(this))
{
    _enabled = true;
    _touchable = true;
}

// The cell is cleared first, which silences alert answers still waiting elsewhere. Packet handlers
// and the bus subscription hold the panel directly, so they have to be removed by hand.
_QNLinkAccount::~_QNLinkAccount()
{
    *_self = nullptr;
    // _listening is set where the handlers are added, so a panel whose BuildUI did not run, or ran
    // without a client, removes nothing.
    if (_listening && g_QNNetworkClient)
    {
        g_QNNetworkClient->RemoveHandler(kPacketLinkAnswer, this);
        g_QNNetworkClient->RemoveHandler(kPacketServerText, this);
    }
    delete _keyboardCallback;
    // At most one page hangs in the scroll; the others have no parent that would delete them, so
    // the panel owns all three. The attached one is detached first, so the scroll does not keep a
    // pointer to a deleted child.
    for (_QNGUIComponent*& page : _pages)
    {
        if (page)
        {
            page->RemoveFromParent();
            delete page;
        }
        page = nullptr;
    }
    if (g_QNEventBus)
        g_QNEventBus->Unsubscribe(kEventSocialSignIn, this);
}

// Looked up on each call, because the session may be missing. Callers test for null.
_QNMyPlayer* _QNLinkAccount::Player()
{
    return g_QNNetworkClient ? g_QNNetworkClient->_session : nullptr;
}

// For callbacks that may be invoked after the panel has gone, such as an alert's answer. Callbacks
// held by the panel's own buttons use the panel directly.
_QNCallback* _QNLinkAccount::Answer(void (_QNLinkAccount::*method)(void*))
{
    return new PanelAnswer(_self, method);
}

// Takes the callback over: the one before it is replaced, and the destructor deletes the last.
void _QNLinkAccount::SetKeyboardCallback(_QNCallback* callback)
{
    ReplaceOwned(_keyboardCallback, callback);
}

void _QNLinkAccount::BuildUI()
{
    // A second run would build the widgets again, lose the pointers to the first pages and
    // register the packet handlers twice.
    if (_built)
        return;
    _built = true;
    _scroll = new _QNGUIScroll();
    _scroll->_enabled = true;
    _scroll->_touchable = true;
    AddSubview(_scroll);
    _scroll->FillParent();
    _scroll->ShowScrollbar(true);
    _scroll->SetScrollbarStyle(1);
    _scroll->_scrollbarInset = 3;

    auto* header = new _QNGUIComponent();
    header->_enabled = false;  // touches pass through to the page over it
    header->SetSize(PageWidth(), ByDevice(135.0f, 250.0f));
    _scroll->AddSubview(header);
    header->SetAlignment(kLayoutTop | kLayoutCenterX, 0, ByDevice(22.0f, 47.0f));
    auto* picture = new _QNGUIImage();
    picture->SetImage("background_orvaneid.jpg");
    header->AddSubview(picture);
    picture->FillParent();
    // One picture serves both edges of the header: the upper strip is flipped vertically, the
    // lower one is not.
    for (bool top : {true, false})
    {
        auto* strip = new _QNGUIImage();
        strip->SetImage("frame_background_alert.png");
        float naturalWidth = 0, naturalHeight = 0;
        strip->GetNaturalSize(naturalWidth, naturalHeight);
        strip->SetSize(header->GetWidth(), std::trunc(naturalHeight * ByDevice(2.0f, 1.0f)));
        strip->SetFlipY(top);
        header->AddSubview(strip);
        strip->SetAlignment(kLayoutLeft | (top ? kLayoutTop : kLayoutBottom), 0, 0);
    }

    auto* separator = new _QNGUIImage();
    separator->SetImage("deco_delimeter.png");
    separator->SizeToImage();
    _scroll->AddSubview(separator);
    separator->SetAlignment(kLayoutTop | kLayoutCenterX, 0,
                            header->GetMarginY() + header->GetHeight() + ByDevice(15.0f, 20.0f));
    // The running lower edge of what has been placed. The social section, if built, moves it down
    // to the end of the logout button, and the suspension text starts from it.
    float bottom = separator->GetMarginY() + separator->GetHeight();

    const _QNMyPlayer* player = Player();
    // Without a player the section is built as well. With the flag set it is left out together
    // with the logout button, whose pointer must not be used then.
    if (!player || !player->HasFlag(kFlagNoSocialLinks))
    {
        BuildSocialSection(bottom + 5);
        bottom = _logoutButton->GetMarginY() + _logoutButton->GetHeight();
    }

    _suspensionText = new _QNGUIHyperTextBox();
    _suspensionText->SetFont("1", ByDevice(12, 18));
    _suspensionText->SetHorizontalAlignment(1);
    _suspensionText->SetMultiline(true);
    if (!IsTablet())
        _suspensionText->_lineSpacing = -6;
    _suspensionText->SetColor(255, 255, 255, kSmallPrintAlpha);
    _suspensionText->SetLinkColor(110, 215, 100, 255);
    _suspensionText->SetLinkCallback(Answer(&_QNLinkAccount::OnSuspendLinkTapped));
    _suspensionText->_enabled = true;
    _suspensionText->SetText(Text("AccountSuspensionDescription"));
    // Wrapped to its width before its height is read, since the number of lines decides both that
    // height and the content size of the scroll.
    _suspensionText->FitToWidth(ByDevice(346.0f, 510.0f));
    _scroll->AddSubview(_suspensionText);
    _suspensionText->SetAlignment(kLayoutTop | kLayoutCenterX, 0, bottom + ByDevice(25.0f, 50.0f));
    _scroll->SetContentSize(_scroll->GetWidth(), _suspensionText->GetMarginY() + _suspensionText->GetHeight() + 10);

    if (g_QNNetworkClient)
    {
        g_QNNetworkClient->AddHandler(kPacketLinkAnswer,
                                      new _QNPacketCallback<_QNLinkAccount>(this, &_QNLinkAccount::OnLinkAnswer));
        g_QNNetworkClient->AddHandler(kPacketServerText,
                                      new _QNPacketCallback<_QNLinkAccount>(this, &_QNLinkAccount::OnServerText));
        _listening = true;
    }
    // Built up front but not attached; Show or ShowPage picks the first one to appear.
    for (int page : {kPromo, kLinkForm, kLinked})
        _pages[page] = BuildPage(page);
}

void _QNLinkAccount::BuildSocialSection(float top)
{
    auto* frame = new _QNAlertPressedFrame();
    frame->_enabled = true;
    frame->_swallowTouches = false;
    frame->SetSize(ByDevice(346.0f, 510.0f), ByDevice(111.0f, 155.0f));
    _scroll->AddSubview(frame);
    frame->SetAlignment(kLayoutTop | kLayoutCenterX, 0, top);
    _socialFrame = frame;

    _QNGUITextBox* caption = MakeText("2", ByDevice(14, 22), 200, Text("AttachSocialNetwork"));
    caption->SetHorizontalAlignment(1);
    caption->SetSize(frame->GetWidth(), float(ByDevice(14, 22)) + 4);
    frame->AddSubview(caption);
    caption->SetAlignment(kLayoutTop | kLayoutCenterX, 0, 10);

    const float width = ByDevice(52.0f, 68.0f), height = ByDevice(54.0f, 70.0f), logo = ByDevice(50.0f, 64.0f);
    const float gap = ByDevice(30.0f, 40.0f);
    // Twitter and Google sit either side of the middle, Facebook and VK outside them.
    const float y = caption->GetMarginY() + caption->GetHeight() + ByDevice(3.0f, 10.0f);
    // Places the second button so that the row of four is centred. With a frame of 346, buttons of
    // 52 and a gap of 30: 147 - 41 = 106, so the row starts at 24, 106, 188 and 270 and ends at
    // 322, leaving 24 on either side.
    const float middle = std::trunc((frame->GetWidth() - width) / 2) - std::trunc((width + gap) * 0.5f);
    const float xs[] = {middle - width - gap, middle, middle + width + gap, middle + 2 * (width + gap)};
    for (int i = 0; i < 4; ++i)
    {
        const int network = kNetworks[i].network;
        auto* button = new _QNGUIButton();
        // OnSocialButton reads the network back from the tag, so one callback serves all four
        // buttons.
        button->_tag = network;
        button->SetSize(width, height);
        button->SetTapThrottle(true);
        button->SetSwallowTouches(false);
        _QNButtonStateDescription glass;
        glass.SetName("button_glass_account.png", _QNGUIButton::kNormal);
        button->AddImageState(glass);
        _QNButtonStateDescription picture;
        picture.SetName(kNetworks[i].logo, _QNGUIButton::kNormal);
        picture.width = picture.height = logo;
        picture.layoutFlags = kLayoutCenterX | kLayoutCenterY;
        button->AddImageState(picture);
        button->SetTouchUpInsideCallback(
            new _QNDefaultTouchCallback<_QNLinkAccount>(this, &_QNLinkAccount::OnSocialButton));
        frame->AddSubview(button);
        button->SetPosition(xs[i], y);
        // Indexed by network number, not by place in the row: the first button, Facebook, goes to
        // index 1 and the last, VK, to index 2.
        _socialButtons[network] = button;

        _QNGUITextBox* label = MakeText("2", ByDevice(11, 16), kUnlinkedAlpha, Text("Unlinked"));
        label->SetHorizontalAlignment(1);
        // A fifth wider than the button, so the caption has more room: 52 * 1.2 is cut to 62.
        label->SetSize(std::trunc(width * 1.2f), float(ByDevice(11, 16)) + 4);
        PlaceBelowCentered(label, button, 0, 0);
        _socialLabels[network] = label;
    }

    _logoutButton = new _QNGreenButton(kGreenStandard | kGreenLookDimmed);
    _logoutButton->SetText(Text("LogoutButtonTitle"), 1, 1);
    // The dimmed gold is light: a firmer outline keeps the white caption readable.
    if (_QNGUITextBox* caption = _logoutButton->GetCaptionLayer())
        Outline(caption, 160);
    _logoutButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNLinkAccount>(this, &_QNLinkAccount::OnLogoutButton));
    _scroll->AddSubview(_logoutButton);
    _logoutButton->SetAlignment(kLayoutTop | kLayoutCenterX, 0,
                                frame->GetMarginY() + frame->GetHeight() + ByDevice(2.0f, 5.0f));

    // Subscribed here, so a panel without the social section does not listen for sign-in results.
    if (g_QNEventBus)
        g_QNEventBus->Subscribe(kEventSocialSignIn,
                                new _QNDefaultCallback<_QNLinkAccount>(this, &_QNLinkAccount::OnSocialResult));
}

// The smaller of the band's design width and the panel's width: with a band of 800, a panel of 700
// gives 700 and one of 900 gives 800. It needs the panel to have its size already.
float _QNLinkAccount::PageWidth() const
{
    // Our tablet window is narrower than the band: the band takes the whole width then.
    return std::min(ByDevice(400.0f, 800.0f), GetWidth());
}

// Makes one page and returns it without a parent. The link form is a widget of its own type, so it
// is kept in _form as well as in _pages; both point to the same object, which is deleted once,
// through _pages.
_QNGUIComponent* _QNLinkAccount::BuildPage(int which)
{
    const float width = PageWidth(), height = ByDevice(135.0f, 250.0f);
    _QNGUIComponent* page = nullptr;
    if (which == kLinkForm)
    {
        _QNPinForm::Layout layout;
        layout.fieldWidth = std::trunc(GetWidth() * 0.55f);
        layout.pinMaxLength = 4;
        layout.pinPlaceholder = "LinkPinPlaceholder";
        layout.buttonGap = ByDevice(2.0f, 5.0f);
        _form = new _QNPinForm(width, height, layout);
        // _form has to be set before BuildLinkForm runs, as that wires the callbacks on it.
        page = _form;
        BuildLinkForm();
    }
    else
    {
        page = new _QNGUIComponent();
        page->_enabled = true;
        page->SetSize(width, height);
    }
    page->_swallowTouches = false;
    if (which == kPromo)
        BuildPromo(page);
    else if (which == kLinked)
        BuildLinked(page);
    // Added last, after the page's own content, so each of the three pages carries the same hint
    // in its upper right corner.
    auto* hint = new _QNQuestionMark(2);
    hint->SetHelpText(Text("LinkAccountHint"));
    page->AddSubview(hint);
    hint->SetAlignment(kLayoutTop | kLayoutRight, 5, ByDevice(5.0f, 10.0f));
    return page;
}

void _QNLinkAccount::BuildPromo(_QNGUIComponent* page)
{
    _QNGUITextBox* text = MakeText("1", ByDevice(16, 20), 230, Text("AttachToOrvaneIDPromo"));
    Outline(text, 70);
    text->SetHorizontalAlignment(1);
    text->SetMultiline(true);
    text->FitToWidth(ByDevice(300.0f, 500.0f));
    _linkButton = new _QNGreenButton(kGreenMenu);
    _linkButton->SetText(Text("LinkAccount"), 1, 1);
    // Also while the button's shine passes behind the caption.
    if (_QNGUITextBox* caption = _linkButton->GetCaptionLayer())
        Outline(caption, 160);
    _linkButton->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNLinkAccount>(this, &_QNLinkAccount::OnLinkTapped));
    page->AddSubview(text);
    text->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0, ByDevice(-5.0f, 0.0f));
    // Hung below the text because the text's height depends on how the translation wraps at the
    // given width.
    PlaceBelowCentered(_linkButton, text, 0, ByDevice(5.0f, 30.0f));
}

void _QNLinkAccount::BuildLinkForm()
{
    // RequestPin is wired here as a callback and also called directly from OnContinueTapped, which
    // is why its argument goes unused.
    _form->Wire(this, &_QNLinkAccount::OnFieldChanged, &_QNLinkAccount::OnFieldKeyboard, &_QNLinkAccount::OnFieldKey,
                &_QNLinkAccount::OnContinueButton, &_QNLinkAccount::RequestPin);
}

// Builds the page with empty values; ShowPage fills in the address and the newsletter state each
// time the page comes up.
void _QNLinkAccount::BuildLinked(_QNGUIComponent* page)
{
    const bool tablet = IsTablet();
    auto* block = new _QNGUIComponent();
    block->_enabled = true;
    block->_swallowTouches = false;
    // Starts at the full page height, as its content has yet to be measured, and is shrunk to fit
    // at the end.
    block->SetSize(page->GetWidth(), page->GetHeight());
    page->AddSubview(block);

    auto label = [&](const char* key) {
        _QNGUITextBox* text = MakeText("2", ByDevice(16, 20), 230, Text(key));
        Outline(text, 127);
        text->SetHorizontalAlignment(2);
        text->SetSize(ByDevice(180.0f, 250.0f), float(ByDevice(16, 20)) + 4);
        return text;
    };
    _QNGUITextBox* account = label("Account");
    block->AddSubview(account);
    account->SetPosition(ByDevice(0.0f, 30.0f), 0);

    const int addressSize = ByDevice(18, 26);
    _linkedEmailText = MakeText("2", addressSize, 230, "");
    Outline(_linkedEmailText, 127);
    PlaceRightOf(_linkedEmailText, account, ByDevice(20.0f, 35.0f), -ByDevice(1.0f, 4.0f));

    _QNGUITextBox* newsletter = label("NewsletterInfo");
    // The address is set in a larger font than its label, so its size is added to the gap: 8 + 18
    // = 26 with the first values.
    PlaceBelow(newsletter, account, 0, ByDevice(8.0f, 25.0f) + float(addressSize));

    _newsletterBox = new _QNCheckBox();
    _newsletterBox->SetCallbacks(new _QNDefaultCallback<_QNLinkAccount>(this, &_QNLinkAccount::OnNewsletterChanged),
                                 nullptr);
    PlaceRightOf(_newsletterBox, newsletter, ByDevice(15.0f, 30.0f), -1);

    _QNGUITextBox* question = MakeText("1", ByDevice(12, 18), kOnWoodAlpha, Text("QuestionSubscription"));
    question->SetMultiline(true);
    const float boxX = _newsletterBox->GetMarginX();
    // On a tablet the text runs from the box's left edge to 10 short of the right: a block 800
    // wide with the box at 310 leaves 480. Otherwise it takes three quarters of the block.
    question->FitToWidth(tablet ? block->GetWidth() - boxX - 10 : std::trunc(block->GetWidth() * 0.75f));
    block->AddSubview(question);
    question->SetAlignment(kLayoutTop | kLayoutRight, 10,
                           _newsletterBox->GetMarginY() + _newsletterBox->GetHeight());

    // The block sits on the page's bottom, as tall as what it holds.
    const float height = question->GetMarginY() + question->GetHeight();
    // Shrunk before it is aligned to the bottom, so the lower edge of the text, not empty space,
    // ends up near the page's edge.
    block->SetSize(page->GetWidth(), height);
    block->SetAlignment(kLayoutLeft | kLayoutBottom, 0, ByDevice(5.0f, 25.0f));
}

// A number outside the three pages gives null, which makes ShowPage do nothing.
_QNGUIComponent* _QNLinkAccount::GetPage(int page) const
{
    return page >= kPromo && page <= kLinked ? _pages[page] : nullptr;
}

// There is no stored page number: a page counts as shown while it has a parent. The result is -1
// before the first ShowPage.
int _QNLinkAccount::GetShownPage() const
{
    for (int page : {kPromo, kLinkForm, kLinked})
        if (_pages[page] && _pages[page]->GetParent())
            return page;
    return -1;
}

// Null until BuildUI has made the form; the two getters after it follow the same rule.
_QNTextInput* _QNLinkAccount::GetEmailInput() const
{
    return _form ? _form->GetEmailInput() : nullptr;
}

_QNTextInput* _QNLinkAccount::GetPinInput() const
{
    return _form ? _form->GetPinInput() : nullptr;
}

_QNGreenButton* _QNLinkAccount::GetContinueButton() const
{
    return _form ? _form->GetContinueButton() : nullptr;
}

_QNGUIButton* _QNLinkAccount::GetSocialButton(int network) const
{
    return IsNetwork(network) ? _socialButtons[network] : nullptr;
}

_QNGUITextBox* _QNLinkAccount::GetSocialLabel(int network) const
{
    return IsNetwork(network) ? _socialLabels[network] : nullptr;
}

// Brings the panel in line with the player's data. A linked address in slot 0 chooses the linked
// page, otherwise the promo page shows; the four labels follow their own slots. Without a player,
// or before BuildUI, nothing but the scroll changes.
void _QNLinkAccount::Show()
{
    if (_scroll)
        _scroll->ScrollToTop();
    const _QNMyPlayer* player = Player();
    if (!player || !_built)
        return;
    ShowPage(player->GetLinkedAccount(0) ? kLinked : kPromo);
    // With this flag the social labels were not built, so there is nothing to refresh.
    if (player->HasFlag(kFlagNoSocialLinks))
        return;
    for (int network : {1, 3, 4, 2})
        SetLinkState(network, player->GetLinkedAccount(network) != nullptr);
}

// Swaps the attached page. All conditions are tested before the old page is taken out, so a
// refused call leaves it in place.
void _QNLinkAccount::ShowPage(int which)
{
    const _QNMyPlayer* player = Player();
    _QNGUIComponent* page = GetPage(which);
    if (!player || !page || !_scroll)
        return;
    for (_QNGUIComponent* attached : _pages)
        if (attached && attached->GetParent())
            attached->RemoveFromParent();
    // In at its place over the header, wherever the scroll stands; the scroll then comes back up.
    page->SetAlignment(kLayoutTop | kLayoutCenterX, 0, ByDevice(20.0f, 45.0f) - _scroll->GetOffsetY());
    _scroll->ScrollToAnimated(0, 0, kPageSeconds);
    _scroll->AddSubview(page);
    // Has to follow AddSubview, because ResetForm acts on an attached form alone.
    if (which == kLinkForm)
        ResetForm();
    else if (which == kLinked)
    {
        _linkedEmailText->SetText(player->GetLinkedAccount(0));
        // The width is what remains to the right of the address's left edge, held to at least 1 so
        // a narrow page cannot ask for a zero or negative width.
        _linkedEmailText->FitToWidth(std::max(1.0f, page->GetWidth() - _linkedEmailText->GetMarginX()));
        _newsletterBox->SetChecked(player->HasFlag(kFlagNewsletter));
    }
}

void _QNLinkAccount::SetLinkState(int network, bool linked)
{
    _QNGUITextBox* label = GetSocialLabel(network);
    // Covers both an unknown network and a panel whose social section was not built.
    if (!label || !GetSocialButton(network))
        return;
    label->SetText(Text(linked ? "Linked!" : "Unlinked"));
    if (linked)
        label->SetColor(113, 198, 57, 240);
    else
        label->SetColor(255, 255, 255, kUnlinkedAlpha);
}

void _QNLinkAccount::ResetForm()
{
    if (_form && _form->GetParent())
        _form->Reset(kGreenLookEnabled);
}

void _QNLinkAccount::ShowCentreToast(const char* key)
{
    if (!g_QNGUIManager)
        return;
    // Corners 0 and 2 lie opposite each other, so their mean is the middle of the panel: (100, 40)
    // and (500, 640) give (300, 340).
    const _QNPoint* quad = GetQuad();
    g_QNGUIManager->ShowToast(Text(key), true, (quad[0].x + quad[2].x) / 2, (quad[0].y + quad[2].y) / 2, 2.5f, 255,
                              255, 255, 255);
}

// ---- e-mail ----

bool _QNLinkAccount::OnLinkTapped(_QNGUIComponent*)
{
    PlaySound("button_sound");
    ShowPage(kLinkForm);
    return true;
}

bool _QNLinkAccount::OnContinueButton(_QNGUIComponent*)
{
    OnContinueTapped();
    return true;
}

void _QNLinkAccount::OnContinueTapped()
{
    // Does nothing unless the form is the attached page, so a late tap or key cannot send a
    // request from a hidden form.
    if (!_form || !_form->GetParent())
        return;
    // The form checks its own fields and names the next step; with other results than these two,
    // nothing is sent.
    switch (_form->Continue())
    {
    case _QNPinForm::Step::kSendPin:
        SendLink(0, _form->EmailText(), _form->PinText());
        // Both boxes stay locked while the server checks the PIN. An answer that the address is
        // already in use unlocks them in OnLinkAnswer.
        _form->EnableBoxes(false, false);
        break;
    case _QNPinForm::Step::kRequestPin:
        RequestPin();
        break;
    default:
        break;
    }
}

void _QNLinkAccount::RequestPin(void*)
{
    // Marks the pending request as an e-mail one, so that a later wait answer, which names no
    // network, is applied to the form.
    _network = 0;
    if (g_QNNetworkClient)
    {
        auto* packet = new _QNNetworkPacket(256);
        // The first byte tells the two requests on this packet apart: 0 asks for a PIN and is
        // followed by the address, while SendLink writes 2.
        packet->WriteByte(0);
        packet->WriteString(_form->EmailText(), " ");
        g_QNNetworkClient->Send(kPacketLink, packet);
    }
    _form->SetBusy(_QNPinForm::kBusySeconds, false);
    // The address is locked so that it stays the one the PIN was asked for while the request is
    // under way.
    _form->GetEmailInput()->GetEditBox()->SetEnabled(false);
}

// Asks the server to link one target. For e-mail the login is the address and comes with its PIN;
// for a network it is the user's id there and pin is null, so the packet ends after the login.
void _QNLinkAccount::SendLink(int network, const char* login, const char* pin)
{
    _network = network;
    if (g_QNNetworkClient)
    {
        auto* packet = new _QNNetworkPacket(256);
        packet->WriteByte(2);
        packet->WriteByte(network);
        packet->WriteString(login, " ");
        if (pin)
            packet->WriteString(pin, " ");
        g_QNNetworkClient->Send(kPacketLink, packet);
    }
    // Only the e-mail form has a busy state to show here; a social request runs under the overlay
    // that the answer takes down.
    if (network == 0 && _form)
        _form->SetBusy(_QNPinForm::kBusySeconds, false);
}

void _QNLinkAccount::OnFieldChanged(void* editBox)
{
    if (!_form)
        return;
    // Both edit boxes report here and are told apart by pointer. A change of the PIN touches the
    // button's look alone; a change of the address can alter the stage.
    if (editBox == _form->GetPinInput()->GetEditBox())
    {
        _form->GetContinueButton()->SetLook(_form->IsPinEmpty() ? kGreenLookDisabled : kGreenLookEnabled);
        return;
    }
    // Editing the address goes back to the e-mail stage, keeping what was typed.
    _form->ForgetSentEmail(editBox, kGreenLookEnabled);
}

// Passes the edit box on to the panel's host, if it has installed a callback.
void _QNLinkAccount::OnFieldKeyboard(void* editBox)
{
    if (_keyboardCallback)
        _keyboardCallback->Invoke(editBox);
}

bool _QNLinkAccount::OnFieldKey(int32_t keyCode, _QNGUIComponent*)
{
    if (!_form || !_form->GetParent())
        return false;
    _QNGUIEditBox* email = _form->GetEmailInput()->GetEditBox();
    _QNGUIEditBox* pin = _form->GetPinInput()->GetEditBox();
    switch (keyCode)
    {
    case kKeyKeyboardHidden:
        _form->KeyboardHidden(_keyboardCallback);
        return true;
    // Return moves the focus or presses Continue, depending on the stage. With "1234" in a focused
    // PIN box the button is clicked; with that box focused but empty it just loses the focus. In
    // the e-mail stage a focused, filled address falls through to the click.
    case kKeyReturn:
        if (_form->IsPinStage())
        {
            if (email->IsFocused() && _form->IsEmailEmpty())
            {
                // An empty address in the PIN stage has nothing to submit, so the key ends here
                // without reaching the click.
                email->Unfocus();
                return true;
            }
        }
        else if (!email->IsFocused())
            email->Focus();
        else if (_form->IsEmailEmpty())
            email->Unfocus();
        if (!pin->IsFocused() || !_form->IsPinEmpty())
            SimulateClick(_form->GetContinueButton());
        else
            pin->Unfocus();
        return true;
    default:
        return false;
    }
}

// ---- the server's answers ----

bool _QNLinkAccount::OnLinkAnswer(_QNNetworkPacket* packet)
{
    // The status byte decides which fields follow, so each case reads its own. Cases leave by
    // break, not return, so that the packet is deleted at the end.
    const int status = packet->ReadByte();
    switch (status)
    {
    case 1:
        if (_form)
        {
            char* address = packet->ReadString();
            _form->ShowPinStage(address, "LinkAccount");
            // The string read from the packet belongs to this method, and the form is done with it
            // once ShowPinStage returns.
            delete[] address;
        }
        break;
    case 3:
    {
        const int network = packet->ReadByte();
        if (!IsLinkTarget(network))
            break;
        // Taken from the answer rather than from memory, since another request may have been
        // started in the meantime.
        _network = network;
        ShowCentreToast("YourAccountLinked");
        _QNMyPlayer* player = Player();
        if (IsNetwork(_network))
        {
            if (g_QNGUIManager)
                g_QNGUIManager->HideBusyOverlay();
            // The answer names the network but not the user, so the id comes from the social
            // manager. If it is unknown, the label still changes but the slot is left as it was.
            const char* id = g_QNSocialNetworkManager ? g_QNSocialNetworkManager->GetUserId(_network) : nullptr;
            if (player && id)
                player->SetLinkedAccount(_network, id);
            SetLinkState(_network, true);
        }
        else if (_form)
        {
            _form->StopBusy();
            if (g_QNGUI)
                g_QNGUI->DropFocus();
            // Stored before ShowPage, which reads the address for the linked page from this very
            // slot.
            if (player && _form->GetSentEmail())
                player->SetLinkedAccount(0, _form->GetSentEmail()->c_str());
            ShowPage(kLinked);
        }
        PlaySound("request");
        break;
    }
    case 4:
    {
        const int32_t seconds = packet->ReadInt();
        // Only the wait of a PIN: a social request's answer does not block the form.
        if (_network == 0 && _form)
            _form->WaitAfterWrongPin(seconds);
        break;
    }
    case 5:
    {
        const int network = packet->ReadByte();
        if (!IsLinkTarget(network))
            break;
        _network = network;
        if (IsNetwork(_network))
        {
            if (g_QNGUIManager)
                g_QNGUIManager->HideBusyOverlay();
            // The network account could not be linked, so its sign-in is ended and the player can
            // try with another.
            if (g_QNSocialNetworkManager)
                g_QNSocialNetworkManager->LogOut(_network);
        }
        else if (_form)
        {
            _form->StopBusy();
            // Undoes the lock set when the PIN was sent, so that another address can be typed.
            _form->EnableBoxes(true, true);
            _QNGUIEditBox* email = _form->GetEmailInput()->GetEditBox();
            email->SetText("");
            email->Focus();
        }
        PlaySound("request");
        // The alert takes the focus while it shows: its answer gives it back to the address.
        if (g_QNGUIManager)
            g_QNGUIManager->ShowMessageAlert(
                Text("AlertError"),
                Text(IsNetwork(_network) ? "SocNetworkAlreadyExistException" : "EmailAlreadyExistException"),
                Text("OK"), nullptr, IsNetwork(_network) ? nullptr : Answer(&_QNLinkAccount::OnAddressUsedAnswer), 0);
        break;
    }
    case 7:
    {
        // This answer names no target, so the one remembered in _network is cleared. For e-mail
        // this must come before the promo page is shown.
        if (_QNMyPlayer* player = Player())
            player->SetLinkedAccount(_network, nullptr);
        if (g_QNGUIManager)
            g_QNGUIManager->HideBusyOverlay();
        if (IsNetwork(_network))
            SetLinkState(_network, false);
        else
            ShowPage(kPromo);
        PlaySound("request");
        break;
    }
    default:
        break;
    }
    delete packet;
    return true;
}

void _QNLinkAccount::OnAddressUsedAnswer(void*)
{
    // Tested again because the page may have changed while the alert was open.
    if (_form && _form->GetParent())
        _form->GetEmailInput()->GetEditBox()->Focus();
}

// The form's result is passed on as the handler's own; without a form the packet is reported as
// not taken.
bool _QNLinkAccount::OnServerText(_QNNetworkPacket* packet)
{
    return _form && _form->TakeServerText(packet, false);
}

// ---- social networks ----

bool _QNLinkAccount::OnSocialButton(_QNGUIComponent* sender)
{
    // A missing sender becomes 0, which is the e-mail slot and is turned away by OnSocialTapped.
    OnSocialTapped(sender ? sender->_tag : 0);
    return true;
}

void _QNLinkAccount::OnSocialTapped(int network)
{
    const _QNMyPlayer* player = Player();
    // A network that is already linked does not start a second sign-in. Without a player the check
    // is skipped and the sign-in goes ahead.
    if (!IsNetwork(network) || (player && player->GetLinkedAccount(network)))
        return;
    signin::BeginSocialSignIn(network, Answer(&_QNLinkAccount::OnSocialTimeout), _QNPinForm::kBusySeconds, this,
                              &_QNLinkAccount::OnSocialResult);
}

void _QNLinkAccount::OnSocialTimeout(void*)
{
    if (g_QNGUIManager)
    {
        g_QNGUIManager->HideBusyOverlay();
        g_QNGUIManager->ShowServerError(kServerErrorWeb);
    }
}

// The argument packs the network and the outcome bits into one value. A sign-in leads on to the
// link request, a sign-out is no failure and is ignored, and what remains ends the attempt.
void _QNLinkAccount::OnSocialResult(void* argument)
{
    int network = 0, outcome = 0;
    signin::SplitSocialCode(argument, network, outcome);
    if (outcome & _QNSocialNetworkManager::kSignedIn)
    {
        const char* id = g_QNSocialNetworkManager ? g_QNSocialNetworkManager->GetUserId(network) : nullptr;
        // The overlay is left up here on purpose of the flow: the link request follows, and the
        // server's answer 3 or 5 hides it.
        if (IsNetwork(network) && id)
            SendLink(network, id, nullptr);
        return;
    }
    if (outcome & _QNSocialNetworkManager::kSignedOut)
        return;
    if (g_QNGUIManager)
        g_QNGUIManager->HideBusyOverlay();
    // A timeout shows the error at all times, a failure just when there is no connection. A
    // failure while online, and an outcome with neither bit, closes the overlay quietly.
    const bool error = (outcome & _QNSocialNetworkManager::kTimedOut) ||
                       ((outcome & _QNSocialNetworkManager::kFailed) && !IsInternetAvailable());
    if (error && g_QNGUIManager)
        g_QNGUIManager->ShowServerError(kServerErrorWeb);
}

// ---- logging out, the newsletter and deleting the account ----

bool _QNLinkAccount::OnLogoutButton(_QNGUIComponent*)
{
    OnLogoutTapped();
    return true;
}

// Logging out is offered only if at least one account is linked, as the player would otherwise
// have no way back shown here. The confirmation's answer arrives in OnLogoutAnswer.
void _QNLinkAccount::OnLogoutTapped()
{
    PlaySound("request");
    if (!g_QNGUIManager)
        return;
    const _QNMyPlayer* player = Player();
    bool linked = false;
    // Goes through all slots, the e-mail address in 0 included. Without a player the loop does not
    // run and the refusal is shown.
    for (int slot = 0; player && slot < _QNMyPlayer::kLinkedAccounts; ++slot)
        linked |= player->GetLinkedAccount(slot) != nullptr;
    if (linked)
        g_QNGUIManager->ShowMessageAlert(Text("AlertWarning"), Text("Logout"), Text("No"), Text("Yes"),
                                         Answer(&_QNLinkAccount::OnLogoutAnswer), 0);
    else
        g_QNGUIManager->ShowMessageAlert(Text("AlertAttention"), Text("Can'tLogoutNeedToLink"), Text("OK"), nullptr,
                                         nullptr, 0);
}

void _QNLinkAccount::OnLogoutAnswer(void* button)
{
    const auto* tapped = static_cast<const _QNGUIComponent*>(button);
    // Tag 1 is the second button, "Yes"; a null button, like "No", leaves everything as it is.
    if (!tapped || tapped->_tag != 1)
        return;
    if (g_QNNetworkClient)
        g_QNNetworkClient->Send(kPacketLogout, new _QNNetworkPacket(16));
    // From here on sign-in results no longer reach this panel, so one that comes late cannot send
    // a link request during the logout.
    if (g_QNEventBus)
        g_QNEventBus->Unsubscribe(kEventSocialSignIn, this);
}

// Called after the box has changed, so IsChecked gives the new state. Subscribing is sent at once;
// unsubscribing waits for the player's answer while the box already shows unchecked.
void _QNLinkAccount::OnNewsletterChanged(void*)
{
    if (_newsletterBox->IsChecked())
    {
        SendNewsletter();
        return;
    }
    PlaySound("request");
    if (g_QNGUIManager)
        g_QNGUIManager->ShowMessageAlert(Text("AlertConfirmation"), Text("UnsubscribeAlert"), Text("Cancel"),
                                         Text("Yes"), Answer(&_QNLinkAccount::OnUnsubscribeAnswer), 0);
}

void _QNLinkAccount::OnUnsubscribeAnswer(void* button)
{
    const auto* tapped = static_cast<const _QNGUIComponent*>(button);
    if (tapped && tapped->_tag == 1)
        SendNewsletter();
    else
        _newsletterBox->SetChecked(true);
}

// Sends the state of the box and sets the local flag right away, without waiting for a reply, so
// the next ShowPage shows the same choice.
void _QNLinkAccount::SendNewsletter()
{
    const bool subscribed = _newsletterBox->IsChecked();
    if (g_QNNetworkClient)
    {
        auto* packet = new _QNNetworkPacket(16);
        packet->WriteByte(1);
        packet->WriteBool(subscribed);
        g_QNNetworkClient->Send(kPacketNewsletter, packet);
    }
    if (_QNMyPlayer* player = Player())
        player->SetFlag(kFlagNewsletter, subscribed);
}

// First of two steps: this question leads through OnSuspendAnswer to the account suspension alert.
// Nothing is sent to the server in either step.
void _QNLinkAccount::OnSuspendLinkTapped(void*)
{
    if (!g_QNGUIManager)
        return;
    auto* model = new _QNMessageAlertObject();
    model->SetText(Text("AccountSuspensionConfirmation"));
    model->SetTitle(Text("AlertWarning"))
        ->SetLeftButtonText(Text("Cancel"))
        ->SetRightButtonText(Text("Continue"))
        ->SetCallback(Answer(&_QNLinkAccount::OnSuspendAnswer));
    model->AddFlags(kSuspensionQuestionFlags);
    g_QNGUIManager->EnqueueAlert(model);
}

void _QNLinkAccount::OnSuspendAnswer(void* button)
{
    const auto* tapped = static_cast<const _QNGUIComponent*>(button);
    if (!tapped || tapped->_tag != 1 || !g_QNGUIManager)
        return;
    _QNMyPlayer* player = Player();
    const char* name = player ? player->GetName() : nullptr;
    auto* model = new _QNMessageAlertObject();
    // A missing player or name becomes an empty text, so the template is still filled with a valid
    // string.
    model->SetText(Format("AccountSuspensionConfirmation2", {name ? name : ""}).c_str());
    // The model carries the player as a plain pointer, not a copy, and it may be null here.
    model->SetUserData(player);
    model->AddFlags(kSuspensionAlertFlags);
    g_QNGUIManager->EnqueueAlert(model);
}
