/*
 * Builds a scrolling picker once, in the constructor, and turns taps in it into calls of two owned
 * callbacks. On tablets the list alternates titles and contents, and the scroll offset decides
 * which category is selected: a tab tap only scrolls, and OnScrolled then moves the highlight.
 * Each title's tag holds its scroll offset, while the tags of tabs, emoji boxes and emote cells
 * tell the tap handlers what was hit. Category texts and the selected index are shared by all
 * panels, so the texts must be set before a panel is built.
 */
#include "QNSmilePanel.h"

#include "DeviceClass.h"
#include "QNCallback.h"
#include "QNContentCatalog.h"
#include "QNDevicePair.h"
#include "QNEmoteContentInfo.h"
#include "QNFont.h"
#include "QNFormat.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUISkeletalAnimation.h"
#include "QNGUIStretchedImage.h"
#include "QNGUITextBox.h"
#include "QNGUIVBox.h"
#include "QNGameServices.h"
#include "QNInputManager.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNSkeletalAnimationDescription.h"
#include "QNStretchedImageDescription.h"
#include "QNTimerManager.h"
#include "QNTouchCallback.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>

namespace {

constexpr const char* kTitleKeys[_QNSmilePanel::kCategories] = {
    "AnimatedEmotesTitle", "SmileysPeopleTitle", "AnimalsNatureTitle", "FoodDrinkTitle", "ActivitySportTitle",
    "TravelPlacesTitle",   "ObjectsTitle",       "SymbolsTitle",       "FlagsTitle"};
// The glyph on each emoji category's tab.
constexpr const char* kTabGlyphs[_QNSmilePanel::kCategories] = {
    "", "\xF0\x9F\x98\x9C", "\xF0\x9F\x90\xB6", "\xF0\x9F\x8D\x8E", "\xE2\x9A\xBD\xEF\xB8\x8F",
    "\xF0\x9F\x9A\x97", "\xE2\x8F\xB3", "\xF0\x9F\x8E\xB6", "\xF0\x9F\x8F\x81"};
// A category file longer than this is not ours.
constexpr std::streamoff kMaxCategoryFile = 1 << 20;

std::array<std::string, 8>& Categories()
{
    static std::array<std::string, 8> categories;
    return categories;
}

// Both writers, SetSelectedCategory and OnScrolled, keep this within 0 to 8, which lets Refresh
// index the titles with it unchecked.
int s_selectedCategory = 0;

bool IsTablet()
{
    return (DeviceClassFlags & kDeviceClassTablet) != 0;
}

_QNMyPlayer* LocalPlayer()
{
    return g_QNNetworkClient != nullptr ? g_QNNetworkClient->_session : nullptr;
}

}  // namespace

// Reads into a local array and hands it over only after the eighth line, so a short file leaves
// the old texts whole. Lines end in a bare LF: in binary mode a CR would stay in the text.
bool _QNSmilePanel::LoadCategories(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    file.seekg(0, std::ios::end);
    if (file.tellg() > kMaxCategoryFile)
        return false;
    file.seekg(0);
    std::array<std::string, 8> read;
    for (std::string& line : read)
        if (!std::getline(file, line))
            return false;
    Categories() = std::move(read);
    return true;
}

void _QNSmilePanel::SetCategories(const std::array<std::string, 8>& categories)
{
    Categories() = categories;
}

const std::string& _QNSmilePanel::GetCategory(int category)
{
    static const std::string none;
    return category >= 1 && category <= 8 ? Categories()[size_t(category - 1)] : none;
}

int _QNSmilePanel::GetSelectedCategory()
{
    return s_selectedCategory;
}

void _QNSmilePanel::SetSelectedCategory(int category)
{
    if (category >= 0 && category < kCategories)
        s_selectedCategory = category;
}

_QNSmilePanel::_QNSmilePanel()
{
    const bool tablet = IsTablet();
    _enabled = true;
    _touchable = true;
    const float width = tablet ? 800.0f : ScreenWidth() - 80.0f;
    const float height = tablet ? 420.0f : 140.0f;
    SetSize(width, height);
    const float tabColumn = tablet ? 50.0f + 7.0f + 5.0f : 0.0f;
    _list = new _QNGUIVBox();
    _list->_enabled = true;
    _list->_touchable = true;
    _list->_spacing = 5.0f;
    _list->SetScrollbarStyle(0);
    _list->SetScrollbarInFront(tablet);
    _list->SetSize(width - tabColumn, height);
    AddSubview(_list);
    if (tablet) {
        for (int category = 0; category < kCategories; ++category) {
            auto* tab = new _QNGUIButton();
            tab->_tag = category;
            tab->_enabled = true;
            tab->_touchable = true;
            tab->SetSize(50.0f, 40.0f);
            _QNButtonStateDescription frame;
            frame.SetName("frame_white.png", 0);
            frame.frameSizes[0] = frame.frameSizes[2] = 8.0f;
            frame.frameSizes[3] = frame.frameSizes[5] = 8.0f;
            frame.frameSizes[1] = frame.frameSizes[4] = 2.0f;
            frame.colorMode = _QNButtonStateDescription::kStateBrightness;
            tab->AddFrameState(frame);
            if (category == 0) {
                auto* icon = new _QNGUIImage();
                icon->SetImage("icon_chat_emoji.png");
                icon->SizeToImage();
                icon->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0.0f, 0.0f);
                tab->AddSubview(icon);
            } else {
                auto* glyph = new _QNGUITextBox();
                glyph->SetFont("5", TabletOrPhone(36, 25));
                glyph->SetHorizontalAlignment(1);
                glyph->SetVerticalAlignment(1);
                glyph->SetText(kTabGlyphs[category]);
                glyph->FillParent();
                tab->AddSubview(glyph);
            }
            tab->SetAlignment(kLayoutRight | kLayoutTop, 7.0f, 45.0f * float(category) + 10.0f);
            tab->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNSmilePanel>(this, &_QNSmilePanel::OnTabTapped));
            AddSubview(tab);
            _tabs[size_t(category)] = tab;
        }
        _list->SetScrollCallback(new _QNDefaultCallback<_QNSmilePanel>(this, &_QNSmilePanel::OnScrolled));
    }
    const float listWidth = _list->GetUsableWidth();
    for (int category = 0; category < (tablet ? kCategories : 1); ++category) {
        if (tablet) {
            auto* title = new _QNGUITextBox();
            title->SetFont("2", TabletOrPhone(18, 14));
            title->SetColor(66, 44, 43, 255);
            const char* text = LookupText(kTitleKeys[category]);
            title->SetText(text != nullptr ? text : kTitleKeys[category]);
            title->SetSize(listWidth, float(TabletOrPhone(18, 14)) + 6.0f);
            _list->AppendFullWidth(title);
            // The scroll offset that puts the title 5 points below the top of the view, for
            // example 200 for a title at 205. It is read after the append, which gives the title
            // its place in the list.
            title->_tag = int(title->GetMarginY() - 5.0f);
            _titles[size_t(category)] = title;
        }
        if (category == 0) {
            BuildGrid(listWidth);
            _list->AppendFullWidth(_contents[0]);
            continue;
        }
        auto* emoji = new _QNGUITextBox();
        emoji->_tag = category;
        emoji->_enabled = true;
        emoji->_touchable = true;
        emoji->_swallowTouches = false;
        emoji->SetFont("5", TabletOrPhone(34, 23));
        emoji->SetMultiline(true);
        emoji->SetLineBreakMode(kLineBreakGlyph);
        // The text is taken once, here; a later LoadCategories or SetCategories does not reach
        // this box.
        emoji->SetText(GetCategory(category).c_str());
        const auto size = emoji->FitToWidth(listWidth);
        emoji->SetSize(listWidth, std::max(size.second, 1.0f));
        emoji->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNSmilePanel>(this, &_QNSmilePanel::OnEmojiTapped));
        _list->AppendFullWidth(emoji);
        _contents[size_t(category)] = emoji;
    }
    if (!tablet) {
        // Phones: the panel shrinks to the grid.
        SetSize(width, std::min(height, _contents[0]->GetHeight()));
        // The list must take the shrunken height too. One row of emotes makes both 56 high; three
        // rows would need 168, so they stop at 140 and the list scrolls.
        _list->SetSize(width, GetHeight());
    }
    UpdateTabAlphas();
}

_QNSmilePanel::~_QNSmilePanel()
{
    // The slot is cleared only while it still points here, so a newer panel put in it by the owner
    // survives.
    if (_ownerSlot != nullptr && *_ownerSlot == this)
        *_ownerSlot = nullptr;
    // The timer's callback holds this panel and must not run after it is gone.
    _cooldown.Cancel();
    delete _emojiCallback;
    delete _emoteCallback;
}

// Reads the player's items once, so emotes gained later appear only in a new panel. Each cell's
// tag is the emote's id, which OnEmoteTapped hands to PickEmote.
void _QNSmilePanel::BuildGrid(float listWidth)
{
    const bool tablet = IsTablet();
    auto* grid = new _QNGUIComponent();
    grid->_enabled = true;
    grid->_swallowTouches = false;
    _contents[0] = grid;
    const float d = TabletOrPhone(90.0f, 60.0f);
    const float h = TabletOrPhone(80.0f, 56.0f);
    std::vector<const _QNEmoteContentInfo*> items;
    if (const _QNMyPlayer* player = LocalPlayer()) {
        for (int id : const_cast<_QNMyPlayer*>(player)->GetItems()) {
            // Unknown ids and items of other kinds both come out null and are left out of the
            // grid.
            const auto* item = dynamic_cast<const _QNEmoteContentInfo*>(
                g_QNContentCatalog != nullptr ? g_QNContentCatalog->FindContent(id) : nullptr);
            if (item != nullptr)
                items.push_back(item);
        }
    }
    const size_t owned = LocalPlayer() != nullptr ? LocalPlayer()->GetItems().size() : 0;
    // As many columns as fit, but no more than the player has items, and at least one because the
    // cell positions and row count divide by it. A width of 738 holds floor(738 / 90) = 8 columns;
    // the 18 points left over give a left margin of 9.
    const int columns = std::max(1, int(std::min(std::floor(listWidth / d), float(owned))));
    const float left = tablet ? float(int((listWidth - d * float(columns)) / 2.0f)) : 0.0f;
    for (size_t k = 0; k < items.size(); ++k) {
        auto* cell = new _QNGUIComponent();
        cell->_tag = items[k]->_id;
        cell->_enabled = true;
        cell->_touchable = true;
        cell->_swallowTouches = false;
        cell->SetSize(d, h);
        cell->SetPosition(left + d * float(k % size_t(columns)), h * float(k / size_t(columns)) - 10.0f);
        cell->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNSmilePanel>(this, &_QNSmilePanel::OnEmoteTapped));
        auto* figure = new _QNGUISkeletalAnimation();
        figure->SetAnchor(0.5f, 1.0f);
        figure->SetScale(TabletOrPhone(0.76f, 0.52f));
        figure->SetAlignment(kLayoutCenterX | kLayoutBottom, 0.0f, 0.0f);
        figure->Load(items[k]->_source.c_str(), "atlas_emotes");
        _QNSkeletalAnimationDescription pose(items[k]->_source.c_str());
        pose.fixedTime = float(items[k]->_pausedTime);
        figure->Play(pose);
        cell->AddSubview(figure);
        grid->AddSubview(cell);
    }
    // Rounds up: 17 emotes in 8 columns need (17 + 7) / 8 = 3 rows. An empty grid keeps the height
    // of one row.
    const size_t rows = std::max<size_t>(1, (items.size() + size_t(columns) - 1) / size_t(columns));
    grid->SetSize(listWidth, h * float(rows) + (tablet ? 10.0f : 0.0f));
}

// Passing the pointer already held must not delete it, or the panel would keep a dead callback.
// Null just removes the old one.
void _QNSmilePanel::SetEmojiCallback(_QNCallback* callback)
{
    if (callback != _emojiCallback)
        delete _emojiCallback;
    _emojiCallback = callback;
}

void _QNSmilePanel::SetEmoteCallback(_QNCallback* callback)
{
    if (callback != _emoteCallback)
        delete _emoteCallback;
    _emoteCallback = callback;
}

void _QNSmilePanel::Refresh()
{
    // Jumps to the selected category only when the list stands at the very top, as in a new panel;
    // a list scrolled elsewhere keeps its place.
    if (IsTablet() && _list->GetOffsetY() == 0.0f && _titles[size_t(s_selectedCategory)] != nullptr)
        _list->SetContentOffset(0.0f, float(_titles[size_t(s_selectedCategory)]->_tag));
    // The grid's colour is taken away here and given back by OnCooldownEnded; PickEmote itself
    // does not change it.
    if (LocalPlayer() != nullptr)
        _contents[0]->SetSaturation(_cooldown.IsActive() ? -1.0f : 0.0f);
    UpdateTabAlphas();
}

void _QNSmilePanel::UpdateTabAlphas()
{
    for (int category = 0; category < kCategories; ++category)
        if (_tabs[size_t(category)] != nullptr)
            _tabs[size_t(category)]->SetAlpha(category == s_selectedCategory ? 255.0f : 130.0f);
}

// Leaves s_selectedCategory alone: the scrolling reports to OnScrolled, which moves the selection
// as the list passes the titles.
bool _QNSmilePanel::OnTabTapped(_QNGUIComponent* sender)
{
    if (sender == nullptr || sender->_tag == s_selectedCategory)
        return true;
    GameServices().PlaySound("tab_sound");
    const _QNGUITextBox* title = _titles[size_t(sender->_tag)];
    if (title != nullptr)
        _list->ScrollToAnimated(0.0f, float(title->_tag), 0.3f);
    return true;
}

// Compares distances to titles, not which content fills the view. With titles at 0, 250 and 600
// and an offset of 450 the distances are 450, 200 and 150, so category 2 wins. On a tie the lower
// category wins, and when no title is nearer than 999 the selection stays.
void _QNSmilePanel::OnScrolled(void*)
{
    int nearest = -1;
    float best = 999.0f;
    for (int category = 0; category < kCategories; ++category) {
        const _QNGUITextBox* title = _titles[size_t(category)];
        if (title == nullptr)
            continue;
        const float distance = std::fabs(float(title->_tag) - _list->GetOffsetY());
        if (distance < best) {
            best = distance;
            nearest = category;
        }
    }
    if (nearest >= 0 && nearest != s_selectedCategory) {
        s_selectedCategory = nearest;
        UpdateTabAlphas();
    }
}

bool _QNSmilePanel::OnEmojiTapped(_QNGUIComponent* sender)
{
    // A touch that scrolled the list must not also pick an emoji.
    if (sender == nullptr || g_QNInputManager == nullptr || _list->IsDragging() || _list->HasFingerMoved())
        return false;
    const _QNInputManager::TouchSet touches = g_QNInputManager->GetComponentTouches(sender);
    if (touches.empty())
        return false;
    const _QNPoint* quad = sender->GetQuad();
    return PickEmojiAt(sender->_tag, touches[0]->x - quad[0].x, touches[0]->y - quad[0].y);
}

bool _QNSmilePanel::PickEmojiAt(int category, float x, float y)
{
    // Category 0 is refused because its content is the emote grid, not a text box, and the cast
    // below relies on that.
    if (category < 1 || category >= kCategories || _contents[size_t(category)] == nullptr)
        return false;
    auto* text = static_cast<_QNGUITextBox*>(_contents[size_t(category)]);
    if (text->IsLayoutDirty() || text->GetQuads().empty())
        text->RebuildText();
    const std::vector<_QNGlyphQuad>& quads = text->GetQuads();
    if (quads.empty())
        return false;
    const _QNGlyphQuad* nearest = nullptr;
    // Starting at the limit with a strict comparison means a tap exactly 20 points away picks
    // nothing. A 34 by 34 glyph at (40, 0) has its centre at (57, 17), so a tap at (60, 21) is 5
    // away and can pick it.
    float best = kPickDistance;
    for (const _QNGlyphQuad& quad : quads) {
        const float dx = quad.x + quad.w / 2.0f - x;
        const float dy = quad.y + quad.h / 2.0f - y;
        const float distance = std::sqrt(dx * dx + dy * dy);
        if (distance < best) {
            best = distance;
            nearest = &quad;
        }
    }
    if (nearest != nullptr && nearest->glyph != nullptr) {
        GameServices().PlaySound("button_sound");
        // A copy, so that the text lives through the call even if the callback changes this box.
        // The pointer handed over is good only during the call.
        const std::string picked = nearest->glyph->id;
        if (_emojiCallback != nullptr)
            _emojiCallback->Invoke(const_cast<char*>(picked.c_str()));
    }
    return true;
}

bool _QNSmilePanel::OnEmoteTapped(_QNGUIComponent* sender)
{
    if (sender != nullptr)
        PickEmote(sender->_tag);
    return true;
}

// The timer starts before the callback runs, so a second pick made from inside it is already
// refused. Without a timer manager no cooldown applies.
void _QNSmilePanel::PickEmote(int id)
{
    if (_cooldown.IsActive() || id == 0 || _emoteCallback == nullptr)
        return;
    if (g_QNTimerManager != nullptr)
        _cooldown = g_QNTimerManager->Schedule(new _QNDefaultCallback<_QNSmilePanel>(this, &_QNSmilePanel::OnCooldownEnded),
                                               nullptr, false, kCooldownSeconds);
    GameServices().PlaySound("button_sound");
    _emoteCallback->Invoke(reinterpret_cast<void*>(intptr_t(id)));
}

// Lets PickEmote accept again and undoes what Refresh may have done to the grid's colour.
void _QNSmilePanel::OnCooldownEnded(void*)
{
    _cooldown.Reset();
    if (LocalPlayer() != nullptr)
        _contents[0]->SetSaturation(0.0f);
}
