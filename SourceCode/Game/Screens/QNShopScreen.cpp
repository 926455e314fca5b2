/*
 * Runs the store: it loads the product data, lays the products out as scrolling sections of cells,
 * and turns taps into purchases, claims or requests. Loading advances one step per store event,
 * and the screen becomes ready when the data is there or the time runs out. Once shown, changes go
 * through Rebuild, which reuses existing sections and cells and fits the background last. The
 * screen owns the sections, spacer and scene, so they can leave the list and return. A cell's tag
 * is its product's server id, which ties taps and lookups to products.
 */
#include "QNShopScreen.h"

#include "DataUtils.h"
#include "QNAdvertisement.h"
#include "QNBackButton.h"
#include "QNBaseAlertObject.h"
#include "QNCallback.h"
#include "QNCheckedFormat.h"
#include "QNChest.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFormat.h"
#include "QNGUI.h"
#include "QNGUIHyperTextBox.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUIPulseAnimation.h"
#include "QNGUITextBox.h"
#include "QNGUIVBox.h"
#include "QNGreenButton.h"
#include "QNIntent.h"
#include "QNInviteFriendProduct.h"
#include "QNKeyCode.h"
#include "QNLog.h"
#include "QNNetworkCallback.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNRewardVideoProduct.h"
#include "QNRouletteProduct.h"
#include "QNScreensCommon.h"
#include "QNServerManager.h"
#include "QNSettings.h"
#include "QNSoundManager.h"
#include "QNStoreProcessor.h"
#include "QNTimerBox.h"
#include "QNTimerManager.h"

#include <algorithm>
#include <cmath>
#include <string>

using screens::ByDevice;
using screens::PlaySound;
using screens::Text;

namespace {

using Callback = _QNDefaultCallback<_QNShopScreen>;

// Intent bits only the shop reads.
constexpr std::uint64_t kIntentShopConsumed = 0x40000;

constexpr int32_t kVideoId = 12;
constexpr int32_t kRouletteId = 13;
constexpr int32_t kInviteId = 14;
// These two bound a range of item numbers and are compared with _item, while the three ids above
// are compared with _serverId.
constexpr int32_t kFirstSaleTwin = 34;
constexpr int32_t kLastSaleTwin = 38;

// The destructor walks this list to unsubscribe, so it has to name each event the constructor
// subscribes to. An event missing here would leave a callback pointing at a destroyed screen.
constexpr int kShopEvents[] = {kEventStoreProductsChanged, kEventPurchaseCompleted, kEventStatisticsOpening,
                               kEventStoreRequestFailed, kEventAdRewarded};

// A queued alert whose user data is a record it owns until the alert's view takes it (and clears
// the user data): dropped as a duplicate or left in the queue, the record goes with it.
class _QNRecordAlertObject : public _QNBaseAlertObject
{
public:
    // The record is stored as a _QNPacket pointer because the destructor casts the untyped user
    // data back to exactly that type.
    explicit _QNRecordAlertObject(_QNPacket* record) { SetUserData(record); }
    ~_QNRecordAlertObject() override { delete static_cast<_QNPacket*>(GetUserData()); }
};

// Shows the menu profile panel again once the statistics window closes.
class ShowProfileAgain : public _QNCallback
{
public:
    void Invoke(void*) override
    {
        if (g_QNGUIManager != nullptr)
            g_QNGUIManager->ShowMenuProfile(true);
    }
    void* GetTarget() const override { return nullptr; }
};

_QNGUITextBox* MakeText(const char* font, int size, int r, int g, int b, int a, int outlineAlpha)
{
    auto* text = new _QNGUITextBox();
    text->SetFont(font, size);
    text->SetColor(float(r), float(g), float(b), float(a));
    text->SetOutline(true);
    text->SetOutlineColor(0, 0, 0, float(outlineAlpha));
    text->SetHorizontalAlignment(1);
    text->SetVerticalAlignment(1);
    return text;
}

_QNGUIImage* MakeImage(const char* name)
{
    auto* image = new _QNGUIImage();
    image->SetImage(name);
    image->SizeToImage();
    return image;
}

// The server id alone decides the concrete type; the cast itself checks nothing. Each caller must
// therefore pair a product class with its own id. A null product or another id gives null.
template <typename Product>
Product* As(_QNStoreProduct* product, int32_t serverId)
{
    return product != nullptr && product->_serverId == serverId ? static_cast<Product*>(product) : nullptr;
}

bool AdsAvailable()
{
    return g_QNAdvertisement != nullptr && g_QNAdvertisement->IsAdAvailable();
}

// The product's newest purchase record waits for the store's deferred decision.
bool IsDeferred(const _QNStoreProduct* product)
{
    if (g_QNServerManager == nullptr)
        return false;
    const _QNTransaction* record = g_QNServerManager->FindTransaction(product->_serverId, -1);
    return record != nullptr && record->state == _QNTransaction::kDeferred;
}

void Send(int32_t type)
{
    // The packet is created only when there is a client to take it, so nothing is left over
    // without one.
    if (g_QNNetworkClient != nullptr)
        g_QNNetworkClient->Send(type, new _QNNetworkPacket(64));
}

}  // namespace

// One tab of the list: the ribbon with its title, the first product's description, the sale
// countdown and the grid of cells, built once and refreshed by every rebuild.
class _QNShopSection : public _QNGUIComponent
{
public:
    // Null until BuildSection creates the parts. The ribbon, description, countdown and grid are
    // children of the section, while the title is a child of the ribbon and tilts within it.
    _QNGUIImage* ribbon = nullptr;
    _QNGUITextBox* title = nullptr;
    _QNGUITextBox* description = nullptr;
    _QNTimerBox* countdown = nullptr;
    _QNGUIComponent* grid = nullptr;
};

_QNShopScreen::_QNShopScreen()
{
    _ready = false;
    if (g_QNTimerManager != nullptr)
        _loadTimer = g_QNTimerManager->Schedule(new Callback(this, &_QNShopScreen::OnLoadTimeout), nullptr, false,
                                                kLoadSeconds);
    if (g_QNEventBus != nullptr)
    {
        g_QNEventBus->Subscribe(kEventStoreProductsChanged, new Callback(this, &_QNShopScreen::OnStoreChanged));
        g_QNEventBus->Subscribe(kEventPurchaseCompleted, new Callback(this, &_QNShopScreen::OnIgnored));
        g_QNEventBus->Subscribe(kEventStatisticsOpening, new Callback(this, &_QNShopScreen::OnStatisticsOpening));
        g_QNEventBus->Subscribe(kEventStoreRequestFailed, new Callback(this, &_QNShopScreen::OnIgnored));
        g_QNEventBus->Subscribe(kEventAdRewarded, new Callback(this, &_QNShopScreen::OnVideoRewarded));
    }
    // The shop shows what the server offers now, never what it offered at the last visit.
    if (g_QNStoreProcessor != nullptr)
        g_QNStoreProcessor->ForgetStoreData();
    // Comes last on purpose. The subscriptions must exist before a load can report back, and the
    // old store data must be forgotten first, or it would count as loaded and the screen would be
    // ready with stale offers.
    CheckLoaded();
}

_QNShopScreen::~_QNShopScreen()
{
    _loadTimer.Cancel();
    if (g_QNEventBus != nullptr)
        for (int event : kShopEvents)
            g_QNEventBus->Unsubscribe(event, this);
    RemoveInviteHandler();
    // A section whose products are gone stays in the map without a parent, so deleting the list
    // would not reach it. The map is therefore the owner, and each section leaves its parent
    // before it is deleted.
    for (auto& [mask, section] : _sections)
    {
        section->RemoveFromParent();
        delete section;
    }
    _sections.clear();
    for (_QNGUIComponent* owned : {_scene, _spacer})
        if (owned != nullptr)
        {
            owned->RemoveFromParent();
            delete owned;
        }
}

// Undoes the registration made in OnCellTap and makes the same descriptor test. The flag is
// cleared in either case, so a second call does nothing.
void _QNShopScreen::RemoveInviteHandler()
{
    if (_inviteHandler && g_QNNetworkClient != nullptr && g_QNNetworkClient->FindDescriptor(kPacketInviteLink))
        g_QNNetworkClient->RemoveHandler(kPacketInviteLink, this);
    _inviteHandler = false;
}

// Takes one loading step per call: first the product information, then the server's store data,
// then readiness. Each request ends the call, and OnStoreChanged calls again when the store
// reports a change. Without a store processor no step is taken and the load timer decides.
void _QNShopScreen::CheckLoaded()
{
    if (g_QNStoreProcessor == nullptr)
        return;
    if (!g_QNStoreProcessor->AreProductsLoaded())
        g_QNStoreProcessor->LoadProductsInfo();
    else if (!g_QNStoreProcessor->IsStoreDataLoaded())
        g_QNStoreProcessor->RequestStoreData();
    else
    {
        _loadTimer.Cancel();
        SetReady();
    }
}

void _QNShopScreen::OnLoadTimeout(void*)
{
    _loadTimer.Reset();
    // Makes HandleIntent consume the gold and free-coins intents without setting a scroll target
    // or starting a video. SetReady runs on this path too, so a ready screen does not prove that
    // the store data arrived.
    _timedOut = true;
    if (g_QNGUIManager != nullptr)
    {
        g_QNGUIManager->SwitchScreen(kScreenMenu);
        g_QNGUIManager->ShowMessageAlert(Text("AlertError"), Text("ErrorWebText"), Text("OK"), nullptr, nullptr, 0);
    }
    SetReady();
}

void _QNShopScreen::OnStoreChanged(void*)
{
    // Before the shop is shown, or while it is leaving, a change only moves the loading on. A
    // shown shop is rebuilt. The video cell's countdown uses this same method as its finish
    // callback.
    if (!_shown || _leaving)
        CheckLoaded();
    else
        Rebuild();
}

void _QNShopScreen::OnVideoRewarded(void*)
{
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->HideBusyOverlay();
    Rebuild();
    PlaySound("magic_wind");
}

void _QNShopScreen::OnStatisticsOpening(void*)
{
    SetAwaitingMatchCallback(new ShowProfileAgain());
}

// Builds the address from the settings template and the last session string. An empty result means
// that the path is missing or the template does not take exactly this one value. With encoding, a
// text of a&b goes in as a%26b, so the ampersand cannot start a second query value.
std::string _QNShopScreen::SiteLoginLink()
{
    const char* path = g_QNSettings != nullptr ? g_QNSettings->GetValue(_QNSettings::kSources, "SiteLoginUrl", "path")
                                               : nullptr;
    if (path == nullptr || *path == '\0')
        return {};
    std::string hello;
    if (g_QNNetworkClient != nullptr && !g_QNNetworkClient->GetSessionStrings().empty())
        hello = g_QNNetworkClient->GetSessionStrings().back();
    // The hello text is the server's session id: encoded so it stays one query value, and never
    // written to the log.
    const std::optional<std::string> link = _QNCheckedFormat::Fill(path, {UrlEncode(hello)});
    if (!link)
    {
        _QNLog::Instance().Write(_QNLog::Warning, "The site login address does not take one text; no help link");
        return {};
    }
    return *link;
}

void _QNShopScreen::BuildUI()
{
    const float width = GetWidth();
    const float height = GetHeight();
    _content = screens::MakeContainer();
    // The content stops short of the bottom edge by 28 or 42, which leaves a strip for the help
    // line.
    _content->SetSize(width, height - ByDevice(28.0f, 42.0f));
    AddSubview(_content);
    _content->SetAlignment(kLayoutLeft | kLayoutTop, 0.0f, 0.0f);

    if (screens::IsSignedIn())
    {
        const std::string link = SiteLoginLink();
        _helpLine = new _QNGUIHyperTextBox();
        _helpLine->SetFont("2", ByDevice(16, 18));
        _helpLine->SetColor(252, 230, 163, 255);
        _helpLine->SetOutline(true);
        _helpLine->SetOutlineColor(0, 0, 0, 100);
        _helpLine->SetLinkColor(87, 193, 79, 255);
        _helpLine->SetHorizontalAlignment(2);
        const std::string text = screens::Format("AnyProblems", {link});
        _helpLine->SetText(text.c_str());
        // The limits are far larger than any screen, so the box takes the natural size of its
        // text. This has to happen before the right-hand alignment uses that size.
        _helpLine->FitToBox(9999.0f, 9999.0f);
        AddSubview(_helpLine);
        _helpLine->SetAlignment(kLayoutRight | kLayoutBottom, 20.0f, ByDevice(5.0f, 10.0f));
    }

    _backButton = new _QNBackButton();
    _backButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNShopScreen>(this, &_QNShopScreen::OnBackTapped));
    AddSubview(_backButton);
    if (g_QNGUIManager != nullptr)
    {
        g_QNGUIManager->CreateMenuProfile();
        g_QNGUIManager->ShowMenuProfile(true);
    }
}

bool _QNShopScreen::OnBackTapped(_QNGUIComponent*)
{
    PlaySound("button_sound");
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->SwitchScreen(kScreenMenu);
    return true;
}

// The list is created here and not in BuildUI. Until then _list is null and Rebuild returns at
// once, which matters because a video reward event can call Rebuild before the shop is shown.
void _QNShopScreen::OnShow()
{
    _list = new _QNGUIVBox();
    _content->AddSubview(_list);
    _list->FillParent();
    _list->SetScrollbarStyle(1);
    _list->ShowScrollbar(true);
    Rebuild();
}

void _QNShopScreen::OnShown()
{
    _QNBaseScreen::OnShown();
    if (g_QNSoundManager != nullptr)
        g_QNSoundManager->PlayMusic("shop_theme", 1.0f);
}

void _QNShopScreen::OnReplace(int)
{
    if (g_QNGUIManager == nullptr)
        return;
    g_QNGUIManager->DestroyPopover();
    g_QNGUIManager->DestroyMenuProfile();
    g_QNGUIManager->DestroyStatistics();
}

bool _QNShopScreen::OnKeyPress(int keyCode)
{
    if (keyCode != kKeyClose || _backButton == nullptr)
        return false;
    // Goes through the button, so the key gives the same sound and screen switch as a tap on the
    // back arrow.
    SimulateClick(_backButton);
    return true;
}

void _QNShopScreen::HandleIntent(_QNIntent* intent)
{
    _QNBaseScreen::HandleIntent(intent);
    // The code is a set of bits, but the branches exclude each other, so the first match wins: an
    // intent with both the gold and the free-coins bit acts as gold. After a timeout these two are
    // still consumed, without any effect on the list.
    const std::uint64_t code = intent->GetCode();
    if (code & kIntentShopConsumed)
        intent->Consume();
    else if (code & kIntentGold)
    {
        if (!_timedOut)
        {
            _scrollTarget = kTabGold;
            if (_shown && !_leaving)
                Rebuild();
        }
        intent->Consume();
    }
    else if (code & kIntentFreeCoins)
    {
        if (!_timedOut)
        {
            auto* video = g_QNStoreProcessor != nullptr
                              ? As<_QNRewardVideoProduct>(g_QNStoreProcessor->FindProductById(kVideoId), kVideoId)
                              : nullptr;
            // The video starts only when the intent asks for it, the product is listed, a video is
            // available and the advertisement object exists.
            if ((code & kIntentRewardedVideo) && video != nullptr && video->IsVideoAvailable() &&
                g_QNAdvertisement != nullptr)
                g_QNAdvertisement->ShowRewardedVideo();
            _scrollTarget = 64;
        }
        intent->Consume();
    }
    else if (code & kIntentShop)
        intent->Consume();
    else if (code & kIntentChest)
    {
        // The chest's record goes to the chest's own alert model, which owns it from here.
        auto* record = reinterpret_cast<_QNNetworkPacket*>(static_cast<std::uintptr_t>(intent->_words[0]));
        // Cleared as the record changes hands, so the intent no longer holds a pointer that now
        // belongs to the alert model.
        intent->_words[0] = 0;
        intent->Consume();
        _QNChest::Enqueue(record, kScreenNone);
    }
}

// A section stays in the map after its products disappear, so being in the map does not mean being
// on display. The parent check tells the two apart.
_QNGUIComponent* _QNShopScreen::FindSection(int32_t mask) const
{
    const auto it = _sections.find(mask);
    return it != _sections.end() && it->second->GetParent() != nullptr ? it->second : nullptr;
}

// Skips detached sections, whose grids still hold cells from the last time they were listed.
_QNGUIComponent* _QNShopScreen::FindCell(int32_t serverId) const
{
    for (const auto& [mask, section] : _sections)
        if (section->GetParent() != nullptr)
            if (_QNGUIComponent* cell = section->grid->FindSubviewByTag(serverId))
                return cell;
    return nullptr;
}

_QNGUITextBox* _QNShopScreen::GetSaleCountdown(int32_t mask) const
{
    const auto it = _sections.find(mask);
    return it != _sections.end() ? it->second->countdown : nullptr;
}

// Detaches everything, then appends the sections again in their fixed order. Nothing is deleted at
// this point: BuildSection returns the existing section with its contents refreshed, or null when
// the tab has no products, and such a section simply stays detached.
void _QNShopScreen::Rebuild()
{
    if (_list == nullptr)
        return;
    for (auto& [mask, section] : _sections)
        section->RemoveFromParent();
    for (_QNGUIComponent* owned : {_scene, _spacer})
        if (owned != nullptr)
            owned->RemoveFromParent();
    // The order of the rows is the order on screen. It also decides which section wins when a
    // scroll target matches several masks.
    static const struct
    {
        int32_t mask;
        const char* title;
    } kTabs[] = {{kTabGold, "GOLD"}, {kTabFreeCoins, "FREECOINS"}, {kTabMiscellaneous, "MISCELLANEOUS"}};
    for (const auto& tab : kTabs)
        if (_QNShopSection* section = BuildSection(tab.mask, tab.title))
            _list->AppendFullWidth(section);
    const float listHeight = _list->GetHeight();
    if (_list->GetContentHeight() > listHeight)
    {
        if (_spacer == nullptr)
            _spacer = screens::MakeContainer();
        // These are the cell heights set in BuildCell; change both places together.
        const float cell = ByDevice(164.0f, 204.0f);
        // Extra room below the last section, added only when the content already scrolls. On a
        // phone with a list 320 high it is trunc((320 - 164) / 2) - 46 = 32. A list 200 high would
        // give 18 - 46 = -28, which the lower limit turns into 0.
        const float spacer = std::max(0.0f, std::trunc((listHeight - cell) / 2.0f) - ByDevice(46.0f, 100.0f));
        _spacer->SetSize(_list->GetUsableWidth(), spacer);
        _list->AppendFullWidth(_spacer);
    }
    // Has to follow the last append, because the content height is final only now.
    _list->ReapplyContentOffset();
    if (_scrollTarget > 0)
    {
        for (const auto& tab : kTabs)
        {
            _QNGUIComponent* section = (tab.mask & _scrollTarget) != 0 ? FindSection(tab.mask) : nullptr;
            if (section == nullptr)
                continue;
            // The margin is measured in the scrolled view, so the current offset is added to get
            // the place in the content: a section at 250 with the list scrolled by 150 lies at
            // 400.
            const float y = section->GetMarginY() + _list->GetOffsetY();
            // A visible list glides to the section. Otherwise the offset is set directly, so the
            // shop opens at the right place.
            if (_shown && !_leaving)
                _list->ScrollToAnimated(0.0f, y, kScrollSeconds);
            else
                _list->SetContentOffset(0.0f, y);
            break;
        }
        // Cleared even when no section matched, so an old request cannot move the list at some
        // later rebuild.
        _scrollTarget = 0;
    }
    // Last, because the background takes its height from the finished content and its position
    // from the final offset.
    RebuildScene();
}

_QNShopSection* _QNShopScreen::BuildSection(int32_t mask, const char* title)
{
    if (g_QNStoreProcessor == nullptr)
        return nullptr;
    const std::vector<_QNStoreProduct*> products = g_QNStoreProcessor->GetProducts(mask);
    // Returning here keeps null entries out of the map, which Rebuild and the lookups rely on when
    // they use each section without a check. It also guarantees the first product and at least one
    // cell for the code below.
    if (products.empty())
        return nullptr;
    // A reference to the map's slot: a new mask gets a null pointer, and the assignment below
    // stores the section in the map itself.
    _QNShopSection*& section = _sections[mask];
    if (section == nullptr)
    {
        section = new _QNShopSection();
        section->_enabled = true;
        section->_touchable = true;
        section->_swallowTouches = false;
        section->ribbon = MakeImage("store_ribbon.png");
        section->AddSubview(section->ribbon);
        section->ribbon->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, ByDevice(10.0f, 20.0f));
        section->title = MakeText("4", ByDevice(22, 32), 255, 255, 255, 255, 130);
        section->title->SetRotation(-1.0f);
        section->ribbon->AddSubview(section->title);
        section->title->FillParent();
        section->description = MakeText("2", ByDevice(16, 18), 252, 230, 163, 255, 100);
        section->AddSubview(section->description);
        auto* countdown = new _QNTimerBox();
        countdown->SetFont("2", ByDevice(16, 22));
        countdown->SetColor(255, 255, 255, 230);
        countdown->SetOutline(true);
        countdown->SetOutlineColor(0, 0, 0, 130);
        countdown->SetHorizontalAlignment(1);
        countdown->_visible = false;
        countdown->SetSize(section->ribbon->GetWidth(), ByDevice(20.0f, 28.0f));
        countdown->SetFinishCallback(new Callback(this, &_QNShopScreen::OnSaleEnded));
        section->countdown = countdown;
        section->AddSubview(countdown);
        section->grid = screens::MakeContainer();
        section->AddSubview(section->grid);
    }
    section->title->SetText(Text(title));
    const _QNStoreProduct* first = products.front();
    section->description->SetText(first->_descriptionKey.empty() ? "" : Text(first->_descriptionKey.c_str()));
    section->description->FitToWidth(section->ribbon->GetWidth());

    // The sale countdown follows the first product's sale window.
    _QNTimerBox* countdown = section->countdown;
    if (first->_saleStart > 0)
    {
        // A sale that starts at 1000 and lasts 600 has 400 left at 1200. The countdown starts
        // again only when this differs from what it still shows, so rebuilds within the same
        // second do not restart it or its pulse.
        const int64_t left = first->_saleStart + int64_t(first->_saleDuration) - CurrentTime();
        if (left > 0 && left != int64_t(countdown->GetSecondsLeft()))
        {
            countdown->_visible = true;
            countdown->StartCountdown(float(left), 2, Text("StockLeftTime"));
            countdown->Pulse();
        }
    }
    else
        countdown->_visible = false;

    // From here y is the top of the next part. The countdown moves it down only while visible, so
    // without a sale the grid sits directly below the description.
    float y = section->ribbon->GetMarginY() + section->ribbon->GetHeight() + ByDevice(2.0f, 4.0f);
    section->description->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, y);
    y += section->description->GetHeight() + 2.0f;
    if (countdown->_visible)
    {
        countdown->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, y);
        y += countdown->GetHeight() + 2.0f;
    }
    y += ByDevice(4.0f, 8.0f);

    // Cells: those of listed products are kept, the others go.
    _QNGUIComponent* grid = section->grid;
    std::vector<_QNGUIComponent*> cells;
    for (_QNStoreProduct* product : products)
    {
        _QNGUIComponent* cell = grid->FindSubviewByTag(product->_serverId);
        if (cell == nullptr)
        {
            cell = BuildCell(product);
            grid->AddSubview(cell);
        }
        // Runs for new and kept cells alike, since BuildCell leaves the title and most captions
        // empty. The cells vector ends up in product order, which sets the places in the grid
        // whatever the order of the children.
        RefreshCell(cell, product);
        cells.push_back(cell);
    }
    // Counts down because a removal shifts the later indices. A cell is taken from its parent
    // before it is deleted, so the grid keeps no pointer to it.
    for (int i = grid->GetSubviewCount() - 1; i >= 0; --i)
    {
        _QNGUIComponent* cell = grid->GetSubview(i);
        if (std::find(cells.begin(), cells.end(), cell) == cells.end())
        {
            cell->RemoveFromParent();
            delete cell;
        }
    }

    const float width = _list->GetUsableWidth();
    // The layout takes its cell size from the first cell, which works because BuildCell gives them
    // all the same size. Five cells on a tablet make 3 per row and (5 + 2) / 3 = 2 rows.
    const int perRow = std::min(int(cells.size()), ByDevice(2, 3));
    const float gap = ByDevice(0.0f, 10.0f);
    const float cellWidth = cells.front()->GetWidth();
    const float cellHeight = cells.front()->GetHeight();
    const int rows = (int(cells.size()) + perRow - 1) / perRow;
    for (int i = 0; i < int(cells.size()); ++i)
    {
        const int row = i / perRow;
        const int column = i % perRow;
        // A last row with fewer cells is centred by itself. For five tablet cells in a width of
        // 1000, the first row is 800 wide and starts at 100; the second holds 2, is 530 wide and
        // starts at 235.
        const int inRow = std::min(perRow, int(cells.size()) - row * perRow);
        const float rowWidth = inRow * cellWidth + (inRow - 1) * gap;
        const float left = std::trunc((width - rowWidth) / 2.0f);
        cells[i]->SetAlignment(kLayoutLeft | kLayoutTop, left + column * (cellWidth + gap), row * (cellHeight + gap));
    }
    grid->SetSize(width, rows * cellHeight + (rows - 1) * gap);
    grid->SetAlignment(kLayoutLeft | kLayoutTop, 0.0f, y);
    section->SetSize(width, y + grid->GetHeight() + ByDevice(6.0f, 12.0f));
    return section;
}

// Builds the parts that stay fixed while the cell is kept; RefreshCell fills in what changes and
// finds the parts by their tags. The store processor is used unchecked here because BuildSection
// has already tested it.
_QNGUIComponent* _QNShopScreen::BuildCell(_QNStoreProduct* product)
{
    auto* cell = screens::MakeContainer();
    cell->SetSize(ByDevice(220.0f, 260.0f), ByDevice(164.0f, 204.0f));
    cell->_tag = product->_serverId;

    auto* back = new _QNGUIImage();
    back->SetImage("back_shop.png");
    cell->AddSubview(back);
    back->FillParent();
    // A sale twin shows its regular pack's picture.
    int32_t item = product->_item;
    // Subtracts 20, so 34 shows picture 14 and 38 shows picture 18.
    if (item >= kFirstSaleTwin && item <= kLastSaleTwin)
        item -= kFirstSaleTwin - 14;
    // Large enough for any 32-bit number: the longest name, with a minus sign and ten digits,
    // takes 21 characters including the terminator.
    char picture[32];
    std::snprintf(picture, sizeof picture, "item_%d.png", int(item));
    _QNGUIImage* image = MakeImage(picture);
    // The picture keeps its proportions inside the space between the title and the button.
    const float box = ByDevice(80.0f, 112.0f);
    // Scales both sides by the longer one: on a phone a 160 by 100 picture becomes 80 by 50.
    // Pictures that already fit are not enlarged.
    const float longest = std::max(image->GetWidth(), image->GetHeight());
    if (longest > box)
        image->SetSize(std::trunc(image->GetWidth() * box / longest), std::trunc(image->GetHeight() * box / longest));
    cell->AddSubview(image);
    image->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0.0f, ByDevice(-6.0f, -8.0f));

    _QNGUITextBox* title = MakeText("4", 24, 255, 255, 255, 255, 130);
    title->_tag = kTitleTag;
    title->SetSize(cell->GetWidth() - 56.0f, 30.0f);
    cell->AddSubview(title);
    title->SetAlignment(kLayoutLeft | kLayoutTop, 28.0f, ByDevice(7.0f, 16.0f));

    const char* ribbonText = product->_item == 14 || product->_item == 34   ? "StoreRibbonTextPopular"
                             : product->_item == 16 || product->_item == 36 ? "StoreRibbonTextBestDeal"
                                                                            : nullptr;
    if (ribbonText != nullptr)
    {
        auto* ribbon = new _QNGUIImage();
        ribbon->_tag = kRibbonTag;
        ribbon->SetImage("store_ribbon_purchase.png");
        const float side = ByDevice(80.0f, 92.0f);
        ribbon->SetSize(side, side);
        cell->AddSubview(ribbon);
        ribbon->SetAlignment(kLayoutRight | kLayoutTop, 0.0f, 0.0f);
        _QNGUITextBox* text = MakeText("2", ByDevice(11, 14), 255, 255, 255, 255, 150);
        text->SetText(Text(ribbonText));
        // With a side of 80 the text must fit 72 by 20. The shift of a seventh of the side, about
        // 11, moves the rotated text from the centre towards the corner of the cell.
        text->FitToBox(side * 0.9f, side / 4.0f);
        text->SetRotation(45.0f);
        ribbon->AddSubview(text);
        text->SetAlignment(kLayoutCenterX | kLayoutCenterY, side / 7.0f, -side / 7.0f);
    }

    // A sale twin of a gold pack or a chest shows its regular pack's price, struck through.
    const _QNStoreProduct* regular = product->_item >= kFirstSaleTwin && product->_item <= kLastSaleTwin &&
                                             (product->_category & (kProductGold | kProductChest)) != 0
                                         ? g_QNStoreProcessor->FindProductByItem(product->GetSaleTwinItem())
                                         : nullptr;
    if (regular != nullptr)
    {
        _QNGUITextBox* price = MakeText("2", ByDevice(14, 18), 60, 40, 20, 255, 0);
        price->SetOutline(false);
        price->_tag = kSalePriceTag;
        price->SetText(regular->_priceText.c_str());
        // The price must have its final size first, because both the cloud and the bar take their
        // widths from it.
        price->FitToBox(9999.0f, 9999.0f);
        auto* cloud = new _QNGUIImage();
        cloud->_tag = kSaleCloudTag;
        cloud->SetImage("frame_anim_cloud.png");
        cloud->SetSize(price->GetWidth() + ByDevice(24.0f, 32.0f), price->GetHeight() + ByDevice(12.0f, 16.0f));
        cloud->SetRotation(5.0f);
        cloud->SetScale(0.95f);
        cell->AddSubview(cloud);
        cloud->SetAlignment(kLayoutLeft | kLayoutTop, ByDevice(6.0f, 10.0f), ByDevice(36.0f, 48.0f));
        cloud->AddSubview(price);
        price->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0.0f, 0.0f);
        auto* bar = new _QNGUIComponent();
        bar->_tag = kSaleBarTag;
        bar->_visible = true;
        bar->SetBackgroundColor(210, 5, 5, 255);
        bar->SetSize(price->GetWidth() + 6.0f, 2.0f);
        bar->SetRotation(-5.0f);
        cloud->AddSubview(bar);
        bar->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0.0f, 0.0f);
    }

    const int style = product->_serverId == kInviteId || product->_serverId == kRouletteId ? kGreenFrame | kGreenStandard
                      : product->_serverId == kVideoId                                      ? kGreenFrame | kGreenAlert
                                                                       : ByDevice(kGreenFrame | kGreenMenu, kGreenFrame | kGreenAlert);
    auto* button = new _QNGreenButton(style);
    button->_tag = kButtonTag;
    // A heavier outline than the button's own: prices and amounts must read on its lit looks too.
    button->GetCaptionLayer()->SetOutlineColor(0, 0, 0, 200);
    button->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNShopScreen>(this, &_QNShopScreen::OnCellTap));
    if (product->_serverId != kInviteId && product->_serverId != kRouletteId && product->_serverId != kVideoId)
    {
        button->GetStateDescription(_QNButtonStateDescription::kCaption).fontSizes[_QNGUIButton::kNormal] =
            ByDevice(16, 18);
        // The font size was changed inside the state description, so the state is applied again to
        // bring it to the caption.
        button->ApplyState();
    }
    if (product->_serverId == kRouletteId)
        button->SetText(Text("Open"), 1, 1);
    // RefreshCell uses this countdown without a null check under the same id test, so the two
    // conditions must stay alike.
    if (product->_serverId == kVideoId)
    {
        auto* countdown = new _QNTimerBox();
        countdown->_tag = kCountdownTag;
        countdown->SetFont("2", ByDevice(16, 18));
        countdown->SetColor(240, 240, 240, 255);
        countdown->SetOutline(true);
        countdown->SetOutlineColor(0, 0, 0, 70);
        countdown->SetHorizontalAlignment(1);
        countdown->SetVerticalAlignment(1);
        countdown->_visible = false;
        countdown->_enabled = false;  // taps go to the button under it
        // When the wait is over, a shown shop is rebuilt, and RefreshCell replaces the countdown
        // with the caption that then applies.
        countdown->SetFinishCallback(new Callback(this, &_QNShopScreen::OnStoreChanged));
        button->AddSubview(countdown);
        countdown->FillParent();
    }
    cell->AddSubview(button);
    button->SetAlignment(kLayoutCenterX | kLayoutBottom, 0.0f, ByDevice(8.0f, 14.0f));
    return cell;
}

// A kept cell can still carry any earlier state, so each branch sets the look again and, apart
// from the roulette, the caption as well. The roulette's caption never changes and comes from
// BuildCell.
void _QNShopScreen::RefreshCell(_QNGUIComponent* cell, _QNStoreProduct* product)
{
    auto* title = static_cast<_QNGUITextBox*>(cell->FindSubviewByTag(kTitleTag));
    if (product->_titleKey == "GETCOINS")
    {
        // The same number selects the grammatical form of the text and fills its placeholder. It
        // stays 0 for a product that is neither the invitation nor the video.
        int coins = 0;
        if (auto* invite = As<_QNInviteFriendProduct>(product, kInviteId))
            coins = invite->_friendReward;
        else if (auto* video = As<_QNRewardVideoProduct>(product, kVideoId))
            coins = video->_videoReward;
        title->SetText(screens::FormatCount("GETCOINS", coins, {coins}).c_str());
    }
    else
        title->SetText(product->GetTitle());
    title->FitToBox(title->GetWidth(), title->GetHeight());

    auto* button = static_cast<_QNGreenButton*>(cell->FindSubviewByTag(kButtonTag));
    if (auto* invite = As<_QNInviteFriendProduct>(product, kInviteId))
    {
        if (invite->_moneyWaiting > 0)
        {
            button->SetText(screens::Format("TakeMoney", {invite->_moneyWaiting}).c_str(), 1, 1);
            button->SetLook(kGreenLookHighlighted);
        }
        else
        {
            button->SetText(Text("FriendInviteButton"), 1, 1);
            button->SetLook(kGreenLookEnabled);
        }
    }
    else if (auto* roulette = As<_QNRouletteProduct>(product, kRouletteId))
        button->SetLook(roulette->_counterA > 0 || roulette->_counterB > 0 ? kGreenLookHighlighted : kGreenLookPlain);
    else if (auto* video = As<_QNRewardVideoProduct>(product, kVideoId))
    {
        auto* countdown = static_cast<_QNTimerBox*>(button->FindSubviewByTag(kCountdownTag));
        // Hidden first, so that only the waiting branch below shows it. The tests run in the same
        // order as in OnCellTap: missing ads come before waiting money, and money before a new
        // video. Keep both in step, or the caption will promise something the tap does not do.
        countdown->_visible = false;
        if (!AdsAvailable())
        {
            button->SetText(Text("Watch"), 1, 1);
            button->SetLook(kGreenLookPlain | kGreenLookDisabled);
        }
        else if (video->_moneyWaiting >= 1)
        {
            button->SetText(screens::Format("TakeMoney", {video->_moneyWaiting}).c_str(), 1, 1);
            button->SetLook(kGreenLookHighlighted);
        }
        else if (video->IsVideoAvailable())
        {
            button->SetText(Text("Watch"), 1, 1);
            button->SetLook(kGreenLookEnabled);
        }
        else
        {
            button->SetText("", 1, 1);
            countdown->_visible = true;
            // At least 1, even if the time has just passed: a next video at 1000 seen at 1005
            // would give -5. The difference is taken in 64 bits and converted to float only
            // afterwards.
            countdown->StartCountdown(float(std::max<int64_t>(1, video->_nextVideoTime - CurrentTime())), 0, nullptr);
            button->SetLook(kGreenLookDisabled);
        }
    }
    else if (IsDeferred(product))
    {
        // OnCellTap tests the deferred state again and answers such a tap with a message instead
        // of a purchase.
        button->SetText(Text("Deferred"), 1, 1);
        button->SetLook(kGreenLookPlain | kGreenLookDisabled);
    }
    else
    {
        button->SetText(product->_priceText.c_str(), 1, 1);
        button->SetLook(kGreenLookEnabled);
    }
}

void _QNShopScreen::OnSaleEnded(void*)
{
    Rebuild();
}

bool _QNShopScreen::OnCellTap(_QNGUIComponent* button)
{
    // Relies on the button being a direct child of the cell. The product is looked up by the
    // cell's tag at the time of the tap, so no product pointer is kept in the callback.
    _QNGUIComponent* cell = button != nullptr ? button->GetParent() : nullptr;
    _QNStoreProduct* product =
        cell != nullptr && g_QNStoreProcessor != nullptr ? g_QNStoreProcessor->FindProductById(cell->_tag) : nullptr;
    // The tap still counts as handled when the product is gone or cannot be bought, but nothing
    // happens and no sound plays.
    if (product == nullptr || !product->IsPurchasable())
        return true;
    bool buttonSound = true;
    switch (product->_category)
    {
    case kProductAdFree:
        g_QNStoreProcessor->Buy(product);
        break;
    case kProductGold:
    case kProductChest:
        if (IsDeferred(product))
        {
            PlaySound("chip_denied");
            if (g_QNGUIManager != nullptr)
                g_QNGUIManager->ShowMessageAlert(Text("AlertAttention"), Text("DeferredPurchase"), Text("OK"), nullptr,
                                                 nullptr, 0);
        }
        else
        {
            g_QNStoreProcessor->AnnouncePurchase(product);
            if (g_QNGUIManager != nullptr)
                g_QNGUIManager->ShowBusyOverlay(
                    Text(product->_category == kProductGold ? "PurchasingGold" : "PurchasingChest"),
                    new _QNDefaultCallback<_QNStoreProcessor>(g_QNStoreProcessor, &_QNStoreProcessor::OnPurchaseTimeout),
                    kBusySeconds);
        }
        break;
    case kProductRewardVideo:
    {
        auto* video = As<_QNRewardVideoProduct>(product, kVideoId);
        // Tested first, which also ensures that the advertisement object exists when a later
        // branch shows the video.
        if (!AdsAvailable())
        {
            PlaySound("chip_denied");
            buttonSound = false;
            if (g_QNGUIManager != nullptr && g_QNGUI != nullptr)
                g_QNGUIManager->ShowToast(Text("Updateios10"), true, g_QNGUI->GetScreenWidth() / 2.0f,
                                          g_QNGUI->GetScreenHeight() / 2.0f, kToastSeconds, 255, 255, 255, 255);
        }
        else if (video != nullptr && video->_moneyWaiting > 0)
            Send(kPacketTakeVideoMoney);
        else if (video != nullptr && video->IsVideoAvailable())
            g_QNAdvertisement->ShowRewardedVideo();
        else
        {
            PlaySound("chip_denied");
            buttonSound = false;
        }
        break;
    }
    case kProductRoulette:
        if (_rouletteFirstTap)
        {
            _rouletteFirstTap = false;
            _scrollTarget = kNoTab;
            Rebuild();
        }
        break;
    case kProductInviteFriend:
    {
        auto* invite = As<_QNInviteFriendProduct>(product, kInviteId);
        if (invite == nullptr || invite->_moneyWaiting <= 0)
        {
            Send(kPacketInviteRequest);
            // Registered only if the client knows this packet type. The flag lets the destructor
            // remove the handler, so a late answer cannot reach a deleted screen.
            if (g_QNNetworkClient != nullptr && g_QNNetworkClient->FindDescriptor(kPacketInviteLink))
            {
                g_QNNetworkClient->AddHandler(kPacketInviteLink,
                                              new _QNPacketCallback<_QNShopScreen>(this, &_QNShopScreen::OnInviteLink));
                _inviteHandler = true;
            }
        }
        else
            Send(kPacketTakeInviteMoney);
        break;
    }
    default:
        break;
    }
    if (buttonSound)
        PlaySound("button_sound");
    return true;
}

bool _QNShopScreen::OnInviteLink(_QNNetworkPacket* packet)
{
    // The alert owns the record from here; its view reads the link when it is built.
    auto* model = new _QNRecordAlertObject(packet);
    model->AddFlags(kAlertInviteFriend | kAlertUnique | kAlertLargeWindow);
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->EnqueueAlert(model);
    else
        delete model;
    PlaySound("request");
    return true;
}

// Empties the kept scene and fills it again, because the sizes depend on the current content.
// Rebuild, its caller, has already made sure that the list exists.
void _QNShopScreen::RebuildScene()
{
    if (_scene != nullptr)
        _scene->RemoveAllSubviews(true);
    else
    {
        _scene = new _QNGUIComponent();
        _scene->_visible = true;
    }
    const float width = _list->GetWidth();
    // Covers at least the visible list: content of 250 in a list of 320 gives 320.
    const float height = std::max(_list->GetContentHeight(), _list->GetHeight());
    _scene->SetSize(width, height);

    auto* wall = new _QNGUIImage();
    wall->SetImage("store_stone_wall.jpg");
    _scene->AddSubview(wall);
    wall->FillParent();

    _QNGUIImage* floor = MakeImage("store_stone_floor.png");
    // Loaded only to measure a pillar. It never gets a parent, so it is deleted by hand. The
    // minimum height of 1 protects the division below when the picture has no height.
    _QNGUIImage* probe = MakeImage("store_stone_pillar.png");
    const float pillarWidth = probe->GetWidth();
    const float pillarHeight = std::max(1.0f, probe->GetHeight());
    delete probe;
    // The floor fills the space between the pillars: a width of 1000 with pillars of 60 leaves
    // 880. A very narrow list gives 0 and not a negative size.
    floor->SetSize(std::max(0.0f, width - 2.0f * pillarWidth), floor->GetHeight());
    _scene->AddSubview(floor);
    floor->SetAlignment(kLayoutCenterX | kLayoutBottom, 0.0f, 0.0f);

    _QNGUIImage* beam = MakeImage("store_wooden_pillar.png");
    beam->SetSize(width, beam->GetHeight());
    _scene->AddSubview(beam);
    beam->SetAlignment(kLayoutLeft | kLayoutTop, 0.0f, 0.0f);

    // Stone pillars down both sides, as many as the list's height holds, spread over the content.
    const int count = std::max(1, int(_list->GetHeight() / pillarHeight));
    const float step = height / float(count);
    for (int i = 0; i < count; ++i)
        for (int side : {kLayoutLeft, kLayoutRight})
        {
            _QNGUIImage* pillar = MakeImage("store_stone_pillar.png");
            pillar->SetSize(pillarWidth, step + 1.0f);
            _scene->AddSubview(pillar);
            pillar->SetAlignment(side | kLayoutTop, 0.0f, std::trunc(i * step));
        }

    _QNGUIImage* pileLeft = MakeImage("store_gold_pile_2.png");
    _scene->AddSubview(pileLeft);
    pileLeft->SetAlignment(kLayoutLeft | kLayoutBottom, pillarWidth * 0.5f, 0.0f);
    _QNGUIImage* pileRight = MakeImage("store_gold_pile.png");
    _scene->AddSubview(pileRight);
    pileRight->SetAlignment(kLayoutRight | kLayoutBottom, pillarWidth * 0.5f, 0.0f);

    _list->AddSubviewAtBottom(_scene);
    // The scene goes beneath the sections and is shifted by the scroll offset to line up with the
    // content: scrolled by 150, its top lies at -150.
    _scene->SetAlignment(kLayoutLeft | kLayoutTop, 0.0f, -_list->GetOffsetY());
}
