#pragma once

#include "QNBoardPosition.h"
#include "QNGUIComponent.h"
#include "QNTimer.h"

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class _QNBoardChip;
class _QNBoardCubeBet;
class _QNBoardDice;
class _QNGUIButton;
class _QNGUIImage;
class _QNGUISpriteAnimation;
class _QNGUITextBox;
class _QNGreenButton;
class _QNMatch;
class _QNMoveLight;
class _QNTurnTimer;
struct _QNBoardStyle;

// The board of a match: the picture, the 30 checkers, dice and their throws, the cube, the buttons,
// point numbers, markers and destination lights. It reads the match and never changes it; the
// position it shows is laid out by ShowPosition.
class _QNBoard : public _QNGUIComponent
{
public:
    static constexpr int kCheckerCount = 30;
    static constexpr int kBarMarker = 24;

    // Builds the board of the match (the current one when null).
    explicit _QNBoard(_QNMatch* match = nullptr);
    ~_QNBoard() override;

    // ---- layout of a position ----
    // Brings the checkers to a position of perspective 0, moving only what must move.
    void ShowPosition(const _QNBoardPosition& position);
    // Stacks the checkers (one side's, in order) on a place: -1 tray, 0..23 a point, 24 the bar.
    void StackCheckers(int place, const std::vector<_QNBoardChip*>& checkers);

    // ---- pieces ----
    // Pictures of both sides' checkers from the board style, the items and "InvertCheckers".
    void ApplyCheckerSkins();
    // Markers on the points of the set (in the side's own numbering); the numbers they cover hide.
    void ShowMovableMarkers(const std::vector<int>& points, int side);
    void ShowCube();
    void HideCube();
    void PlaceCube();
    void UpdateCubeLook();

    // ---- round events ----
    // Subscribes the bus ids the board follows and wires the editor's buttons and dice; the
    // destructor undoes it and cancels the board's timers.
    void ConnectRoundEvents();
    void DisconnectRoundEvents();
    // Dice: hidden (faded out, or at once), shown for a side (ghosts while its throw is awaited),
    // the opening die of a side, and every die faded out.
    void HideDice(bool fade);
    void RevealDice(int side);
    void RevealOpeningDie(int side);
    void FadeOutAllDice();
    // The message line over the board; null, or any text while fast-forwarding, fades it out.
    void ShowMessage(const char* text);
    static constexpr int kMessageLineTag = 1234567;
    _QNGUIComponent* GetMessageLine() const { return _messageLine; }
    _QNGUITextBox* GetMessageText() const { return _messageText; }
    // Pending steps of the dice and move sequences (for the board's other parts and tests).
    bool IsThrowTimerPending() const { return _throwTimer.IsActive(); }
    bool IsSettleTimerPending() const { return _settleTimer.IsActive(); }
    bool IsEqualDiceTimerPending() const { return _equalDiceTimer.IsActive(); }
    bool IsOpeningTimerPending(int side) const { return _openingTimers[side & 1].IsActive(); }
    // A player's reaction as bus 56 carries it: side 0 for a positive value, else 1; an emote's
    // content id above 4000, a quick phrase's text for 1001..4000, neither for anything else.
    struct Reaction {
        int side = 0;
        int emote = 0;
        std::string phrase;
    };
    static Reaction ReadReaction(intptr_t value);

private:
    void OnRoundStarted(void*);
    void OnOpeningDieThrown(void*);
    void OnTurnStarted(void* argument);
    void OnWaitingForThrow(void*);
    void OnDiceThrown(void*);
    void OnLegalMovesKnown(void*);
    void OnMovesApplied(void*);
    void OnTurnStepChanged(void*);
    void OnTurnEnded(void*);
    void OnRoundWon(void*);
    void OnDoublingOffered(void*);
    void OnDoublingAnswered(void*);
    void OnTurnTimer(void* argument);
    void OnMatchEnded(void*);
    void OnRoundText(void* argument);
    void OnReplayReset(void*);
    void OnTipsChanged(void*);
    void OnCheckerSkinsChanged(void*);
    void OnMessage(void* argument);
    void OnFieldsNumerationChanged(void*);
    void OnShowCustomBoardChanged(void*);
    void OnEditorStartedEvent(void*);
    void OnOpeningDieLanded(void* argument);
    void OnThrowAnimationEnded(void* argument);
    void OnMovesSettled(void*);
    void OnEqualDiceFade(void*);
    void RestartTimer(_QNTimer& timer, void (_QNBoard::*method)(void*), float delay, intptr_t data = 0);
    // Runs a pending throw-end step at once.
    void FinishThrowAnimation();
    void MarkMovablePoints();
    bool IsMatchLive() const;
    bool IsPlayedHere(int side) const;
    bool IsCurrentThrowOf(int& side) const;
    void DimDice(int side);
    void PopDie(_QNBoardDice* die);
    void FadeDie(_QNBoardDice* die, float alpha, float seconds);
    void ShowThrowButtonFor(int side, bool show);
    void ShowEndTurnButtonNow(bool show);
    void ShowUndoButtonNow(bool show);
    void ShowBoardToast(const char* text);

    _QNTimer _openingTimers[2];
    _QNTimer _throwTimer;
    _QNTimer _settleTimer;
    _QNTimer _equalDiceTimer;
    _QNGUIComponent* _messageLine = nullptr;
    _QNGUITextBox* _messageText = nullptr;
    int _throwSide = 0;
    bool _connected = false;

public:
    // ---- end of round events ----

    // ---- position editor ----
    // Editor start (bus 16): the board's own copy of the round's position is laid out.
    void OnEditorStarted();
    // A drop in the editor: the move {from, to} (the checker's own numbering, -1 the tray) on the
    // editor position; false, with the checker sent back, when the rules refuse it.
    bool ApplyEditorDrop(_QNBoardChip* checker, int from, int to);
    bool OnStartTap(_QNGUIComponent* sender);
    bool OnEditDiceTap(_QNGUIComponent* sender);
    bool OnDieTap(_QNGUIComponent* sender);
    const _QNBoardPosition& GetEditorPosition() const { return _editorPosition; }

private:
    bool CheckEditedDice() const;
    void PushEditedDice();

public:
    // ---- end of position editor ----

    // ---- read by the board's other parts and by tests ----
    _QNMatch* GetMatch() const { return _match; }
    const _QNBoardStyle& GetStyle() const { return *_style; }
    int GetSkin() const { return _skin; }
    int GetVariant() const { return _variant; }
    const std::vector<_QNBoardChip*>& GetCheckers() const { return _checkers; }
    float GetPointMaxLength(int point) const { return _pointMaxLength[point]; }
    _QNBoardDice* GetDie(int side, int k) const { return _dice[side][k]; }
    _QNGUISpriteAnimation* GetThrowAnimation(int side, int k) const { return _throwAnimations[side][k]; }
    _QNGUIImage* GetCustomHalf(int side) const { return _customHalves[side]; }
    _QNBoardCubeBet* GetCube() const { return _cube; }
    // Only in matches with a time limit.
    _QNTurnTimer* GetTurnTimer() const { return _turnTimer; }
    bool IsCubeShown() const { return _cubeShown; }
    _QNGUIButton* GetThrowButton(int side) const { return _throwButtons[side]; }
    _QNGUIButton* GetUndoButton() const { return _undoButton; }
    _QNGUIButton* GetEndTurnButton() const { return _endTurnButton; }
    _QNGreenButton* GetStartButton() const { return _startButton; }
    _QNGreenButton* GetEditButton() const { return _editButton; }
    _QNGUIImage* GetMarker(int index) const { return _markers[index]; }
    _QNGUITextBox* GetNumber(int index) const { return _numbers[index]; }
    _QNGUIImage* GetBearOffLight() const { return _bearOffLight; }
    _QNMoveLight* GetMoveLight(int index) const { return _moveLights[index]; }
    _QNGUIImage* GetSelectionRing() const { return _selectionRing; }
    _QNGUIComponent* GetCheckerLayer() const { return _checkerLayer; }
    _QNGUIComponent* GetDragLayer() const { return _dragLayer; }
    _QNGUIComponent* GetLightsLayer() const { return _lightsLayer; }
    _QNGUIComponent* GetMarkersLayer() const { return _markersLayer; }
    _QNGUIComponent* GetNumbersLayer() const { return _numbersLayer; }
    // The content id a side's dice show: its item, else the side's default.
    int32_t DiceContentId(int side) const;

protected:
    // Lets go of a picked checker whose place is taken from it.
    virtual void ReleaseChecker(_QNBoardChip* checker);

private:
    using Group = std::vector<_QNBoardChip*>;

    void BuildCustomHalves();
    void BuildNumbersAndMarkers();
    void BuildDice();
    void BuildButtons();
    void BuildCheckers();
    void BuildLights();
    void BuildEditor();
    _QNGUIButton* MakeTextImageButton(const char* key, float imageWidth, float imageHeight);
    Group KeepCheckers(const Group& group, size_t count);
    _QNBoardChip* TakeFreeChecker(int side, int place);
    int TargetCount(const _QNBoardPosition& position, int side, int place) const;

    _QNMatch* _match = nullptr;
    int _variant = 1;
    int _skin = 1;
    bool _tablet = false;
    _QNGUIComponent* _checkerLayer = nullptr;
    _QNGUIComponent* _dragLayer = nullptr;
    _QNGUIImage* _boardPicture = nullptr;
    _QNBoardDice* _dice[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
    _QNGUIImage* _customHalves[2] = {nullptr, nullptr};
    _QNGUISpriteAnimation* _throwAnimations[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
    _QNGUIButton* _throwButtons[2] = {nullptr, nullptr};
    _QNGreenButton* _editButton = nullptr;
    _QNGUIButton* _undoButton = nullptr;
    _QNGreenButton* _startButton = nullptr;
    std::array<_QNGUIImage*, 25> _markers{};
    std::array<_QNGUITextBox*, 24> _numbers{};
    _QNGUIImage* _bearOffLight = nullptr;
    _QNMoveLight* _moveLights[4] = {nullptr, nullptr, nullptr, nullptr};
    _QNGUIImage* _selectionRing = nullptr;
    _QNBoardCubeBet* _cube = nullptr;
    _QNGUIButton* _endTurnButton = nullptr;
    _QNTurnTimer* _turnTimer = nullptr;
    _QNGUIComponent* _lightsLayer = nullptr;
    _QNGUIComponent* _markersLayer = nullptr;
    _QNGUIComponent* _numbersLayer = nullptr;
    std::vector<_QNBoardChip*> _checkers;
    float _pointMaxLength[25] = {};
    bool _cubeShown = false;
    const _QNBoardStyle* _style = nullptr;
    _QNBoardPosition _editorPosition;
    bool _platesMode = false;
    bool _sidePanels = false;
    // ShowPosition's working sets, kept to spare allocations on every move.
    std::map<int, Group> _groups[2];
    std::map<int, Group> _changed[2];
};
