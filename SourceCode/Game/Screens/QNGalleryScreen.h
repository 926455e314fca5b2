#pragma once

#include "QNBaseScreen.h"
#include "QNTimer.h"

#include <cstdint>
#include <map>
#include <vector>

class _QNBackButton;
class _QNBaseUnit;
class _QNBoardChip;
class _QNBoardDice;
class _QNChatButton;
class _QNCloud;
class _QNGUIButton;
class _QNGUIImage;
class _QNGUISkeletalAnimation;
class _QNGUISpriteAnimation;
class _QNGUITable;
class _QNGUITableCell;
class _QNGUITextBox;
class _QNPacket;
class _QNPlayerBadge;
struct _QNBoardStyle;

// Screen kind 2: the player's collection. A preview of the equipped set (board overlay, checkers,
// dice, badge, emote bubble) whose areas open the collection panel on a category, where items are
// equipped, unequipped and put into the six-slot emote set. Every change goes to the server at
// once (packet 182) and into the signed-in player's record.
class _QNGalleryScreen : public _QNBaseScreen
{
public:
    enum GalleryTab : int32_t { kTabDice = 0, kTabBoards = 1, kTabCheckers = 2, kTabEmotes = 3 };

    static constexpr int32_t kPacketSave = 182;
    static constexpr int kEmoteSlots = 6;
    static constexpr int kPerRow = 6;
    static constexpr int32_t kDefaultDice = 3001;
    static constexpr int kOverlayTag = 1;
    static constexpr int kSlotInnerTag = 111;
    static constexpr int kEmoteRowReuseId = 112;
    static constexpr int kHeaderReuseId = -1;
    // Inside an item row's slot j: button 10 + j, frame 20 + j, new badge 30 + j, count 40 + j.
    static constexpr int kButtonTag = 10;
    static constexpr int kFrameTag = 20;
    static constexpr int kNewBadgeTag = 30;
    static constexpr int kCountTag = 40;
    static constexpr float kRollSeconds = 0.8f;
    static constexpr float kRerollPause = 0.5f;
    static constexpr float kToastSeconds = 5.0f;

    _QNGalleryScreen();
    ~_QNGalleryScreen() override;

    bool OnKeyPress(int keyCode) override;
    void BuildUI() override;
    void OnShown() override;
    void OnReplace(int nextKind) override;
    void HandleIntent(_QNIntent* intent) override;

    // The collection of packet 181 (the body, positioned at its start).
    void ReadCollection(_QNPacket& packet);
    void RefreshPreview();
    void ApplyBoardStyle(int style);
    void SaveSet();
    // |factor| scales the roll's time; a negative factor rolls again and again.
    void RollDice(float factor);
    void Leave();
    // Bus event 56: an emote id or 1000 + a quick phrase number, as a pointer-sized integer.
    void OnQuickMessage(void* argument);
    bool OnBoardStyleArrow(_QNGUIComponent* arrow);

    // The collection panel.
    static bool CompareItems(const _QNBaseUnit* a, const _QNBaseUnit* b);
    void SelectTab(int32_t tab);
    void UpdateTitle();
    void ClosePanel();
    bool OnItemTap(_QNGUIComponent* button);
    bool CancelReplace(_QNGUIComponent* sender);
    bool OnEmoteSlotTap(_QNGUIComponent* slot);
    void OnEmoteAnimationEnd(void* animation);

    // The table's data source.
    int32_t GetSectionCount(_QNGUITable* table);
    int32_t GetHeaderHeight(_QNGUITable* table, int32_t section);
    _QNGUITableCell* GetHeaderView(_QNGUITable* table, int32_t section);
    int32_t GetRowCount(_QNGUITable* table, int32_t section);
    int32_t GetRowHeight(_QNGUITable* table, int32_t section, int32_t row);
    _QNGUITableCell* GetCell(_QNGUITable* table, int32_t section, int32_t row);

    // What the views and the tests read.
    int32_t GetDiceId() const { return _diceId; }
    int32_t GetBoardId() const { return _boardId; }
    int32_t GetCheckersId() const { return _checkersId; }
    const std::vector<int32_t>& GetEmoteSet() const { return _emoteSet; }
    int32_t GetTab() const { return _tab; }
    int GetCopies(int32_t id) const;
    const std::vector<_QNBaseUnit*>& GetCatalogue(int32_t tab) const;
    const std::vector<_QNBaseUnit*>& GetOwned() const { return _owned; }
    const std::vector<_QNBaseUnit*>& GetToBeFound() const { return _toBeFound; }
    bool IsChoosingSlot() const { return _choosingSlot; }
    bool IsPanelOpen() const;
    int GetBoardStyle() const;
    _QNGUIImage* GetBoardPicture() const { return _boardPicture; }
    _QNGUIImage* GetOverlay() const;
    const std::vector<_QNBoardChip*>& GetCheckers() const { return _checkers; }
    const std::vector<_QNBoardDice*>& GetDice() const { return _dice; }
    _QNGUISpriteAnimation* GetRoll(int die) const { return _rolls[die]; }
    _QNGUISkeletalAnimation* GetBubbleSlot(int i) const { return _bubbleSlots[i]; }
    _QNPlayerBadge* GetBadge() const { return _badge; }
    _QNGUIButton* GetArea(int32_t tab) const { return _areas[tab]; }
    _QNGUIButton* GetArrow(int right) const { return _arrows[right]; }
    _QNChatButton* GetChatButton() const { return _chatButton; }
    _QNGUIComponent* GetPanel() const { return _panel; }
    _QNGUITable* GetTable() const { return _table; }
    _QNGUIComponent* GetTopBar() const { return _topBar; }
    _QNGUITextBox* GetTitle() const { return _title; }
    _QNGUIButton* GetExitButton() const { return _exitButton; }
    _QNGUIImage* GetFloatingCard() const { return _floatingCard; }
    _QNBackButton* GetBackButton() const { return _backButton; }
    bool IsRolling() const { return _rollEnd.IsActive() || _reroll.IsActive(); }

private:
    void BuildPreview();
    void BuildPanel();
    void PlaceChecker(int index, int point, int stackSize, int slot);
    void OnBoardStyleFaded(void* animation);
    void OnDiceRollEnd(void* unused);
    void OnReroll(void* unused);
    bool OnAreaTap(_QNGUIComponent* area);
    bool OnChatTap(_QNGUIComponent* sender);
    bool OnBackTap(_QNGUIComponent* sender);
    bool OnExitTap(_QNGUIComponent* sender);
    void HidePanel(bool sound);
    void ClearItems();
    void FillItemRow(_QNGUITableCell* cell, int32_t section, int32_t row);
    void FillEmoteRow(_QNGUITableCell* cell);
    bool IsOwnedSection(int32_t section) const;
    bool IsEquipped(int32_t id) const;

    // Preview.
    _QNGUIImage* _boardPicture = nullptr;
    _QNGUIImage* _overlay = nullptr;  // child tag 1 of the picture, made on first use
    std::vector<_QNBoardChip*> _checkers;
    std::vector<_QNBoardDice*> _dice;
    _QNGUISpriteAnimation* _rolls[2] = {nullptr, nullptr};
    _QNGUIButton* _areas[4] = {nullptr, nullptr, nullptr, nullptr};  // by tab
    _QNGUIButton* _arrows[2] = {nullptr, nullptr};                   // left, right
    _QNChatButton* _chatButton = nullptr;
    _QNCloud* _bubble = nullptr;
    _QNGUISkeletalAnimation* _bubbleSlots[kEmoteSlots] = {};
    _QNPlayerBadge* _badge = nullptr;
    _QNBackButton* _backButton = nullptr;

    // Panel.
    _QNGUIComponent* _panel = nullptr;
    _QNGUITable* _table = nullptr;
    _QNGUIComponent* _topBar = nullptr;
    _QNGUITextBox* _title = nullptr;
    _QNGUIButton* _exitButton = nullptr;
    _QNGUIImage* _floatingCard = nullptr;

    // Catalogue lists in packet order, by tab (the records are owned); the current tab's views.
    std::vector<_QNBaseUnit*> _lists[4];
    std::vector<_QNBaseUnit*> _owned;
    std::vector<_QNBaseUnit*> _toBeFound;

    int32_t _diceId = 0;
    int32_t _boardId = 0;
    int32_t _checkersId = 0;
    std::vector<int32_t> _emoteSet;
    int32_t _tab = kTabDice;
    std::map<int32_t, int32_t> _copies;
    const _QNBoardStyle* _style = nullptr;
    _QNTimer _rollEnd;
    _QNTimer _reroll;
    float _rollFactor = 1.0f;
    float _rememberedSection = 0.0f;
    float _rememberedRow = 0.0f;
    bool _choosingSlot = false;
};
