/*
 * Previews the equipped dice, board item, checkers and emotes on a sample board, with touch areas
 * over it that open the matching collection tab. BuildUI creates the views, and HandleIntent hands
 * an arriving packet to ReadCollection, which fills the lists, the copy counts and the equipped
 * ids. RefreshPreview redraws the scene from that state and ApplyBoardStyle changes the board
 * beneath it, so a new style needs both, in the order style first. Dice rolls and style changes go
 * on through timer and animation callbacks that hold a pointer to the screen, so the timers are
 * cancelled when it is replaced or destroyed.
 */
#include "QNGalleryScreen.h"

#include "QNGalleryParts.h"

#include "DeviceClass.h"
#include "QNBackButton.h"
#include "QNBaseUnit.h"
#include "QNBlinkEffect.h"
#include "QNBoardChip.h"
#include "QNBoardContentInfo.h"
#include "QNBoardDice.h"
#include "QNBoardGeometry.h"
#include "QNCallback.h"
#include "QNChatButton.h"
#include "QNCheckedFormat.h"
#include "QNCloud.h"
#include "QNCommunicationManager.h"
#include "QNConfig.h"
#include "QNContentCatalog.h"
#include "QNDiceContentInfo.h"
#include "QNEmoteContentInfo.h"
#include "QNEventBus.h"
#include "QNGUIButton.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUIScaleAnimation.h"
#include "QNGUISkeletalAnimation.h"
#include "QNGUISpriteAnimation.h"
#include "QNGUITable.h"
#include "QNGUITableCell.h"
#include "QNIntent.h"
#include "QNKeyCode.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNPlayerBadge.h"
#include "QNRandom.h"
#include "QNScreensCommon.h"
#include "QNSidePanel.h"
#include "QNSkeletalAnimationDescription.h"
#include "QNSoundManager.h"
#include "QNTimerManager.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cmath>
#include <iterator>
#include <string>

using screens::ByDevice;
using screens::PlaySound;
using screens::Text;
using namespace gallery;

namespace {

constexpr int kEventQuickMessage = 56;
constexpr int32_t kPhraseBase = 1000;
// Inclusive: 4000 is still a phrase and 4001 is the first emote.
constexpr int64_t kLastPhraseValue = 4000;
// Has to equal the sum of the counts in kStacks, 5 + 3 + 5 + 2 = 15, because ApplyBoardStyle takes
// one entry of _checkers for each stacked checker.
constexpr int kCheckerCount = 15;
// A style change fades out and then settles, 0.15 + 0.35 = 0.5 seconds in all.
constexpr float kStyleFade = 0.15f;
constexpr float kStyleSettle = 0.35f;

// Id ranges of the catalogue lists, by tab.
constexpr int32_t kTabRanges[4][2] = {{3000, 3999}, {2000, 2999}, {1000, 1999}, {4000, 4999}};

// Gives the row of kTabRanges that holds the id, both ends included: 2500 gives 1 and 5000 gives
// -1. The row order has to agree with the kTab constants, because ReadCollection compares the
// result with kTabEmotes and also uses it as an index into _lists.
int32_t TabOfId(int64_t id)
{
    for (int32_t tab = 0; tab < 4; ++tab)
        if (id >= kTabRanges[tab][0] && id <= kTabRanges[tab][1])
            return tab;
    return -1;
}

// Builds a button that darkens or brightens one picture for its states and takes its size from
// that picture. The size is final on return, so callers can centre or align the button at once;
// attaching it to a parent is left to them.
_QNGUIButton* MakeImageButton(const char* image, float fallbackWidth, float fallbackHeight)
{
    auto* button = new _QNGUIButton();
    _QNButtonStateDescription picture;
    picture.SetName(image, _QNGUIButton::kNormal);
    picture.colorMode = _QNButtonStateDescription::kStateBrightness;
    button->AddImageState(picture);
    float width = 0.0f, height = 0.0f;
    button->GetImageLayer()->GetNaturalSize(width, height);
    // One missing dimension replaces both, so a picture's width is not paired with a fallback
    // height.
    if (width <= 0.0f || height <= 0.0f)
    {
        width = fallbackWidth;
        height = fallbackHeight;
    }
    button->SetSize(width, height);
    button->_visible = true;
    button->_enabled = true;
    button->_touchable = true;
    button->ApplyState();
    return button;
}

}  // namespace

namespace gallery {

// Null without a network client and also while the client has no session, so callers test the
// result before using it.
_QNMyPlayer* Account()
{
    return g_QNNetworkClient != nullptr ? g_QNNetworkClient->_session : nullptr;
}

const _QNBaseContentInfo* Find(int32_t id)
{
    return g_QNContentCatalog != nullptr ? g_QNContentCatalog->FindContent(id) : nullptr;
}

// The cast turns both an unknown id and an id of another kind of content into null, so callers
// need a single test.
const _QNEmoteContentInfo* FindEmote(int32_t id)
{
    return dynamic_cast<const _QNEmoteContentInfo*>(Find(id));
}

// Without a configuration nothing counts as seen, and RefreshPreview then treats an owned item as
// new.
bool IsSeen(int32_t id)
{
    return g_QNConfig != nullptr && g_QNConfig->_seenItems.count(id) != 0;
}

void SaveOptions()
{
    if (g_QNConfig != nullptr)
        g_QNConfig->Save();
}

// A pattern that does not take the number stays as it is.
std::string NumberedKey(const char* pattern, int number)
{
    return _QNCheckedFormat::Fill(pattern, {number}).value_or(pattern);
}

bool HoldEmote(_QNGUISkeletalAnimation* slot, int32_t id)
{
    const _QNEmoteContentInfo* emote = FindEmote(id);
    // On failure the slot is left untouched, its visibility included, so the caller has to hide a
    // slot that may still show an earlier emote.
    if (slot == nullptr || emote == nullptr || emote->_source.empty())
        return false;
    // RefreshPreview comes here on each redraw; comparing names avoids loading a skeleton the slot
    // already has.
    if (slot->GetSkeletonName() != emote->_source)
        slot->Load(emote->_source.c_str(), "atlas_emotes");
    _QNSkeletalAnimationDescription pose(emote->_source.c_str());
    pose.fixedTime = float(emote->_pausedTime);
    slot->Play(pose);
    slot->_visible = true;
    return true;
}

}  // namespace gallery

_QNGalleryScreen::_QNGalleryScreen() = default;

_QNGalleryScreen::~_QNGalleryScreen()
{
    // Both timer callbacks and the event subscription carry a raw pointer to this screen, so they
    // have to go before the object does.
    _rollEnd.Cancel();
    _reroll.Cancel();
    if (g_QNEventBus != nullptr)
        g_QNEventBus->Unsubscribe(kEventQuickMessage, this);
    ClearItems();
}

// The lists own their units, so these are deleted here before the pointers are dropped. The copy
// counts and equipped ids are not touched.
void _QNGalleryScreen::ClearItems()
{
    _owned.clear();
    _toBeFound.clear();
    for (auto& list : _lists)
    {
        for (_QNBaseUnit* item : list)
            delete item;
        list.clear();
    }
}

// Looks up without inserting, since RefreshPreview takes the mere presence of a key in _copies as
// ownership; a stored zero would make an unowned item sparkle.
int _QNGalleryScreen::GetCopies(int32_t id) const
{
    const auto it = _copies.find(id);
    return it != _copies.end() ? it->second : 0;
}

// An index out of range is pulled to the nearest list, -1 to the first and 7 to the last, so the
// reference is valid for whatever tab is passed. ReadCollection deletes the units behind it, so
// pointers taken from it must not be kept across a new read.
const std::vector<_QNBaseUnit*>& _QNGalleryScreen::GetCatalogue(int32_t tab) const
{
    return _lists[std::clamp(tab, 0, 3)];
}

bool _QNGalleryScreen::IsPanelOpen() const
{
    return _panel != nullptr && _panel->_visible;
}

// Gives 0 until ApplyBoardStyle has found a style in the catalog.
int _QNGalleryScreen::GetBoardStyle() const
{
    return _style != nullptr ? _style->_id : 0;
}

// Null until RefreshPreview first has a board item to draw.
_QNGUIImage* _QNGalleryScreen::GetOverlay() const
{
    return _overlay;
}

// ---------------------------------------------------------------------------------------------
// Building

void _QNGalleryScreen::BuildUI()
{
    // The order matters: ApplyBoardStyle works on the picture, checkers, badge and areas that
    // BuildPreview creates, and RefreshPreview reads the style that ApplyBoardStyle sets.
    // Subscribing comes last, when the badge that shows the messages exists.
    BuildPreview();
    BuildPanel();
    ApplyBoardStyle(1);
    RefreshPreview();
    if (g_QNEventBus != nullptr)
        g_QNEventBus->Subscribe(kEventQuickMessage, new Callback(this, &_QNGalleryScreen::OnQuickMessage));
}

void _QNGalleryScreen::BuildPreview()
{
    const bool tablet = screens::IsTablet();
    const float width = GetWidth();
    const float height = GetHeight();
    const float pictureWidth = ByDevice(482.0f, 1028.0f);
    const float pictureHeight = ByDevice(320.0f, 768.0f);

    // Strips beside a picture narrower than the screen, with the picture's shadow along its edges.
    const float strip = std::trunc((width - pictureWidth) / 2.0f);
    // A phone 568 wide leaves trunc((568 - 482) / 2) = 43 on each side, while a tablet 1024 wide
    // gives -2 and gets no strips.
    if (strip > 0.0f)
        for (int side : {kLayoutLeft, kLayoutRight})
        {
            auto* substrate = new _QNGUIImage();
            substrate->SetImage("substrate_board.png");
            substrate->_tiling = true;
            // The extra unit covers what truncation drops: at width 569 the gap is 43.5, the strip
            // value 43 and the image 44, so no seam shows beside the picture.
            substrate->SetSize(strip + 1.0f, height);
            AddSubview(substrate);
            substrate->SetAlignment(side | kLayoutTop, 0.0f, 0.0f);
            AddPanelShadow(*substrate, side == kLayoutLeft ? kLayoutRight : kLayoutLeft);
        }

    _boardPicture = new _QNGUIImage();
    _boardPicture->_enabled = true;
    _boardPicture->SetSize(pictureWidth, pictureHeight);
    AddSubview(_boardPicture);
    _boardPicture->SetCenter(std::trunc(width / 2.0f), std::trunc(height / 2.0f));

    // Dice on the left half, drawn as the opponent's are on the board: mirrored.
    const float rollWidth = ByDevice(253.0f, 492.0f);
    const float rollHeight = ByDevice(140.0f, 270.0f);
    const _QNPoint centre = tablet ? _QNPoint{247, 374} : _QNPoint{109, 160};
    const _QNPoint offsets[2] = {tablet ? _QNPoint{96, 105} : _QNPoint{49, 54},
                                 tablet ? _QNPoint{197, 133} : _QNPoint{101, 69}};
    const float rotations[2] = {12.0f, -2.8f};
    const int values[2] = {6, 1};
    for (int k = 0; k < 2; ++k)
    {
        auto* die = new _QNBoardDice();
        die->SetFlipX(true);
        die->SetSkin(kDefaultDice);
        die->SetValue(values[k]);
        // Offsets count from the right edge of the roll's box because the scene is mirrored. On a
        // phone the box starts at 109 - 126.5 = -17.5, so the first die has its right edge at
        // -17.5 + 253 - 49 = 186.5 and its top at 160 - 70 + 54 = 144.
        const float left = centre.x - rollWidth / 2.0f;
        die->SetPosition(left + rollWidth - offsets[k].x - die->GetWidth(), centre.y - rollHeight / 2.0f + offsets[k].y);
        die->SetRotation(rotations[k]);
        die->SetAlpha(255.0f);  // the board's dice wait hidden for a throw; these stand from the start
        _boardPicture->AddSubview(die);
        _dice.push_back(die);
    }
    // The rolls share the box from which the dice offsets are measured, so the animation ends
    // where the standing dice reappear. They stay hidden until RollDice.
    for (auto*& roll : _rolls)
    {
        roll = new _QNGUISpriteAnimation();
        roll->SetSize(rollWidth, rollHeight);
        roll->SetFlipX(true);
        roll->_visible = false;
        _boardPicture->AddSubview(roll);
        roll->SetCenter(centre.x, centre.y);
    }

    for (int i = 0; i < kCheckerCount; ++i)
    {
        auto* checker = new _QNBoardChip();
        checker->_side = 0;
        _boardPicture->AddSubview(checker);
        _checkers.push_back(checker);
    }

    _areas[kTabDice] = MakeImageButton("area_dice.png", ByDevice(140.0f, 300.0f), ByDevice(94.0f, 200.0f));
    _boardPicture->AddSubview(_areas[kTabDice]);
    _areas[kTabDice]->SetCenter(ByDevice(142.0f, 310.0f), ByDevice(167.0f, 389.0f));
    _areas[kTabBoards] = MakeImageButton("area_sticker.png", ByDevice(150.0f, 320.0f), ByDevice(150.0f, 320.0f));
    _boardPicture->AddSubview(_areas[kTabBoards]);
    _areas[kTabBoards]->SetCenter(ByDevice(345.0f, 730.0f), ByDevice(160.0f, 384.0f));
    // Gets no centre here: ApplyBoardStyle moves it onto the last checker, whose place depends on
    // the style.
    _areas[kTabCheckers] = MakeImageButton("area_checker.png", ByDevice(50.0f, 110.0f), ByDevice(50.0f, 110.0f));
    _boardPicture->AddSubview(_areas[kTabCheckers]);

    _badge = new _QNPlayerBadge();
    _badge->SetPlayer(1, Account(), 3);
    _boardPicture->AddSubview(_badge);

    _chatButton = new _QNChatButton();
    _chatButton->SetActive(true);
    _chatButton->SetTouchUpInsideCallback(new TouchCallback(this, &_QNGalleryScreen::OnChatTap));
    AddSubview(_chatButton);
    _chatButton->SetAlignment(kLayoutRight | kLayoutBottom, ByDevice(15.0f, 2.0f), 0.0f);

    // The emote area: the sticker frame in nine parts left of the chat button, so that its rounded
    // corners and thin border keep their size on the long, low strip.
    auto* emotes = new _QNGUIButton();
    _QNButtonStateDescription frame;
    frame.SetName("area_sticker.png", _QNGUIButton::kNormal);
    const float corner = ByDevice(15.0f, 30.0f);
    const float middle = ByDevice(120.0f, 240.0f);  // the picture is 150 / 300 square
    // Corner, middle and corner add up to the picture's side: 15 + 120 + 15 = 150 on a phone and
    // 30 + 240 + 30 = 300 on a tablet.
    const float frameSizes[6] = {corner, middle, corner, corner, middle, corner};
    std::copy(std::begin(frameSizes), std::end(frameSizes), frame.frameSizes);
    frame.colorMode = _QNButtonStateDescription::kStateBrightness;
    emotes->AddFrameState(frame);
    emotes->SetSize(ByDevice(260.0f, 400.0f), ByDevice(46.0f, 80.0f));
    emotes->_visible = emotes->_enabled = emotes->_touchable = true;
    emotes->ApplyState();
    AddSubview(emotes);
    // The chat button's own margin, its width and a small gap. A button 50 wide on a phone would
    // give 15 + 50 + 2 = 67, so the button has to exist before this.
    const float emoteRight = ByDevice(15.0f, 2.0f) + _chatButton->GetWidth() + ByDevice(2.0f, 5.0f);
    emotes->SetAlignment(kLayoutRight | kLayoutBottom, emoteRight, 0.0f);
    _areas[kTabEmotes] = emotes;

    // Has to follow the creation of the emote area, the last of the four, since each entry is
    // dereferenced.
    for (_QNGUIButton* area : _areas)
        area->SetTouchUpInsideCallback(new TouchCallback(this, &_QNGalleryScreen::OnAreaTap));

    // The bubble of the emote set, its arrow at the chat button.
    const float slotGap = ByDevice(30.0f, 45.0f);
    const float slotBox = ByDevice(60.0f, 90.0f);
    auto* row = new _QNGUIComponent();
    row->_visible = true;
    row->SetSize(ByDevice(180.0f, 270.0f), 22.0f);
    for (int i = 0; i < kEmoteSlots; ++i)
    {
        auto* box = new _QNGUIComponent();
        box->_visible = true;
        box->SetSize(slotBox, slotBox);
        row->AddSubview(box);
        // Each box is twice as wide as the distance between slots, so it is shifted left by half
        // the excess to keep its emote in the middle of its share. On a phone slot 0 starts at -15
        // with its centre at 15, and slot 1 starts at 15 with its centre at 45.
        box->SetAlignment(kLayoutLeft | kLayoutBottom, slotGap * float(i) - (slotBox - slotGap) / 2.0f, 0.0f);
        auto* slot = new _QNGUISkeletalAnimation();
        slot->SetAnchor(0.5f, 1.0f);
        slot->SetScale(ByDevice(0.38f, 0.55f));
        slot->SetSaturation(-0.25f);
        slot->SetBrightness(0.25f);
        slot->_visible = false;
        box->AddSubview(slot);
        slot->SetAlignment(kLayoutCenterX | kLayoutBottom, 0.0f, 0.0f);
        _bubbleSlots[i] = slot;
    }
    _bubble = new _QNCloud(_QNCloud::kGrit);
    _bubble->_touchable = false;
    _bubble->SetArrow(kArrowRight | kArrowBottom);
    _bubble->SetContent(row);
    _bubble->FitToContent();
    AddSubview(_bubble);
    _bubble->SetAlignment(kLayoutRight | kLayoutBottom, ByDevice(15.0f, 2.0f) + _chatButton->GetWidth() / 2.0f,
                          _chatButton->GetHeight() * 0.8f);

    for (int right = 0; right < 2; ++right)
    {
        _QNGUIButton* arrow = MakeImageButton("button_arrow_barre.png", ByDevice(30.0f, 60.0f), ByDevice(60.0f, 120.0f));
        // The tag is the direction OnBoardStyleArrow reads: 1 steps forward, 0 steps back.
        arrow->_tag = right;
        if (right == 0)
            arrow->GetImageLayer()->SetFlipX(true);
        arrow->SetTouchUpInsideCallback(new TouchCallback(this, &_QNGalleryScreen::OnBoardStyleArrow));
        AddSubview(arrow);
        arrow->SetAlignment((right ? kLayoutRight : kLayoutLeft) | kLayoutCenterY,
                            right ? ByDevice(15.0f, 20.0f) : ByDevice(0.0f, 20.0f), 0.0f);
        _arrows[right] = arrow;
    }

    _backButton = new _QNBackButton();
    _backButton->SetTouchUpInsideCallback(new TouchCallback(this, &_QNGalleryScreen::OnBackTap));
    AddSubview(_backButton);
}

// ---------------------------------------------------------------------------------------------
// Screen hooks

void _QNGalleryScreen::OnShown()
{
    _QNBaseScreen::OnShown();
    // Lasts while the gallery is shown; OnReplace switches the mode again on the way out.
    if (g_QNCommunicationManager != nullptr)
        g_QNCommunicationManager->SetChatMode(_QNCommunicationManager::kModeEmotes);
}

// Stops a running or repeating roll as soon as another screen takes over, without waiting for the
// destructor, and closes the chat along with the mode that OnShown set.
void _QNGalleryScreen::OnReplace(int nextKind)
{
    _QNBaseScreen::OnReplace(nextKind);
    _rollEnd.Cancel();
    _reroll.Cancel();
    if (g_QNCommunicationManager != nullptr)
        g_QNCommunicationManager->SetChatMode(_QNCommunicationManager::kModeBack);
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->DestroyChat();
}

// The close key first shuts an open panel, and only a further press leaves the gallery. False
// passes any other key on as not handled.
bool _QNGalleryScreen::OnKeyPress(int keyCode)
{
    if (keyCode != kKeyClose)
        return false;
    if (IsPanelOpen())
        HidePanel(false);
    else
        Leave();
    return true;
}

void _QNGalleryScreen::HandleIntent(_QNIntent* intent)
{
    _QNBaseScreen::HandleIntent(intent);
    // A collection that reaches a gallery already shown (or leaving) belongs to the fresh gallery
    // its handler switches to right after posting it: it is left queued for that one.
    if ((intent->GetCode() & kIntentGalleryItem) == 0 || _shown || _leaving)
        return;
    auto* packet = reinterpret_cast<_QNNetworkPacket*>(static_cast<std::uintptr_t>(intent->_words[0]));
    // The intent carries the packet as a bare address, and this method takes over its ownership.
    // Clearing the word first means that a later look at the intent finds 0 instead of a deleted
    // packet.
    intent->_words[0] = 0;
    if (packet != nullptr)
    {
        ReadCollection(*packet);
        delete packet;
    }
    intent->Consume();
}

void _QNGalleryScreen::Leave()
{
    PlaySound("button_sound");
    // Goes back to the shop if the player came from there; any other previous screen leads to the
    // menu.
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->SwitchScreen(g_QNGUIManager->_previousKind == kScreenShop ? kScreenShop : kScreenMenu);
}

bool _QNGalleryScreen::OnBackTap(_QNGUIComponent*)
{
    Leave();
    return true;
}

// The position of the tapped button in _areas is the tab number, so the areas have to be stored
// under their kTab constants.
bool _QNGalleryScreen::OnAreaTap(_QNGUIComponent* area)
{
    for (int32_t tab = 0; tab < 4; ++tab)
        if (_areas[tab] == area)
            SelectTab(tab);
    return true;
}

bool _QNGalleryScreen::OnChatTap(_QNGUIComponent*)
{
    _chatButton->SetHighlight(false);
    PlaySound("button_sound");
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->ShowChat(nullptr);
    return true;
}

// ---------------------------------------------------------------------------------------------
// The collection

void _QNGalleryScreen::ReadCollection(_QNPacket& packet)
{
    // The record is read strictly in order: a count with pairs of id and rarity, a count with one
    // id per owned copy, the dice, board and checkers ids, then a byte count with the emote ids.
    // Earlier units are deleted first, since the lists are filled by appending.
    ClearItems();
    _emoteSet.clear();
    // The copies stay: a gallery reads one collection in its life (a later one goes to a fresh gallery).
    const bool firstVisit = g_QNConfig != nullptr && g_QNConfig->_seenItems.empty();

    // Counts stop at what the record still holds: a forged count costs no more than its bytes.
    const int32_t entries = packet.ReadInt();
    // An entry is two Ints, hence 8 bytes. With 24 bytes left a count of 1000 stops after 3
    // entries, and a negative count reads none.
    for (int32_t i = 0; i < entries && packet.GetRemaining() >= 8; ++i)
    {
        const int32_t id = packet.ReadInt();
        const int32_t rarity = packet.ReadInt();
        const int32_t tab = TabOfId(id);
        // Tested only after both fields are read, so that skipping an unknown id leaves the reader
        // at the start of the next pair.
        if (tab < 0)
            continue;
        auto* item = new _QNBaseUnit();
        item->SetId(id)->SetKind(rarity);
        _lists[tab].push_back(item);
        // On a first visit the whole catalogue is marked as seen, so that it does not all sparkle
        // as new. The flag is fixed before the loop because the first insert already makes
        // _seenItems non-empty; it also implies that a configuration exists.
        if (firstVisit)
            g_QNConfig->_seenItems.insert(id);
    }

    _QNMyPlayer* account = Account();
    if (account != nullptr)
        account->GetItems().clear();
    const int32_t copies = packet.ReadInt();
    for (int32_t i = 0; i < copies && packet.GetRemaining() >= 4; ++i)
    {
        const int32_t id = packet.ReadInt();
        // A zero id is no item: it gets no count and does not reach the account.
        if (id == 0)
            continue;
        // Copies come as repeated ids, so 4001 sent three times ends with a count of 3. The
        // account receives the emotes alone, once per copy.
        ++_copies[id];
        if (TabOfId(id) == kTabEmotes && account != nullptr)
            account->GetItems().push_back(id);
    }

    _diceId = packet.ReadInt();
    _boardId = packet.ReadInt();
    _checkersId = packet.ReadInt();
    const int emotes = packet.ReadByte();
    for (int i = 0; i < emotes && packet.GetRemaining() >= 4; ++i)
        _emoteSet.push_back(packet.ReadInt());
    // Saved once after the reading instead of once per inserted id.
    if (firstVisit)
        SaveOptions();
    RefreshPreview();
}

void _QNGalleryScreen::RefreshPreview()
{
    // A collection may be read before the views exist. Its data is kept then, and BuildUI calls
    // this method again to draw it.
    if (_boardPicture == nullptr)
        return;
    // Sparkles over the areas of categories that hold an owned item never seen.
    bool anyNew = false;
    for (int32_t tab = 0; tab < 4; ++tab)
    {
        // Both conditions are needed: an unseen item that the player does not own must not draw
        // attention to its category.
        const bool fresh = std::any_of(_lists[tab].begin(), _lists[tab].end(), [this](const _QNBaseUnit* item) {
            const int32_t id = int32_t(item->GetId());
            return !IsSeen(id) && _copies.count(id) != 0;
        });
        _QNGUIButton* area = _areas[tab];
        if (fresh)
            _QNBlinkEffect::AttachTo(area, 2, 0.0f, 0.0f, area->GetWidth(), area->GetHeight());
        else
            _QNBlinkEffect::DetachFrom(area);
        anyNew = anyNew || fresh;
    }
    // Writes the options only when the flag changes, as this method runs on each collection and
    // style change.
    if (g_QNConfig != nullptr && g_QNConfig->_unseenItemsWaiting != anyNew)
    {
        g_QNConfig->_unseenItemsWaiting = anyNew;
        SaveOptions();
    }

    const int style = GetBoardStyle();
    for (_QNBoardChip* checker : _checkers)
        checker->SetSkin(style, _checkersId);

    // The equipped board item laid over the player's half.
    _QNGUIImage* overlay = GetOverlay();
    // Hidden first, so that having no board item, an unknown id or an item without a picture
    // leaves no earlier overlay on the board.
    if (overlay != nullptr)
        overlay->_visible = false;
    const auto* board = _boardId >= 1 ? dynamic_cast<const _QNBoardContentInfo*>(Find(_boardId)) : nullptr;
    if (board != nullptr && !board->_source.empty())
    {
        if (overlay == nullptr)
        {
            overlay = _overlay = new _QNGUIImage();
            overlay->_tag = kOverlayTag;
            _boardPicture->AddSubview(overlay, 0);
        }
        overlay->SetImage((board->_source + ".png").c_str());
        overlay->SetFlipX(board->_flipable);
        overlay->SizeToImage();
        // The effect is for items that are not colourful on a style whose flag is set, so it
        // depends on the style as well as the item. That is one reason a style change has to be
        // followed by a refresh.
        overlay->_colorEffect = !board->_colorful && _style != nullptr && _style->_flag != 0 ? 1 : 0;
        overlay->_shaderPending = true;
        overlay->SetAlpha(board->_colorful ? 170.0f : 220.0f);
        const float wide = overlay->GetWidth();
        // On a phone an overlay 250 wide is scaled by 188 / 250 = 0.752, and one of 188 or less
        // stays at 1. The scale is set in both cases because the same image object is reused for
        // the next item.
        overlay->SetScale(!screens::IsTablet() && wide > 188.0f ? 188.0f / wide : 1.0f);
        overlay->SetCenter(ByDevice(345.0f, 730.0f), ByDevice(160.0f, 384.0f));
        overlay->_visible = true;
    }

    // Ids below 3002, including an unset 0, show the default dice.
    const int32_t diceId = _diceId >= 3002 ? _diceId : kDefaultDice;
    for (_QNBoardDice* die : _dice)
    {
        die->SetSkin(diceId);
        die->SetValue(die->GetValue());
    }
    const auto* dice = dynamic_cast<const _QNDiceContentInfo*>(Find(diceId));
    if (dice != nullptr && !dice->_anim.empty())
        for (int d = 0; d < 2; ++d)
        {
            // Joined from texts: the catalog's name is never used as a format.
            const std::string frames = dice->_anim + "_" + std::to_string(d) + "_%d.png";
            _QNGUISpriteAnimation* roll = _rolls[d];
            // The name keeps its %d for the frame number. 36 frames at 1/45 second make 0.8
            // seconds, but RollDice replaces the frame time before each roll.
            roll->SetFrames(frames.c_str(), 36, false, 1.0f / 45.0f);
            roll->SetBrightness(dice->_brightness);
            roll->SetContrast(dice->_contrast);
            roll->SetSaturation(dice->_saturation);
            roll->_hue = dice->_hue;
            roll->_shaderPending = true;
        }

    for (int i = 0; i < kEmoteSlots; ++i)
    {
        // The size test comes first, so a set shorter than the bubble never indexes past its end.
        // A slot without an emote, or whose emote cannot be held, is hidden here because HoldEmote
        // leaves it as it was.
        const bool shown = i < int(_emoteSet.size()) && HoldEmote(_bubbleSlots[i], _emoteSet[size_t(i)]);
        if (!shown)
            _bubbleSlots[i]->_visible = false;
    }
}

void _QNGalleryScreen::ApplyBoardStyle(int styleNumber)
{
    const _QNBoardStyle* style = g_QNContentCatalog != nullptr ? g_QNContentCatalog->GetBoardStyle(styleNumber) : nullptr;
    // An unknown style number changes neither _style nor the picture, so the board on show stays
    // complete.
    if (style == nullptr || _boardPicture == nullptr)
        return;
    _style = style;
    _boardPicture->_tag = styleNumber;
    _boardPicture->SetImage(("board_" + std::to_string(styleNumber) + ".jpg").c_str());
    // Point positions depend on the style, so they are worked out anew before any checker is put
    // on a point.
    ComputeBoardPointPositions(1, *style);

    // One side's opening: 5, 3, 5 and 2 checkers on points 6, 8, 13 and 24.
    static constexpr struct
    {
        int point, count;
    } kStacks[] = {{5, 5}, {7, 3}, {12, 5}, {23, 2}};
    // Runs on across the stacks: checkers 0 to 4 go on the first point, 5 to 7 on the second, 8 to
    // 12 on the third and 13 to 14 on the last. Points count from 0 in the table, so 5 means point
    // 6.
    int index = 0;
    for (const auto& stack : kStacks)
        for (int k = 0; k < stack.count; ++k)
            PlaceChecker(index++, stack.point, stack.count, k);

    const bool tablet = screens::IsTablet();
    const _QNBoardStyleBlock& block = style->Block(tablet);
    _badge->SetAlignment(kLayoutLeft | kLayoutTop, block.side1TrayX - ByDevice(9.0f, 10.0f), ByDevice(-10.0f, 0.0f));
    // The last checker is the second one on point 24. Its margins can be read at once because
    // PlaceChecker places instantly, and the touch area follows it to the new style's position.
    const _QNBoardChip* last = _checkers.back();
    _areas[kTabCheckers]->SetCenter(last->GetMarginX() + last->GetWidth() / 2.0f,
                                    last->GetMarginY() + last->GetHeight() / 2.0f);
}

// Checkers sit edge to edge while the stack fits its column and overlap otherwise. On a phone 3
// checkers need 90 of 110 and step by 30, while 5 would need 150 and step by trunc((110 - 30) / 4)
// = 20. A single checker always fits, so the division by stackSize - 1 is not reached with zero.
void _QNGalleryScreen::PlaceChecker(int index, int point, int stackSize, int slot)
{
    const float size = ByDevice(30.0f, 68.0f);
    const float column = ByDevice(110.0f, 220.0f);
    const float step = float(stackSize) * size <= column ? size : std::trunc((column - size) / float(stackSize - 1));
    _QNBoardChip* checker = _checkers[size_t(index)];
    checker->SetSkin(GetBoardStyle(), _checkersId);
    checker->PlaceOnPoint(point, _QNBoardChip::kInstant, float(slot) * step);
}

bool _QNGalleryScreen::OnBoardStyleArrow(_QNGUIComponent* arrow)
{
    PlaySound("button_sound");
    const int highest = g_QNContentCatalog != nullptr ? g_QNContentCatalog->GetMaxBoardStyleId() : 1;
    // Wraps at both ends: with 8 styles, forward from 8 gives 9 and then 1, and back from 1 gives
    // 0 and then 8.
    int style = _boardPicture->_tag + (arrow != nullptr && arrow->_tag == 1 ? 1 : -1);
    if (style > highest)
        style = 1;
    if (style < 1)
        style = highest;
    // Stored before the fade rather than after it, so another tap during the fade counts on from
    // the new number, and OnBoardStyleFaded applies the latest choice.
    _boardPicture->_tag = style;
    // Without the animation manager no completion would arrive, so the change is made directly.
    if (g_QNGUIAnimationManager == nullptr)
    {
        OnBoardStyleFaded(nullptr);
        return true;
    }
    // The picture is drained of colour and brightened, and only then replaced, which hides the
    // jump between two boards.
    _QNGUIColorAnimation* grey = _boardPicture->ColorTo();
    grey->_animateSaturation = grey->_animateBrightness = true;
    grey->_endSaturation = -1.0f;
    grey->_endBrightness = 2.0f;
    grey->SetDuration(kStyleFade);
    grey->SetCompletion(new Callback(this, &_QNGalleryScreen::OnBoardStyleFaded));
    return true;
}

// Swaps the board at the palest moment of the fade. The refresh has to follow the style, because
// the checker skins and the overlay's effect read it; then the picture springs back from a slight
// enlargement while its colours return.
void _QNGalleryScreen::OnBoardStyleFaded(void*)
{
    ApplyBoardStyle(_boardPicture->_tag);
    RefreshPreview();
    _boardPicture->SetScale(1.02f);
    if (g_QNGUIAnimationManager == nullptr)
    {
        _boardPicture->SetScale(1.0f);
        _boardPicture->SetSaturation(0.0f);
        _boardPicture->SetBrightness(0.0f);
        return;
    }
    _QNGUIScaleAnimation* back = _boardPicture->ScaleTo(nullptr, 1.0f, kStyleSettle);
    back->_easing = kEasingSpring;
    back->_p1 = 0.5f;
    back->_p2 = 30.0f;
    _QNGUIColorAnimation* colour = _boardPicture->ColorTo();
    colour->_animateSaturation = colour->_animateBrightness = true;
    colour->_endSaturation = 0.0f;
    colour->_endBrightness = 0.0f;
    colour->SetDuration(kStyleSettle);
}

// ---------------------------------------------------------------------------------------------
// Saving, dice and quick messages

void _QNGalleryScreen::SaveSet()
{
    // A set with too few or too many emotes is neither sent nor copied to the account, so the loop
    // below can index each slot.
    if (_emoteSet.size() != size_t(kEmoteSlots))
        return;
    // The ids go in the order in which ReadCollection takes them, dice, board, checkers, but the
    // emote count is written as an Int where that method reads a byte.
    auto* packet = new _QNNetworkPacket(64);
    packet->WriteInt(_diceId);
    packet->WriteInt(_boardId);
    packet->WriteInt(_checkersId);
    packet->WriteInt(kEmoteSlots);
    for (int32_t id : _emoteSet)
        packet->WriteInt(id);
    if (_QNMyPlayer* account = Account())
    {
        // The account keeps another order than the packet: checkers in 1 and board in 2.
        account->SetLoginValue(0, _diceId);
        account->SetLoginValue(1, _checkersId);
        account->SetLoginValue(2, _boardId);
        for (int i = 0; i < kEmoteSlots; ++i)
            account->SetCounter(i, _emoteSet[size_t(i)]);
    }
    // Send takes the packet over; without a client it has to be deleted here.
    if (g_QNNetworkClient != nullptr)
        g_QNNetworkClient->Send(kPacketSave, packet);
    else
        delete packet;
}

// The size of the factor stretches the roll's duration and its sign chooses repetition: 2 rolls
// once at double length, -2 keeps rolling at that length. Zero does nothing, which also keeps the
// division for the sound away from zero.
void _QNGalleryScreen::RollDice(float factor)
{
    const float scale = std::fabs(factor);
    if (scale <= 0.0f)
        return;
    for (_QNGUISpriteAnimation* roll : _rolls)
    {
        // Spreads the duration over the 36 frames that RefreshPreview sets, so the animation and
        // the timer below end together.
        roll->_frameTime = scale * kRollSeconds / 36.0f;
        roll->Rewind();
        roll->_visible = true;
    }
    if (g_QNSoundManager != nullptr)
    {
        // The remainder is 0 to 2, so the names run from dice_pair_1 to dice_pair_3.
        const std::string sound = "dice_pair_" + std::to_string(RandomUInt() % 3 + 1);
        g_QNSoundManager->PlaySound(sound.c_str(), 1.25f / scale, 1.0f);
    }
    _rollFactor = factor;
    // Otherwise the timer of an earlier roll would end the new one too soon.
    _rollEnd.Cancel();
    if (g_QNTimerManager != nullptr)
        _rollEnd = g_QNTimerManager->Schedule(new Callback(this, &_QNGalleryScreen::OnDiceRollEnd), nullptr, false,
                                              scale * kRollSeconds);
    // The standing dice vanish while the animation plays, and OnDiceRollEnd brings them back.
    for (_QNBoardDice* die : _dice)
        die->SetAlpha(0.0f);
}

void _QNGalleryScreen::OnDiceRollEnd(void*)
{
    // The timer has just fired, so its handle is dropped instead of cancelled.
    _rollEnd.Reset();
    const float scale = std::fabs(_rollFactor);
    for (_QNGUISpriteAnimation* roll : _rolls)
        roll->_visible = false;
    for (_QNBoardDice* die : _dice)
    {
        die->SetAlpha(255.0f);
        die->SetScale(1.2f);
        if (g_QNGUIAnimationManager != nullptr)
        {
            // The dice settle from 1.2 to normal size over the same time the roll took, so a
            // slower roll also settles more slowly.
            _QNGUIScaleAnimation* back = die->ScaleTo(nullptr, 1.0f, scale * kRollSeconds);
            back->_easing = kEasingSpring;
            back->_p1 = 0.1f;
            back->_p2 = 30.0f;
        }
        else
            die->SetScale(1.0f);
    }
    // A negative factor makes a loop: after the pause OnReroll calls RollDice with the stored
    // factor, still negative, which leads back here. It runs until the timers are cancelled, as
    // OnReplace does, or a roll with a positive factor replaces the stored one.
    if (_rollFactor < 0.0f && g_QNTimerManager != nullptr)
    {
        _reroll.Cancel();
        _reroll = g_QNTimerManager->Schedule(new Callback(this, &_QNGalleryScreen::OnReroll), nullptr, false,
                                             kRerollPause);
    }
}

void _QNGalleryScreen::OnReroll(void*)
{
    _reroll.Reset();
    RollDice(_rollFactor);
}

// The event's argument is a number carried in a pointer, and its sign is ignored. -1005 becomes
// 1005 and shows QuickPhrase5, 4001 shows an emote, and 1000 or less shows nothing. The most
// negative Int becomes 2147483648, fails the upper limit and is dropped.
void _QNGalleryScreen::OnQuickMessage(void* argument)
{
    // The magnitude in 64 bits: the most negative Int has no positive twin in 32.
    const int64_t value = std::llabs(int64_t(int32_t(reinterpret_cast<std::intptr_t>(argument))));
    if (_badge == nullptr)
        return;
    // Emotes from 4001, phrases above 1000, as the board reads them; no emote lies beyond an Int.
    if (value > kLastPhraseValue && value <= INT32_MAX)
        _badge->ShowEmote(int(value));
    else if (value > kPhraseBase && value <= kLastPhraseValue)
        _badge->ShowPhrase(Text(NumberedKey("QuickPhrase%d", int(value - kPhraseBase)).c_str()));
}
