// The gallery's collection panel: the table of one category's cards, equipping and the emote set.

#include "QNGalleryScreen.h"

#include "DeviceClass.h"
#include "QNBaseUnit.h"
#include "QNCallback.h"
#include "QNConfig.h"
#include "QNEmoteContentInfo.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIButton.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUIMoveAnimation.h"
#include "QNGUIPulseAnimation.h"
#include "QNGUIScaleAnimation.h"
#include "QNGUISkeletalAnimation.h"
#include "QNGUIStretchedImage.h"
#include "QNGUITable.h"
#include "QNGUITableCell.h"
#include "QNGUITextBox.h"
#include "QNGalleryParts.h"
#include "QNQuestionMark.h"
#include "QNScreensCommon.h"
#include "QNSkeletalAnimationDescription.h"
#include "QNSoundManager.h"
#include "QNStretchedImageDescription.h"
#include "QNTableCallback.h"
#include "QNTopPanel.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

using screens::ByDevice;
using screens::PlaySound;
using screens::Text;
using namespace gallery;

namespace {

// Length in seconds of the panel's fades, the top bar's slide and an emote figure's change of
// scale. Sharing it keeps the panel and its bar in step when both come or go.
constexpr float kFade = 0.15f;
constexpr float kFlySeconds = 0.3f;
constexpr float kLandSeconds = 0.35f;

// Returns a box with no parent and no size. Each caller sizes it and adds it as a subview, and
// overrides the alignment or outline where it needs another.
_QNGUITextBox* MakeText(int size, float r, float g, float b, float outlineAlpha)
{
    auto* text = new _QNGUITextBox();
    text->SetFont("2", size);
    text->SetColor(r, g, b, 255);
    text->SetOutline(true);
    text->SetOutlineColor(0, 0, 0, outlineAlpha);
    text->SetHorizontalAlignment(1);
    text->SetVerticalAlignment(1);
    return text;
}

// Builds the picture name from the item id alone, so id 1203 gives "card_1203.jpg".
std::string CardName(int64_t id)
{
    return "card_" + std::to_string(id) + ".jpg";
}

float ButtonWidth()
{
    return ByDevice(62.0f, 120.0f);
}

float ButtonHeight()
{
    return ByDevice(77.0f, 150.0f);
}

// Writes the same picture into both name entries of the button's image state, then applies the
// state. The button must already have that state, which GetCell adds when it builds a card.
void SetPicture(_QNGUIButton* button, const std::string& name)
{
    _QNButtonStateDescription& picture = button->GetStateDescription(_QNButtonStateDescription::kImage);
    picture.names[0] = picture.names[1] = name;
    button->ApplyState();
}

// Picks the frame colour by row. Values 1 to 3 take their own row and any other value falls back
// to row 0, white, so the table is never read out of range: 2 gives 159, 52, 233 and 7 gives
// white.
void FrameColour(int64_t rarity, float colour[3])
{
    static constexpr float kColours[4][3] = {{255, 255, 255}, {27, 203, 23}, {159, 52, 233}, {255, 128, 0}};
    const float* chosen = kColours[rarity >= 1 && rarity <= 3 ? rarity : 0];
    std::copy(chosen, chosen + 3, colour);
}

}  // namespace

// Orders by kind first and by id only within one kind, so kind 1 with id 50 comes before kind 2
// with id 3. Equal items compare false both ways, as the sort requires.
bool _QNGalleryScreen::CompareItems(const _QNBaseUnit* a, const _QNBaseUnit* b)
{
    return a->GetKind() != b->GetKind() ? a->GetKind() < b->GetKind() : a->GetId() < b->GetId();
}

// Builds the panel hidden and the top bar just above the screen. SelectTab later shows both and
// HidePanel sends them back. The bar is a child of the screen and not of the panel, so the two are
// moved and hidden separately.
void _QNGalleryScreen::BuildPanel()
{
    const float width = GetWidth();
    const float height = GetHeight();
    _panel = new _QNGUIComponent();
    _panel->SetSize(width, height);
    _panel->SetBackgroundColor(0, 0, 0, 166);
    _panel->_visible = false;
    _panel->_enabled = _panel->_touchable = true;
    _panel->_swallowTouches = true;
    AddSubview(_panel);
    _panel->SetAlignment(kLayoutLeft | kLayoutTop, 0.0f, 0.0f);

    _table = new _QNGUITable();
    // With the margins of 4 set below, 4 units stay free on the left and right. At the top 24 or
    // 36 stay free, depending on the device, and the bar covers that strip when it is down.
    _table->SetSize(width - 8.0f, height - ByDevice(28.0f, 40.0f));
    // The table gets its whole content through these six methods. They read _tab, _choosingSlot,
    // _owned and _toBeFound, so a change to any of those shows only after ReloadData.
    _table->SetDataSource(new _QNDefaultTableCallback<_QNGalleryScreen>(
        this, &_QNGalleryScreen::GetSectionCount, &_QNGalleryScreen::GetHeaderHeight, &_QNGalleryScreen::GetHeaderView,
        &_QNGalleryScreen::GetRowCount, &_QNGalleryScreen::GetRowHeight, &_QNGalleryScreen::GetCell));
    // A list stands on an opaque ground: the preview must not read through the cards' rows.
    _table->SetBackgroundColor(30, 37, 48, 255);
    _table->SetScrollbarStyle(1);
    _table->ShowScrollbar(true);
    // Outside the choice of a slot a tap on the table does nothing.
    _table->SetTouchUpInsideCallback(new TouchCallback(this, &_QNGalleryScreen::CancelReplace));
    _panel->AddSubview(_table);
    _table->SetAlignment(kLayoutLeft | kLayoutBottom, 4.0f, 4.0f);

    auto* bar = new _QNGUIImage();
    bar->SetImage(TopPanelPicture());
    bar->SetSize(width, ByDevice(39.0f, 76.0f));
    bar->_enabled = bar->_touchable = true;
    bar->_swallowTouches = true;
    AddSubview(bar);
    // The bar starts exactly its own height above the screen, at -39 or -76. HidePanel returns it
    // to the same place.
    bar->SetPosition(0.0f, -bar->GetHeight());
    _topBar = bar;

    _title = MakeText(ByDevice(18, 23), 255, 255, 255, 100);
    _title->SetSize(width, ByDevice(30.0f, 40.0f));
    bar->AddSubview(_title);
    _title->SetAlignment(kLayoutLeft | kLayoutTop, 0.0f, ByDevice(2.0f, 6.0f));
    _title->SetVerticalAlignment(0);

    auto* help = new _QNQuestionMark(2);
    help->SetHelpText(Text("GalleryQuestionMark"));
    bar->AddSubview(help);
    help->SetPosition(10.0f, ByDevice(0.0f, 6.0f));

    _exitButton = new _QNGUIButton();
    _QNButtonStateDescription exit;
    exit.SetName("exit_button.png", _QNGUIButton::kNormal);
    exit.colorMode = _QNButtonStateDescription::kStateBrightness;
    _exitButton->AddImageState(exit);
    const float side = ByDevice(32.0f, 64.0f);
    _exitButton->SetSize(side, side);
    _exitButton->_visible = _exitButton->_enabled = _exitButton->_touchable = true;
    _exitButton->ApplyState();
    _exitButton->SetTouchUpInsideCallback(new TouchCallback(this, &_QNGalleryScreen::OnExitTap));
    bar->AddSubview(_exitButton);
    _exitButton->SetAlignment(kLayoutRight | kLayoutTop, ByDevice(20.0f, 30.0f), ByDevice(-2.0f, -5.0f));
}

bool _QNGalleryScreen::OnExitTap(_QNGUIComponent*)
{
    HidePanel(true);
    return true;
}

// Closes without the click, because OnItemTap has already played it for the tap on the card.
void _QNGalleryScreen::ClosePanel()
{
    HidePanel(false);
}

// Fades the panel out and slides the bar up; without an animation manager both jump to their end
// state at once. The sound comes first, so it plays even when the panel has not been built.
void _QNGalleryScreen::HidePanel(bool sound)
{
    if (sound)
        PlaySound("button_sound");
    if (_panel == nullptr)
        return;
    const float hidden = -_topBar->GetHeight();
    if (g_QNGUIAnimationManager == nullptr)
    {
        _panel->_visible = false;
        _topBar->SetPosition(0.0f, hidden);
        return;
    }
    // The panel stays visible until the fade ends, and only then does the animation hide it.
    _panel->FadeOut(nullptr, false, kFade)->_hideTargetAtEnd = true;
    if (_topBar->GetMarginX() != 0.0f || _topBar->GetMarginY() != hidden)
        _topBar->MoveTo(nullptr, 0.0f, hidden, kFade);
}

// Opens a category, or switches to it while the panel is open. It splits the category's items into
// owned and missing, sorts both lists, brings the panel in and lets UpdateTitle reload the table.
// The lists must be ready before that reload, because the data source reads them.
void _QNGalleryScreen::SelectTab(int32_t tab)
{
    PlaySound("button_sound");
    // _tab indexes _lists below, so a number outside 0 to 3 is pulled to the nearest end: 7
    // becomes 3.
    _tab = std::clamp(tab, 0, 3);
    // A slot choice left unfinished ends here: its card is hidden and the flag cleared, otherwise
    // the new tab would open in replace mode.
    if (_floatingCard != nullptr)
        _floatingCard->_visible = false;
    _choosingSlot = false;

    _owned.clear();
    _toBeFound.clear();
    // An entry in _copies makes an item owned, whatever number is stored there. Both lists hold
    // the same pointers as _lists and own nothing.
    for (_QNBaseUnit* item : _lists[_tab])
        (_copies.count(int32_t(item->GetId())) != 0 ? _owned : _toBeFound).push_back(item);
    std::stable_sort(_owned.begin(), _owned.end(), &CompareItems);
    std::stable_sort(_toBeFound.begin(), _toBeFound.end(), &CompareItems);

    if (_panel != nullptr)
    {
        // Must be read before the next line sets _visible, or it would always be false and FadeIn
        // could not tell an opening from a change of tab.
        const bool opening = !_panel->_visible;
        _panel->_visible = true;
        if (g_QNGUIAnimationManager != nullptr)
        {
            _panel->FadeIn(nullptr, opening, kFade);
            // On a change of tab the bar is already at 0, 0, so no new slide is started.
            if (_topBar->GetMarginX() != 0.0f || _topBar->GetMarginY() != 0.0f)
                _topBar->MoveTo(nullptr, 0.0f, 0.0f, kFade);
        }
        else
            _topBar->SetPosition(0.0f, 0.0f);
    }
    UpdateTitle();
}

// Sets the caption, reloads the table and scrolls to the equipped card. Filling the rows is what
// finds that card: FillItemRow notes its section and row during the reload. Hence the values are
// zeroed before ReloadData and read after it; if nothing equipped is met, the table stays at the
// top.
void _QNGalleryScreen::UpdateTitle()
{
    if (_title == nullptr)
        return;
    _title->SetText(Text(NumberedKey("GalleryTitle%d", _tab).c_str()));
    _rememberedSection = 0.0f;
    _rememberedRow = 0.0f;
    _table->ReloadData();
    const float y = _table->GetRowsHeight(int32_t(_rememberedSection), int32_t(_rememberedRow)).y;
    // The furthest useful offset. With content 900 high in a table of 500 it is 400, so a row at
    // 650 scrolls only to 400. Content shorter than the table gives 0.
    const float most = std::max(0.0f, _table->GetContentHeight() - _table->GetHeight());
    _table->SetContentOffset(0.0f, std::clamp(y, 0.0f, most));
}

// ---------------------------------------------------------------------------------------------
// The table's data source

bool _QNGalleryScreen::IsOwnedSection(int32_t section) const
{
    if (_owned.empty())
        return false;
    return section == (_tab == kTabEmotes ? 1 : 0);
}

// Counts only sections that have something to show, plus the current set on the emote tab. With
// owned and missing emotes that makes 3; a dice tab with nothing owned has 1. During a slot choice
// only the set remains.
int32_t _QNGalleryScreen::GetSectionCount(_QNGUITable*)
{
    if (_choosingSlot && _tab == kTabEmotes)
        return 1;
    const int32_t rest = _toBeFound.empty() ? 0 : 1;
    if (_owned.empty())
        return rest + (_tab == kTabEmotes ? 1 : 0);
    return rest + (_tab == kTabEmotes ? 2 : 1);
}

int32_t _QNGalleryScreen::GetHeaderHeight(_QNGUITable*, int32_t)
{
    return ByDevice(40, 50);
}

// Rounds up so that a part-filled last row still counts: with six cards to a row, 13 cards give
// (13 + 5) / 6 = 3 rows. The emote set is a single row.
int32_t _QNGalleryScreen::GetRowCount(_QNGUITable*, int32_t section)
{
    if (_choosingSlot || (_tab == kTabEmotes && section == 0))
        return 1;
    const size_t count = IsOwnedSection(section) ? _owned.size() : _toBeFound.size();
    return int32_t((count + kPerRow - 1) / kPerRow);
}

int32_t _QNGalleryScreen::GetRowHeight(_QNGUITable*, int32_t, int32_t)
{
    return ByDevice(90, 200);
}

// Builds the caption and line once per header cell and finds them again by tags 1 and 2. Size and
// text are set on each call, since a reused header may come from another section.
_QNGUITableCell* _QNGalleryScreen::GetHeaderView(_QNGUITable* table, int32_t section)
{
    _QNGUITableCell* header = table->DequeueReusableCell(kHeaderReuseId);
    if (header == nullptr)
    {
        header = table->CreateCell(kHeaderReuseId);
        header->_visible = true;
        auto* text = MakeText(ByDevice(16, 18), 252, 230, 163, 0);
        text->SetOutline(false);
        text->_tag = 1;
        header->AddSubview(text);
        auto* line = new _QNGUIImage();
        line->_tag = 2;
        line->SetImage("menu_limiter_top.png");
        line->SetAlpha(170.0f);
        line->SetSize(ByDevice(126.0f, 189.0f), ByDevice(6.0f, 9.0f));
        line->SetFlipX(true);
        header->AddSubview(line);
    }
    header->SetSize(table->GetWidth(), float(GetHeaderHeight(table, section)));
    auto* text = static_cast<_QNGUITextBox*>(header->FindSubviewByTag(1));
    text->SetSize(header->GetWidth(), header->GetHeight());
    text->SetAlignment(kLayoutLeft | kLayoutTop, 0.0f, 0.0f);
    header->FindSubviewByTag(2)->SetAlignment(kLayoutCenterX | kLayoutBottom, 0.0f, 5.0f);

    // The owned caption takes the owned number and the total: 4 owned and 9 missing pass 4 and 13.
    std::string caption;
    if (_tab == kTabEmotes && section == 0)
        caption = Text(_choosingSlot ? "SelectForReplace" : "CurrentEmoteSet");
    else if (IsOwnedSection(section))
        caption = screens::Format("MyCollection", {int(_owned.size()), int(_owned.size() + _toBeFound.size())});
    else
        caption = Text("ToBeFound");
    text->SetText(caption.c_str());
    return header;
}

// Supplies a row in two steps. A fresh cell gets its children and callbacks once, then the fill
// method sets everything that depends on the item, for fresh and reused cells alike. State set
// only in the building step would go stale when the cell is reused.
_QNGUITableCell* _QNGalleryScreen::GetCell(_QNGUITable* table, int32_t section, int32_t row)
{
    const bool emoteRow = _tab == kTabEmotes && section == 0;
    // The emote row has other children than a card row, so its reuse id must differ from the tab
    // numbers 0 to 3. FillItemRow would otherwise cast the wrong components.
    const int32_t reuseId = emoteRow ? kEmoteRowReuseId : _tab;
    _QNGUITableCell* cell = table->DequeueReusableCell(reuseId);
    const bool fresh = cell == nullptr;
    if (fresh)
    {
        cell = table->CreateCell(reuseId);
        cell->_visible = true;
        cell->_enabled = true;
    }
    cell->SetSize(table->GetWidth(), float(GetRowHeight(table, section, row)));
    if (emoteRow)
    {
        if (fresh)
        {
            const float w = ByDevice(80.0f, 116.0f);
            const float h = ByDevice(56.0f, 96.0f);
            const float gap = ByDevice(5.0f, 20.0f);
            // Centres six frames and five gaps, cut to a whole unit. With the first device values
            // and a table 560 wide, (560 - 480 - 25) / 2 = 27.5 becomes 27.
            const float left = std::trunc((table->GetWidth() - 6.0f * w - 5.0f * gap) / 2.0f);
            for (int i = 0; i < kEmoteSlots; ++i)
            {
                auto* frame = new _QNGUIStretchedImage();
                _QNStretchedImageDescription look;
                look.SetImage("frame_anim_cloud.png");
                const float border = ByDevice(17.0f, 33.0f);
                look.leftWidth = look.rightWidth = look.topHeight = look.bottomHeight = border;
                look.middleWidth = look.middleHeight = 2.0f;
                frame->Apply(look);
                frame->SetSize(w, h);
                // The frame's tag is its slot index. FillEmoteRow finds the frame by it and
                // OnEmoteSlotTap uses it as the position in _emoteSet.
                frame->_tag = i;
                frame->_enabled = frame->_touchable = true;
                frame->SetTouchUpInsideCallback(new TouchCallback(this, &_QNGalleryScreen::OnEmoteSlotTap));
                cell->AddSubview(frame);
                frame->SetPosition((w + gap) * float(i) + left, 0.0f);
                auto* inner = new _QNGUIComponent();
                inner->_tag = kSlotInnerTag;
                inner->_visible = true;
                // Twice as high as the frame and aligned to its bottom, so the figure has room to
                // rise above the frame's upper edge.
                inner->SetSize(ByDevice(80.0f, 140.0f), 2.0f * h);
                frame->AddSubview(inner);
                inner->SetAlignment(kLayoutCenterX | kLayoutBottom, 0.0f, ByDevice(8.5f, 17.0f));
                auto* figure = new _QNGUISkeletalAnimation();
                // The figure repeats the slot index, because OnEmoteAnimationEnd is handed only
                // the figure and must find its emote from it.
                figure->_tag = i;
                figure->SetAnchor(0.5f, 1.0f);
                inner->AddSubview(figure);
                figure->SetAlignment(kLayoutCenterX | kLayoutBottom, 0.0f, 0.0f);
            }
        }
        FillEmoteRow(cell);
    }
    else
    {
        if (fresh)
        {
            const float bw = ButtonWidth();
            const float bh = ButtonHeight();
            // Six cards with five gaps of 20, which is the 100, centred in the table. With cards
            // 62 wide and a table of 560, (560 - 472) / 2 gives 44.
            const float left = std::trunc((table->GetWidth() - std::trunc(6.0f * bw + 100.0f)) / 2.0f);
            for (int j = 0; j < kPerRow; ++j)
            {
                // Each slot adds exactly four children in a fixed order, and FillItemRow reaches
                // them by index and casts them. Adding, removing or reordering a child here means
                // changing the 4 * j arithmetic there too.
                auto* shine = new _QNGUIImage();
                shine->_tag = kFrameTag + j;
                shine->SetImage("frame_shine_sticker.png");
                shine->SetSize(ByDevice(83.0f, 161.0f), ByDevice(93.0f, 180.0f));
                cell->AddSubview(shine);

                auto* button = new _QNGUIButton();
                button->SetTapThrottle(true);
                _QNButtonStateDescription picture;
                picture.SetName("card_default.jpg", _QNGUIButton::kNormal);
                picture.colorMode = _QNButtonStateDescription::kStateBrightness;
                button->AddImageState(picture);
                button->GetImageLayer()->SetMaskImage("mask_sticker.png");
                button->GetImageLayer()->_smooth = true;
                button->SetSize(bw, bh);
                button->_enabled = button->_touchable = true;
                button->_swallowTouches = false;
                button->SetTouchUpInsideCallback(new TouchCallback(this, &_QNGalleryScreen::OnItemTap));
                cell->AddSubview(button);
                button->SetPosition((bw + 20.0f) * float(j) + left, 10.0f);
                // The shine is larger than the card, so sharing a centre leaves an even rim: (83 -
                // 62) / 2 = 10.5 at each side for the first device values.
                shine->SetCenter(button->GetMarginX() + bw / 2.0f, button->GetMarginY() + bh / 2.0f);

                auto* badge = new _QNGUIImage();
                badge->_tag = kNewBadgeTag + j;
                badge->SetImage("sticker_new.png");
                badge->SizeToImage();
                // Covers a badge picture that yields no width; without a size of its own the badge
                // would have nothing to draw into.
                if (badge->GetWidth() <= 0.0f)
                    badge->SetSize(ByDevice(24.0f, 48.0f), ByDevice(24.0f, 48.0f));
                cell->AddSubview(badge);
                badge->SetCenter(button->GetMarginX() + bw, button->GetMarginY());

                auto* count = MakeText(ByDevice(20, 35), 252, 230, 163, 170);
                count->_tag = kCountTag + j;
                count->SetHorizontalAlignment(2);
                count->SetSize(100.0f, float(ByDevice(24, 40)));
                cell->AddSubview(count);
                // Puts the right edge of the 100-wide box 8 units inside the card and its lower
                // edge 5 above the card's bottom. The box may start left of the card.
                count->SetPosition(button->GetMarginX() + bw - 8.0f - 100.0f,
                                   button->GetMarginY() + bh - 5.0f - count->GetHeight());
            }
        }
        FillItemRow(cell, section, row);
    }
    return cell;
}

// Dice, boards and checkers have one equipped id each, while an emote counts as equipped when it
// stands anywhere in the set.
bool _QNGalleryScreen::IsEquipped(int32_t id) const
{
    switch (_tab)
    {
    case kTabDice:
        return id == _diceId;
    case kTabBoards:
        return id == _boardId;
    case kTabCheckers:
        return id == _checkersId;
    default:
        return std::find(_emoteSet.begin(), _emoteSet.end(), id) != _emoteSet.end();
    }
}

// Sets each slot's children from the list behind the section. As cells are reused, both branches
// set saturation, shine colour and picture, so nothing of the previous item remains.
void _QNGalleryScreen::FillItemRow(_QNGUITableCell* cell, int32_t section, int32_t row)
{
    const bool ownedSection = IsOwnedSection(section);
    const std::vector<_QNBaseUnit*>& list = ownedSection ? _owned : _toBeFound;
    // Children per slot, in the order they were added: frame, button, badge, count.
    for (int j = 0; j < kPerRow; ++j)
    {
        auto* shine = static_cast<_QNGUIImage*>(cell->GetSubview(4 * j));
        auto* button = static_cast<_QNGUIButton*>(cell->GetSubview(4 * j + 1));
        _QNGUIComponent* badge = cell->GetSubview(4 * j + 2);
        auto* count = static_cast<_QNGUITextBox*>(cell->GetSubview(4 * j + 3));
        // Position in the list: with six to a row, slot 3 of row 2 is 2 * 6 + 3 = 15. Slots past
        // the end of the last row are hidden and skipped.
        const size_t i = size_t(row) * kPerRow + size_t(j);
        const bool shown = i < list.size();
        shine->_visible = button->_visible = badge->_visible = shown;
        count->_visible = false;
        if (!shown)
            continue;
        const _QNBaseUnit* item = list[i];
        const int32_t id = int32_t(item->GetId());
        const bool equipped = IsEquipped(id);
        const float light = equipped ? 1.5f : 1.0f;
        button->SetColorMultiplier(light, light, light, 1.0f);
        shine->SetColorMultiplier(light, light, light, 1.0f);
        // Leaves the place for UpdateTitle to scroll to. When several emotes are equipped, the row
        // filled last wins.
        if (equipped)
        {
            _rememberedSection = float(section);
            _rememberedRow = float(row);
        }
        if (!ownedSection)
        {
            // A missing item loses its colour and gets a black shine. One of kind 3 also shows the
            // default card in place of its own picture.
            button->GetImageLayer()->SetSaturation(-1.0f);
            shine->SetColor(0, 0, 0, 255);
            SetPicture(button, item->GetKind() == 3 ? std::string("card_default.jpg") : CardName(id));
            badge->_visible = false;
        }
        else
        {
            button->GetImageLayer()->SetSaturation(0.0f);
            float colour[3];
            FrameColour(item->GetKind(), colour);
            shine->SetColor(colour[0], colour[1], colour[2], 255);
            SetPicture(button, CardName(id));
            const int copies = GetCopies(id);
            // A single copy carries no number; three copies show "x3".
            if (copies > 1)
            {
                count->SetText(("x" + std::to_string(copies)).c_str());
                count->_visible = true;
            }
            badge->_visible = !IsSeen(id);
        }
        // OnItemTap learns which item was tapped from this tag alone, so it must be renewed with
        // each fill.
        button->_tag = id;
    }
}

// Brings the slots in line with _emoteSet and the current mode. During a slot choice the figures
// lose their colour and pulse, and the frames take a yellowish tint.
void _QNGalleryScreen::FillEmoteRow(_QNGUITableCell* cell)
{
    for (int i = 0; i < kEmoteSlots; ++i)
    {
        auto* frame = static_cast<_QNGUIStretchedImage*>(cell->FindSubviewByTag(i));
        _QNGUIComponent* inner = frame->FindSubviewByTag(kSlotInnerTag);
        auto* figure = static_cast<_QNGUISkeletalAnimation*>(inner->FindSubviewByTag(i));
        // A pulse or scale still running from before would go on changing the figure after the
        // resets below, so it is stopped first.
        if (g_QNGUIAnimationManager != nullptr)
            g_QNGUIAnimationManager->StopAllAnimations(figure, false);
        figure->SetScale(ByDevice(0.52f, 0.76f));
        figure->SetBrightness(0.0f);
        frame->SetColor(255, 255, _choosingSlot ? 200 : 255, 255);
        // The set may be shorter than the row, so the index is checked before the set is read. The
        // figure is also hidden when HoldEmote reports failure.
        const bool shown = i < int(_emoteSet.size()) && HoldEmote(figure, _emoteSet[size_t(i)]);
        if (!shown)
        {
            figure->_visible = false;
            continue;
        }
        figure->SetSaturation(_choosingSlot ? -1.0f : 0.0f);
        if (_choosingSlot && g_QNGUIAnimationManager != nullptr)
        {
            _QNGUIPulseAnimation* pulse = figure->Pulse();
            pulse->_period = 0.8f;
            pulse->_pulseScale = true;
            pulse->_scaleAmplitude[0] = pulse->_scaleAmplitude[1] = 0.04f;
            pulse->_pulseBrightness = true;
            pulse->_brightnessAmplitude = 0.1f;
            // Each slot starts 0.1 seconds after the one before, so the pulse runs along the row:
            // slot 3 waits 0.3 seconds. Slot 0 gets the smallest delay allowed.
            pulse->SetDelay(std::max(_QNGUIBaseAnimation::kMinDelay, 0.1f * float(i)));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Taps

bool _QNGalleryScreen::OnItemTap(_QNGUIComponent* button)
{
    const int32_t id = button->_tag;
    // insert reports true only for a new id, so the options are saved on the first tap and not on
    // later ones. Missing items are marked as well.
    if (g_QNConfig != nullptr && g_QNConfig->_seenItems.insert(id).second)
        SaveOptions();
    if (_copies.count(id) == 0)
    {
        PlaySound("chip_denied");
        if (g_QNGUIManager != nullptr)
        {
            const float* b = button->GetBounds();
            g_QNGUIManager->ShowToast(Text("ContentUnavailable"), true, (b[0] + b[2]) / 2.0f, (b[1] + b[3]) / 2.0f,
                                      kToastSeconds, 255, 255, 255, 255);
        }
        return true;
    }
    PlaySound("button_sound");
    if (_tab != kTabEmotes)
    {
        int32_t& equipped = _tab == kTabDice ? _diceId : _tab == kTabBoards ? _boardId : _checkersId;
        // Tapping the equipped item takes it off: with 12 equipped, a tap on 12 stores 0, and a
        // tap on 15 stores 15.
        equipped = equipped == id ? 0 : id;
        RefreshPreview();
        SaveSet();
        ClosePanel();
        if (_tab == kTabDice)
            RollDice(1.0f);
        return true;
    }
    // An emote already in the set is refused, so a tap cannot place it in a second slot.
    if (std::find(_emoteSet.begin(), _emoteSet.end(), id) != _emoteSet.end())
    {
        PlaySound("chip_denied");
        return true;
    }
    _choosingSlot = true;
    // The card is created on first use and kept for later choices. Landing in a slot shrinks and
    // fades it, which is why scale and alpha are reset below.
    if (_floatingCard == nullptr)
    {
        _floatingCard = new _QNGUIImage();
        _floatingCard->_smooth = true;
        _floatingCard->SetMaskImage("mask_sticker.png");
        _panel->AddSubview(_floatingCard);
    }
    _floatingCard->SetImage(CardName(id).c_str());
    _floatingCard->SetSize(ButtonWidth(), ButtonHeight());
    _floatingCard->SetAnchor(0.5f, 0.5f);
    _floatingCard->SetScale(1.0f);
    _floatingCard->SetAlpha(255.0f);
    // Holds the chosen emote's id until OnEmoteSlotTap writes it into the set.
    _floatingCard->_tag = id;
    _floatingCard->_visible = true;
    _panel->BringSubviewToFront(_floatingCard);
    const float* b = button->GetBounds();
    const float* p = _panel->GetBounds();
    // The bounds of both components share one origin, so subtracting the panel's corner gives a
    // position inside the panel. The card thus starts exactly over the tapped one.
    _floatingCard->SetCenter((b[0] + b[2]) / 2.0f - p[0], (b[1] + b[3]) / 2.0f - p[1]);
    const float x = std::trunc((_panel->GetWidth() - _floatingCard->GetWidth()) / 2.0f);
    const float y = std::trunc((_panel->GetHeight() - _floatingCard->GetHeight()) / 2.0f) + ByDevice(75.0f, 0.0f);
    if (g_QNGUIAnimationManager != nullptr)
        _floatingCard->MoveTo(nullptr, x, y, kFlySeconds);
    else
        _floatingCard->SetPosition(x, y);
    // Reloading comes last because it leaves only the set's row and may reuse the cell of the
    // tapped button, whose bounds are needed above.
    _table->ReloadData();
    return true;
}

// Works in two modes. During a slot choice the tap puts the floating card's emote into this slot,
// replacing what was there; otherwise it plays the slot's emote once, enlarged.
bool _QNGalleryScreen::OnEmoteSlotTap(_QNGUIComponent* slot)
{
    const int index = slot->_tag;
    if (index < 0 || index >= kEmoteSlots)
        return true;
    if (_choosingSlot)
    {
        const _QNGUIComponent* inner = slot->FindSubviewByTag(kSlotInnerTag);
        const float* b = inner != nullptr ? inner->GetBounds() : slot->GetBounds();
        const float* p = _panel->GetBounds();
        // MoveTo takes the upper left corner, so half the card's size is taken off the target's
        // centre. A target from 100 to 180 and a card 62 wide give (280 - 62) / 2 = 109.
        const float x = (b[0] + b[2] - _floatingCard->GetWidth()) / 2.0f - p[0];
        const float y = (b[1] + b[3] - _floatingCard->GetHeight()) / 2.0f - p[1];
        if (g_QNGUIAnimationManager != nullptr)
        {
            _floatingCard->MoveTo(nullptr, x, y, kLandSeconds);
            _floatingCard->ScaleTo(nullptr, 0.5f, kLandSeconds);
            _QNGUIColorAnimation* fade = _floatingCard->FadeOut(nullptr, false, kFade);
            // The delay of 0.2 and the fade of 0.15 add up to kLandSeconds, so the card vanishes
            // just as it lands.
            fade->SetDelay(0.2f);
            fade->_hideTargetAtEnd = true;
        }
        else
            _floatingCard->_visible = false;
        if (g_QNSoundManager != nullptr)
            g_QNSoundManager->PlaySound("tab_sound", 0.5f, 1.0f);
        // A slot beyond the set's end: the positions before it are the server's empty ones (0).
        if (size_t(index) >= _emoteSet.size())
            _emoteSet.resize(size_t(index) + 1, 0);
        _emoteSet[size_t(index)] = _floatingCard->_tag;
        // Cleared before the reload, since the section count, the captions and the look of the
        // figures all depend on it.
        _choosingSlot = false;
        _table->ReloadData();
        RefreshPreview();
        SaveSet();
        return true;
    }
    if (size_t(index) >= _emoteSet.size())
        return true;
    const _QNEmoteContentInfo* emote = FindEmote(_emoteSet[size_t(index)]);
    _QNGUIComponent* inner = slot->FindSubviewByTag(kSlotInnerTag);
    auto* figure = inner != nullptr ? static_cast<_QNGUISkeletalAnimation*>(inner->FindSubviewByTag(index)) : nullptr;
    if (emote == nullptr || emote->_source.empty() || figure == nullptr)
        return true;
    figure->StopCurrentAnimation();
    _QNSkeletalAnimationDescription once(emote->_source.c_str());
    // When the single run ends, OnEmoteAnimationEnd puts the figure back to its held state and
    // normal scale.
    once.completionCallback = std::make_shared<Callback>(this, &_QNGalleryScreen::OnEmoteAnimationEnd);
    figure->Play(once);
    if (g_QNGUIAnimationManager != nullptr)
        figure->ScaleTo(nullptr, ByDevice(0.78f, 1.15f), kFade);
    return true;
}

// Reads the emote from the set again by slot index, because the set may have changed while the
// animation ran. The index is checked against the present size for the same reason.
void _QNGalleryScreen::OnEmoteAnimationEnd(void* animation)
{
    auto* figure = static_cast<_QNGUISkeletalAnimation*>(animation);
    if (figure == nullptr || figure->_tag < 0 || size_t(figure->_tag) >= _emoteSet.size())
        return;
    HoldEmote(figure, _emoteSet[size_t(figure->_tag)]);
    // The same scale that FillEmoteRow sets, so a played figure ends up the size of its
    // neighbours.
    if (g_QNGUIAnimationManager != nullptr)
        figure->ScaleTo(nullptr, ByDevice(0.52f, 0.76f), kFade);
    else
        figure->SetScale(ByDevice(0.52f, 0.76f));
}

// Ends the choice and leaves the set as it was: the card drops to the panel's lower edge while
// fading, and the full table returns. Outside a choice it returns false and touches nothing, so
// _floatingCard, which exists only once a choice has begun, is not used.
bool _QNGalleryScreen::CancelReplace(_QNGUIComponent*)
{
    if (!_choosingSlot)
        return false;
    if (g_QNGUIAnimationManager != nullptr)
    {
        _floatingCard->FadeOut(nullptr, false, kFade)->_hideTargetAtEnd = true;
        _floatingCard->MoveTo(nullptr, (_panel->GetWidth() - _floatingCard->GetWidth()) / 2.0f, _panel->GetHeight(),
                              kFade);
    }
    else
        _floatingCard->_visible = false;
    _choosingSlot = false;
    _table->ReloadData();
    return true;
}
