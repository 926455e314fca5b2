#pragma once

#include "QNGUIComponent.h"

class _QNCheckBox;
class _QNGUIVBox;

// The side panel right of the board (left of it in the mirrored arrangement): under "Options" a
// column of check boxes for the in-game toggles. A toggle flips its option in memory at once and,
// where the picture changes, tells the board; the options file is written elsewhere.
class _QNBoardRightPanel : public _QNGUIComponent
{
public:
    // The toggles, in the order of the list.
    enum Toggle : int
    {
        kAutoShake,
        kAutoBearoff,
        kOneTouchMove,
        kEndTurnByClick,
        kTips,
        kPips,
        kInvertCheckers,
        kFieldsNumeration,
        kEmotionsUnmuted,
        kShowCustomBoard,
        kToggleCount,
    };

    _QNBoardRightPanel();
    ~_QNBoardRightPanel() override;

    // Once, after the board screen set the size and the mirrored flag.
    void BuildUI();
    void ShowContent(bool show, bool animate);

    // The option of a toggle as it stands (false without options).
    static bool GetOption(int toggle);

    // Set by the board screen before building: the panel stands left of the board.
    bool _mirrored = false;

    _QNGUIComponent* GetContainer() const { return _container; }
    _QNGUIVBox* GetList() const { return _list; }
    // The check box of a toggle, or null when the list has no such row.
    _QNCheckBox* GetToggle(int toggle) const;
    bool IsContentShown() const { return _contentShown; }

private:
    void AddToggle(int toggle, float gap);
    void OnToggled(void* box);
    void OnEmotesMuted(void* argument);

    bool _contentShown = false;
    _QNGUIComponent* _container = nullptr;
    _QNGUIVBox* _list = nullptr;
    _QNCheckBox* _toggles[kToggleCount] = {};
    bool _listening = false;
};
