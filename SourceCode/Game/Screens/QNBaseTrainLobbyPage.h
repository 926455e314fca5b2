#pragma once

#include "QNBaseLobbyPage.h"

class _QNCheckBox;
class _QNComboBox;
class _QNGUITextBox;
class _QNGUIVBox;
class _QNGreenButton;
class _QNSpinner;

// The common part of the two training pages: the board style, the match length, the variant and
// the doubling cube. Every choice goes into the options and is saved at once; StartGame creates
// the game of the page's mode from them.
class _QNBaseTrainLobbyPage : public _QNBaseLobbyPage
{
public:
    static constexpr int kLengthCount = 5;
    static constexpr int kLengths[kLengthCount] = {1, 3, 5, 9, 15};
    static constexpr int kCubeTag = 12345;
    static constexpr int kBoardCount = 6;

    // `mode`: the game mode StartGame creates (0 against the computer, 1 two players); `statistics`:
    // the kind of statistics window the page opens.
    _QNBaseTrainLobbyPage(int mode, int statistics);
    ~_QNBaseTrainLobbyPage() override;

    void Build() override;
    void OnShow() override;

    // Bus 63: the wooden board option changed.
    void RebuildStyles(void* argument = nullptr);
    // The veto of radio boxes: only an unchecked box may toggle.
    bool MayToggleRadio(_QNCheckBox* box);

    _QNGUIVBox* GetScroll() const { return _scroll; }
    _QNSpinner* GetStyleSpinner() const { return _styleSpinner; }
    _QNComboBox* GetVariantBox() const { return _variantBox; }
    _QNCheckBox* GetCubeBox() const { return _cubeBox; }
    _QNCheckBox* GetLengthBox(int tag) const { return _lengthBoxes[tag]; }
    _QNGreenButton* GetStartButton() const { return _startButton; }
    _QNGreenButton* GetStatisticsButton() const { return _statisticsButton; }

protected:
    // The derived pages' Build: the rows in order, the computer's level between the variant and the
    // statistics button.
    void BuildRows(const char* title);
    virtual void AddLevelChoice() {}

    // A caption row at the gap below the content; returns where its controls start.
    _QNGUITextBox* AddCaption(const char* key, float gap);
    float ControlsY(const _QNGUITextBox* caption) const;
    float ControlsX() const;
    float ContentHeight();
    // A check box with its label right of it, in the page's label style.
    _QNCheckBox* MakeLabelledBox(int tag, const char* label);
    static _QNGUITextBox* MakeBoxLabel(const char* text);
    // Checks the box and unchecks its radio siblings.
    static void CheckOnly(_QNCheckBox* const* boxes, int count, const _QNCheckBox* checked);
    static void Save();

    _QNGUIVBox* _scroll = nullptr;  // a child of the page

private:
    void AddStyleSpinner();
    void AddStartButton();
    void AddLengthChoice();
    void AddVariantChoice();
    void AddStatisticsButton();
    bool OnStartTapped(_QNGUIComponent* sender);
    bool OnStatisticsTapped(_QNGUIComponent* sender);
    void OnStyleChanged(void* spinner);
    void OnVariantChanged(void* row);
    void OnCubeChanged(void* box);
    void OnLengthChanged(void* box);
    void ShowCubeFor(int variant);

    int _mode;
    int _statisticsKind;
    _QNSpinner* _styleSpinner = nullptr;
    _QNComboBox* _variantBox = nullptr;
    _QNCheckBox* _cubeBox = nullptr;
    _QNCheckBox* _lengthBoxes[kLengthCount] = {};
    _QNGreenButton* _startButton = nullptr;
    _QNGreenButton* _statisticsButton = nullptr;
    float _gap = 0.0f;
};
