/*
 * Builds and runs the lobby: a sliding top panel with two sections, side tabs for the pages of the
 * open section, and a holder in which at most one page hangs. The current page number lives in the
 * config, and section looks, tabs and pages are all derived from it, so it has to be written
 * before they are refreshed. Show slides the lobby in and asks the server to enter; the state
 * packet that answers marks the lobby as entered, and later update packets are handed to the
 * online pages. Leave reverses this, and the lobby detaches itself when the slide has ended.
 * Signing in or losing the connection swaps the online pages with a login panel.
 */
#include "QNLobby.h"

#include "QNAdvertisement.h"
#include "QNBackButton.h"
#include "QNBadge.h"
#include "QNBaseLobbyPage.h"
#include "QNCallback.h"
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFlakesEffect.h"
#include "QNFriendsLobbyPage.h"
#include "QNGUIButton.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUIMoveAnimation.h"
#include "QNGUITextBox.h"
#include "QNGreenButton.h"
#include "QNIntent.h"
#include "QNKeyCode.h"
#include "QNLog.h"
#include "QNMenuScreen.h"
#include "QNNetworkCallback.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNQuickLobbyPage.h"
#include "QNScreensCommon.h"
#include "QNTopPanel.h"
#include "QNTournamentLobbyPage.h"
#include "QNTrainAILobbyPage.h"
#include "QNTrainTwoLobbyPage.h"

#include <cmath>

using screens::ByDevice;
using screens::IsSignedIn;
using screens::MakeContainer;

namespace {

// The lobby's own desktop keys for the two sections.
constexpr int kKeyOnlineSection = 9;
constexpr int kKeyTrainingSection = 10;


// Indexed by page number, so the order here has to follow the page constants and not the numbers
// in the picture names.
const char* const kTabPictures[_QNLobby::kPageCount] = {"button_lobby_2.png", "button_lobby_4.png",
                                                        "button_lobby_3.png", "button_menu_mode_1.png",
                                                        "button_menu_mode_2.png"};

// The image takes the size of its picture at once, because the constructor reads the widths of the
// edge pictures to work out the stretch between them.
_QNGUIImage* MakeImage(const char* name)
{
    auto* image = new _QNGUIImage();
    image->SetImage(name);
    image->SizeToImage();
    return image;
}

// The tab's first tab position in its section: pages 0 and 3 first, 1 and 4 second, 2 third.
int SlotOf(int page)
{
    // Page 4 gives 1, so the second training tab gets the same height on the screen as the second
    // online tab. The two sections can share places because ArrangeTabs shows one section at a
    // time.
    return page < 3 ? page : page - 3;
}

}  // namespace

// Everything is created once, here, and stays hidden or off the screen until Show. The order
// matters: the page holder must be placed before the tabs and pages, which take their position and
// size from it.
_QNLobby::_QNLobby()
{
    _enabled = true;
    _touchable = true;
    _swallowTouches = false;
    const float width = _QNGUIComponent::ScreenWidth();
    const float height = _QNGUIComponent::ScreenHeight();
    SetSize(width, height);

    _frame = MakeContainer();
    AddSubview(_frame);
    _frame->FillParent();
    _frame->_visible = false;

    // The inner area: the two edge pictures with the lobby background stretched between them.
    auto* inner = MakeContainer();
    inner->SetSize(width - ByDevice(145.0f, 280.0f), height);
    _frame->AddSubview(inner);
    const float innerX = ByDevice(8.0f, 12.0f);
    inner->SetAlignment(kLayoutCenterX | kLayoutTop, innerX, 0.0f);
    _QNGUIImage* left = MakeImage("background_lobby_frame1.png");
    _QNGUIImage* right = MakeImage("background_lobby_frame2.png");
    auto* middle = new _QNGUIImage();
    middle->SetImage("background_lobby.png");
    // The background gets what the edge pictures leave: with an inner width of 400 and edges of 20
    // each it would be 360. Both edges keep their own width below and change only in height.
    const float middleWidth = inner->GetWidth() - left->GetWidth() - right->GetWidth();
    middle->SetSize(middleWidth, height);
    left->SetSize(left->GetWidth(), height);
    right->SetSize(right->GetWidth(), height);
    inner->AddSubview(middle);
    middle->SetAlignment(kLayoutLeft | kLayoutTop, left->GetWidth(), 0.0f);
    inner->AddSubview(left);
    inner->AddSubview(right);
    right->SetAlignment(kLayoutRight | kLayoutTop, 0.0f, 0.0f);

    _pageHolder = MakeContainer();
    // Two units narrower than the background and shifted one unit further right than the inner
    // area, which leaves a thin margin beside the pages.
    _pageHolder->SetSize(middleWidth - 2.0f, height);
    _frame->AddSubview(_pageHolder);
    _pageHolder->SetAlignment(kLayoutCenterX | kLayoutTop, innerX + 1.0f, 0.0f);

    _backButton = new _QNBackButton();
    _backButton->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNLobby>(this, &_QNLobby::OnBack));
    AddSubview(_backButton);
    // Out of sight until the first show slides it in.
    _backButton->SetPosition(-_backButton->GetWidth(), _backButton->GetMarginY());

    _topPanel = MakeContainer();
    _topPanel->SetSize(width, ByDevice(39.0f, 76.0f));
    AddSubview(_topPanel);
    // Parked just above the top edge by its own height; SlideTopPanel brings it to 0 and Leave
    // sends it back here.
    _topPanel->SetPosition(0.0f, -_topPanel->GetHeight());
    auto* panelPicture = new _QNGUIImage();
    panelPicture->SetImage(TopPanelPicture());
    _topPanel->AddSubview(panelPicture);
    panelPicture->FillParent();
    // The bonus money button joins the panel here with the rewards.

    _onlineSection = new _QNGUIButton();
    // A section's tag is the first page of that section. OnSectionTapped uses it both to recognise
    // the section and as an index into the tabs.
    _onlineSection->_tag = kQuick;
    _trainingSection = new _QNGUIButton();
    _trainingSection->_tag = kComputer;
    const float sectionWidth = ByDevice(110.0f, 220.0f);
    // Half a section plus half the gap. On the phone this is 5 + 55 = 60, so centres at -60 and 60
    // with sections 110 wide leave 10 units between them; on the tablet it is 10 + 110 = 120.
    const float offset = ByDevice(5.0f, 10.0f) + std::floor(sectionWidth / 2.0f);
    MakeSection(_onlineSection, "OnlineTitle", "icon_games_inactive.png", -offset);
    MakeSection(_trainingSection, "TrainingTitle", "icon_training_inactive.png", offset);

    for (int page = 0; page < kPageCount; ++page)
    {
        MakePageTab(page);
        MakePage(page);
    }
    // The bus holds callbacks on this object for its whole life, also while the lobby is off the
    // screen, so both handlers check for a parent before they touch the display. The destructor
    // must unsubscribe the same two events.
    if (g_QNEventBus)
    {
        g_QNEventBus->Subscribe(kEventLoggedIn, new _QNDefaultCallback<_QNLobby>(this, &_QNLobby::OnSignedIn));
        g_QNEventBus->Subscribe(kEventDisconnected, new _QNDefaultCallback<_QNLobby>(this, &_QNLobby::OnDisconnected));
    }
}

// The handlers go first, so no packet can reach a page that is being deleted.
_QNLobby::~_QNLobby()
{
    if (g_QNNetworkClient)
        RemovePacketHandlers();
    for (_QNBaseLobbyPage*& page : _pages)
    {
        // The pages are owned by the lobby and not by the holder, since the ones not shown have no
        // parent. The shown one is detached before its deletion so that the holder keeps no
        // pointer to it.
        page->RemoveFromParent();
        delete page;
        page = nullptr;
    }
    // Does nothing after a normal Leave. It matters when Leave kept the lobby entered for an
    // opponent search, or when the lobby is destroyed while still shown.
    SendLeave();
    if (g_QNEventBus)
    {
        g_QNEventBus->Unsubscribe(kEventLoggedIn, this);
        g_QNEventBus->Unsubscribe(kEventDisconnected, this);
    }
}

// A saved number outside the pages, such as -1 or one past the last, falls back to the quick page,
// so callers can use the result as an index without a check. Without a config the answer is page
// 0.
int _QNLobby::CurrentPage()
{
    const int page = g_QNConfig ? g_QNConfig->_lobbyTab : 0;
    return page >= 0 && page < kPageCount ? page : kQuick;
}

void _QNLobby::MakeSection(_QNGUIButton* button, const char* title, const char* icon, float x)
{
    FillTopPanelTab(button, screens::Text(title), icon);
    button->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNLobby>(this, &_QNLobby::OnSectionTapped));
    _topPanel->AddSubview(button);
    button->SetAlignment(kLayoutCenterX | kLayoutTop, x, 0.0f);
}

// The button is compared with the online section to choose the icon pair; any other button is
// treated as the training section.
void _QNLobby::SetSectionLook(_QNGUIButton* button, bool active)
{
    const bool online = button == _onlineSection;
    const char* icon = online ? (active ? "icon_games.png" : "icon_games_inactive.png")
                              : (active ? "icon_training.png" : "icon_training_inactive.png");
    SetTopPanelTabLook(button, active, icon);
}

// Adds the image layers in a fixed order: frame 0, coloured picture 1, grey picture 2. SetTabLook
// addresses them by these numbers, so a layer added in between would break it.
void _QNLobby::MakePageTab(int page)
{
    auto* tab = new _QNGUIButton();
    tab->_tag = page;
    tab->SetSize(ByDevice(92.0f, 178.0f), ByDevice(75.0f, 145.0f));
    tab->SetAnchor(1.0f, 0.5f);
    tab->_enabled = true;
    tab->_touchable = true;

    _QNButtonStateDescription frame;
    frame.SetName("store_lobby_active.png", _QNGUIButton::kNormal);
    frame.colorMode = _QNButtonStateDescription::kNoColor;
    tab->AddImageState(frame);
    _QNButtonStateDescription picture;
    picture.SetName(kTabPictures[page], _QNGUIButton::kNormal);
    picture.colorMode = _QNButtonStateDescription::kStateBrightness;
    tab->AddImageState(picture);
    // The grey layer starts as a copy of the coloured one and differs in brightness and
    // saturation. Both exist from the start, and a change of look just swaps which is visible.
    _QNButtonStateDescription grey = picture;
    grey.brightness[0] = -0.2f;
    grey.brightness[1] = 0.3f;
    tab->AddImageState(grey)->SetSaturation(-1.0f);

    auto* sparkles = new _QNFlakesEffect();
    // SetTabLook finds the two effects by tag and uses the result without a null test, so both
    // must be present on every tab.
    sparkles->_tag = kSparklesTag;
    sparkles->AddSparkles(4, 231, 193, 14, 255);
    sparkles->_visible = false;
    tab->AddSubview(sparkles);
    sparkles->FillParent();
    auto* flakes = new _QNFlakesEffect();
    flakes->_tag = kFlakesTag;
    flakes->AddSparkles(6, 231, 139, 20, 255);
    flakes->_visible = false;
    tab->AddSubview(flakes);
    flakes->FillParent();

    tab->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNLobby>(this, &_QNLobby::SelectPage));
    _frame->AddSubview(tab);
    static const float kPhoneY[3] = {40.0f, 105.0f, 170.0f};
    static const float kTabletY[3] = {80.0f, 205.0f, 330.0f};
    // The tabs tuck their right end under the page holder, which lies on top of them.
    const float x = _pageHolder->GetMarginX() - std::floor(_pageHolder->GetWidth() / 2.0f) - ByDevice(35.0f, 67.0f);
    // The tab's centre lies 35 units left of the holder's left edge on the phone; with a width of
    // 92 its right half is 46, so about 11 units go under the holder. The flags are the holder's
    // own, so both are measured from the same origin.
    tab->SetAlignment(_pageHolder->GetLayoutFlags(), x,
                      _pageHolder->GetMarginY() + ByDevice(kPhoneY, kTabletY)[SlotOf(page)]);
    tab->_visible = false;
    _tabs[page] = tab;
}

// Creates the page, builds it and leaves it detached. SwitchPages attaches it later, so a page
// gets its layout once but may be shown many times.
void _QNLobby::MakePage(int page)
{
    // The online pages come with their own features; until then such a page is a plain one.
    _QNBaseLobbyPage* made = page == kComputer       ? new _QNTrainAILobbyPage()
                             : page == kTwoPlayers   ? static_cast<_QNBaseLobbyPage*>(new _QNTrainTwoLobbyPage())
                             : page == kQuick        ? static_cast<_QNBaseLobbyPage*>(new _QNQuickLobbyPage())
                             : page == kTournaments  ? static_cast<_QNBaseLobbyPage*>(new _QNTournamentLobbyPage())
                             : page == kFriends      ? static_cast<_QNBaseLobbyPage*>(new _QNFriendsLobbyPage())
                                                     : new _QNBaseLobbyPage();
    const float y = ByDevice(28.0f, 42.0f);
    // The height is reduced by the same amount as the page is moved down, so its lower edge meets
    // that of the holder.
    made->SetSize(_pageHolder->GetWidth(), _pageHolder->GetHeight() - y);
    made->_tag = page;
    _pageHolder->AddSubview(made);
    made->SetAlignment(kLayoutRight | kLayoutTop, 0.0f, y);
    // Build runs while the page hangs in the holder with its final size and alignment, and the
    // page is taken out again right after, because an attached page counts as shown in
    // SwitchPages.
    made->Build();
    made->RemoveFromParent();
    _pages[page] = made;
}

// Also runs again from OnSignedIn while the lobby is already on the screen, so its steps have to
// work on a lobby that is visible.
void _QNLobby::Show()
{
    _frame->_visible = true;
    _frame->FadeIn(nullptr, true, kFade);
    SlideTopPanel();
    _backButton->MoveTo(nullptr, 0.0f, _backButton->GetMarginY(), kSlide);
    // A lobby kept entered through an opponent search still has its handlers, so entering again is
    // skipped. Signed out, nothing is sent; OnSignedIn comes back here later.
    if (!_entered && IsSignedIn())
    {
        g_QNNetworkClient->Send(kPacketEnter, new _QNNetworkPacket(64));
        g_QNNetworkClient->AddHandler(kPacketState, new _QNPacketCallback<_QNLobby>(this, &_QNLobby::OnLobbyState));
        g_QNNetworkClient->AddHandler(kPacketUpdates,
                                      new _QNPacketCallback<_QNLobby>(this, &_QNLobby::OnLobbyUpdates));
    }
    UpdateSections();
    ArrangeTabs();
    // Forced, because the current page stays attached to the holder after Leave; without it a
    // returning player would see the page without a new OnShow.
    SwitchPages(true);
    if (g_QNAdvertisement != nullptr)
        g_QNAdvertisement->Refresh();
}

void _QNLobby::SlideTopPanel()
{
    // The bonus money button refreshes here with the rewards.
    _topPanel->MoveTo(nullptr, 0.0f, 0.0f, kSlide);
}

// Starts the slide out and tells the server. The lobby stays attached until the back button has
// finished moving, when OnLeft removes it.
void _QNLobby::Leave()
{
    _topPanel->MoveTo(nullptr, 0.0f, -_topPanel->GetHeight(), kSlide);
    // The frame is hidden when the fade ends and not at once, and a frame that is hidden already
    // is not faded again.
    if (_frame->_visible)
        _frame->FadeOut(nullptr, false, kFade)->_hideTargetAtEnd = true;
    _backButton->MoveTo(new _QNDefaultCallback<_QNLobby>(this, &_QNLobby::OnLeft), -_backButton->GetWidth(),
                        _backButton->GetMarginY(), kSlide);
    // The search for an opponent keeps the lobby entered on the server while its window is up.
    if (g_QNGUIManager && g_QNGUIManager->GetAwaitingMatchWindow())
        return;
    if (g_QNNetworkClient)
        RemovePacketHandlers();
    SendLeave();
}

void _QNLobby::OnLeft(void*)
{
    RemoveFromParent();
    if (g_QNAdvertisement != nullptr)
        g_QNAdvertisement->Refresh();
}

// The caller must have checked that the network client exists. The handlers are looked up first
// because a lobby shown without signing in has not added them.
void _QNLobby::RemovePacketHandlers()
{
    if (g_QNNetworkClient->FindDescriptor(kPacketState))
        g_QNNetworkClient->RemoveHandler(kPacketState, this);
    if (g_QNNetworkClient->FindDescriptor(kPacketUpdates))
        g_QNNetworkClient->RemoveHandler(kPacketUpdates, this);
}

// May be called repeatedly: the flag is cleared before sending, so one entry gives at most one
// leave packet. Without a client the flag is still cleared.
void _QNLobby::SendLeave()
{
    if (!_entered)
        return;
    _entered = false;
    if (g_QNNetworkClient)
        g_QNNetworkClient->Send(kPacketLeave, new _QNNetworkPacket(64));
}

bool _QNLobby::OnKeyPress(int keyCode)
{
    switch (keyCode)
    {
    case kKeyClose:
        return OnBack(nullptr);
    case kKeyOnlineSection:
        return OnSectionTapped(_onlineSection);
    case kKeyTrainingSection:
        return OnSectionTapped(_trainingSection);
    default:
        return false;
    }
}

// Leaves the departure to the menu screen, which is asked to change state; Leave is not called
// from here. The tap or key counts as handled even when there is no menu screen.
bool _QNLobby::OnBack(_QNGUIComponent*)
{
    screens::PlaySound("button_sound");
    if (_QNMenuScreen* menu = GetMenuScreen())
        menu->SetState(_QNMenuScreen::kMenu);
    return true;
}

// A tap on the open section does nothing, so a player on page 4 stays there when tapping training.
// A tap on the other section opens its first page, whatever page was last used in it.
bool _QNLobby::OnSectionTapped(_QNGUIComponent* button)
{
    const int page = CurrentPage();
    const bool training = page >= kComputer;
    if ((button->_tag == kComputer && training) || (button->_tag == kQuick && !training))
        return true;
    return SelectPage(_tabs[button->_tag]);
}

// The new page is saved first, because the three refreshing calls below read it back through
// CurrentPage. Choosing the page already open returns early, without a sound or another OnShow.
bool _QNLobby::SelectPage(_QNGUIComponent* tab)
{
    if (!tab || tab->_tag == CurrentPage())
        return true;
    screens::PlaySound("tab_sound");
    if (g_QNConfig)
        g_QNConfig->SetLobbyTab(tab->_tag);
    UpdateSections();
    ArrangeTabs();
    SwitchPages(false);
    return true;
}

void _QNLobby::UpdateSections()
{
    SetSectionLook(_onlineSection, false);
    SetSectionLook(_trainingSection, false);
    SetSectionLook(CurrentPage() < kComputer ? _onlineSection : _trainingSection, true);
}

// Shows the tabs of the current section and sets the stacking. Tabs are taller than their spacing,
// 75 against 65 units on the phone, so neighbours overlap by 10 and their order is visible.
void _QNLobby::ArrangeTabs()
{
    const int page = CurrentPage();
    for (_QNGUIButton* tab : _tabs)
        tab->_visible = false;
    const int first = page < kComputer ? kQuick : kComputer;
    const int last = page < kComputer ? kTournaments : kTwoPlayers;
    for (int i = first; i <= last; ++i)
    {
        _QNGUIButton* tab = _tabs[i];
        tab->_visible = true;
        // Going to the back in rising order puts each tab beneath the one before it, so the first
        // tab of the section ends on top of the second.
        tab->SendToBack();
        SetTabLook(i == page, tab);
    }
    _pageHolder->BringToFront();
}

// Switches a tab between its active and inactive look by changing what MakePageTab made; no
// component is created here.
void _QNLobby::SetTabLook(bool active, _QNGUIButton* tab)
{
    // The frame is the first image layer.
    tab->GetStateDescription(_QNButtonStateDescription::kImage).names[_QNGUIButton::kNormal] =
        active ? "store_lobby_active.png" : "store_lobby_not_active.png";
    const std::vector<_QNGUIButton::StateLayer>& layers = tab->GetLayers();
    layers[1].component->_visible = active;
    layers[2].component->_visible = !active;
    tab->FindSubviewByTag(kSparklesTag)->_visible = active;
    tab->FindSubviewByTag(kFlakesTag)->_visible = active;
    // Comes after the frame's picture name was changed in the state description, so that the tab
    // takes up the new name.
    tab->ApplyState();
    tab->SetScale(active ? 1.0f : 0.85f);
    // A badge with a count is hidden while its own tab is open and returns when another is chosen.
    // One with a count of 0 is left as SetTabBadge set it, hidden.
    if (auto* badge = static_cast<_QNBadge*>(tab->FindSubviewByTag(kBadgeTag)); badge && badge->GetCount() != 0)
        badge->_visible = !active;
}

// The badge is made on the first call, even for a count of 0, and reused afterwards. The tab must
// be a valid page number; it is not checked.
void _QNLobby::SetTabBadge(int tab, int count)
{
    _QNGUIButton* button = _tabs[tab];
    auto* badge = static_cast<_QNBadge*>(button->FindSubviewByTag(kBadgeTag));
    if (!badge)
    {
        badge = new _QNBadge();
        badge->_tag = kBadgeTag;
        button->AddSubview(badge);
        badge->SetAlignment(kLayoutRight | kLayoutBottom, ByDevice(23.0f, 40.0f), ByDevice(16.0f, 30.0f));
    }
    badge->_visible = false;
    badge->SetCount(count);
    // A count of 3 for the tournaments shows at once if another page is open. If the tournaments
    // are open it stays hidden, and SetTabLook reveals it when the player moves away.
    badge->_visible = count != 0 && tab != CurrentPage();
}

// Brings the holder in line with the current page and the sign-in state. Signed out on page 1, for
// example, that page is detached and the login panel takes its place; pages 3 and 4 need no
// account and stay.
void _QNLobby::SwitchPages(bool force)
{
    const bool signedIn = IsSignedIn();
    const int current = CurrentPage();
    for (int i = 0; i < kPageCount; ++i)
    {
        _QNBaseLobbyPage* page = _pages[i];
        const bool visible = i > kTournaments || signedIn;
        if (i == current && visible)
        {
            // An attached page is left alone unless forced, so a plain refresh does not call
            // OnShow twice for the same visit.
            if (!page->GetParent() || force)
            {
                if (page->GetParent())
                    _pageHolder->BringSubviewToFront(page);
                else
                    _pageHolder->AddSubview(page);
                page->OnShow();
            }
        }
        else if (page->GetParent())
        {
            // The page is detached before OnHide and attached before OnShow, so a page can tell
            // from its parent which state it is in.
            page->RemoveFromParent();
            page->OnHide();
        }
    }
    ShowLoginPanel(!signedIn && current < kComputer);
}

// The panel exists just while it is needed: hiding deletes it and clears the pointer, and the next
// show builds a new one. Repeated calls with the same value are harmless to its state.
void _QNLobby::ShowLoginPanel(bool show)
{
    if (!show)
    {
        if (_loginPanel)
        {
            _loginPanel->RemoveFromParent();
            delete _loginPanel;
            _loginPanel = nullptr;
        }
        return;
    }
    if (_loginPanel)
    {
        _pageHolder->BringSubviewToFront(_loginPanel);
        return;
    }
    // The quick page serves as the template for size and place although it is detached at this
    // moment; MakePage gives all pages the same measures.
    _QNBaseLobbyPage* first = _pages[kQuick];
    _loginPanel = MakeContainer();
    _loginPanel->SetSize(first->GetWidth(), first->GetHeight());
    _pageHolder->AddSubview(_loginPanel);
    _loginPanel->SetAlignment(kLayoutRight | kLayoutTop, first->GetMarginX(), first->GetMarginY());

    auto* button = new _QNGreenButton(kGreenStandard);
    button->SetText(screens::Text("Login"), 1, 1);
    button->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNLobby>(this, &_QNLobby::OnLoginTapped));
    _loginPanel->AddSubview(button);
    const float w = _loginPanel->GetWidth(), h = _loginPanel->GetHeight();
    // Both halves are rounded down separately, which keeps the position on whole units: a width of
    // 301 and a button of 100 give 150 - 50 = 100.
    button->SetPosition(std::floor(w / 2.0f) - std::floor(button->GetWidth() / 2.0f),
                        std::floor(h / 2.0f) - std::floor(button->GetHeight() / 2.0f));

    auto* text = new _QNGUITextBox();
    text->SetFont("1", ByDevice(16, 23));
    text->SetColor(255, 255, 255, 130);
    text->SetMultiline(true);
    text->SetHorizontalAlignment(1);
    text->SetText(screens::Text("RequireAuthorization"));
    text->FitToWidth(std::floor(w / 2.0f));
    _loginPanel->AddSubview(text);
    text->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, button->GetMarginY() + button->GetHeight() + 5.0f);
}

bool _QNLobby::OnLoginTapped(_QNGUIComponent*)
{
    if (g_QNGUIManager)
        g_QNGUIManager->PostIntent(new _QNIntent(kIntentSignInPage | kIntentForMenu));
    return true;
}

// Repeating Show enters the lobby on the server and replaces the login panel with the page. A
// lobby off the screen does nothing now, as its next Show does the same.
void _QNLobby::OnSignedIn(void*)
{
    if (GetParent())
        Show();
}

void _QNLobby::OnDisconnected(void*)
{
    SetTabBadge(kTournaments, 0);
    // The server forgets the lobby with the connection, also one kept entered for a search.
    _entered = false;
    // Not forced, so a training page in use is not disturbed by a lost connection.
    if (GetParent())
        SwitchPages(false);
}

// Answers the enter request. The packet is read strictly in sequence: one byte for the tournaments
// badge, then each page's block, so a page that reads too much or too little shifts everything
// after it. The handler owns the packet and deletes it.
bool _QNLobby::OnLobbyState(_QNNetworkPacket* packet)
{
    _entered = true;
    SetTabBadge(kTournaments, packet->ReadByte());
    // The tournaments page reads its block first; the quick game page reads what follows.
    _pages[kTournaments]->OnLobbyState(packet);
    _pages[kQuick]->OnLobbyState(packet);
    delete packet;
    return true;
}

// Each entry is a kind byte followed by data whose length is known just to the page that
// understands it. The pages are asked in order until one returns true. That page must have read
// its whole entry, and a page that returns false must have read nothing, or the next one starts in
// the wrong place.
bool _QNLobby::OnLobbyUpdates(_QNNetworkPacket* packet)
{
    const int count = packet->ReadInt();
    for (int i = 0; i < count; ++i)
    {
        // Guards against a count larger than the data: with a count of 3 and two entries present,
        // the loop ends here instead of reading past the end.
        if (packet->GetRemaining() < 1)
            break;
        const int kind = packet->ReadByte();
        bool read = false;
        for (int page = kQuick; page <= kTournaments && !read; ++page)
            read = _pages[page]->OnLobbyUpdate(kind, packet);
        if (!read)
        {
            // An entry nobody reads has no known length: what follows cannot be read safely.
            _QNLog::Instance().WriteFormat(_QNLog::Warning, "Lobby update of unknown kind %d: the rest of the update is skipped",
                                           kind);
            break;
        }
    }
    delete packet;
    return true;
}
