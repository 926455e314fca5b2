#pragma once

#include "QNGUIComponent.h"
#include "QNTimer.h"

#include <string>

class _QNBoardStandard;
class _QNGUIButton;
class _QNGUITextBox;

// The side panel left of the board (at the right edge in the mirrored arrangement): the two
// player plates, the match information button, whose tap describes the match in a popover, and a
// clock of the elapsed game time or the time of day. In online matches a tap on a plate asks the
// server for that player's profile.
class _QNBoardLeftPanel : public _QNGUIComponent
{
public:
    static constexpr int kInfoTag = 100;

    _QNBoardLeftPanel();
    ~_QNBoardLeftPanel() override;

    // Once, after the board screen set the size and the mirrored flag.
    void BuildUI();
    void ShowContent(bool show, bool animate);
    // The local side's plate (bottom) and the other one (top); handed to the board.
    _QNBoardStandard* GetFirstPlate() const { return _plates[0]; }
    _QNBoardStandard* GetSecondPlate() const { return _plates[1]; }

    // The full description of the current match shown by the information button (empty without a
    // match). Server texts in it are plain text: never markup, never a link.
    static std::string DescriptionText();
    // The clock's text now: elapsed game time, or the time of day.
    std::string ClockText() const;

    // Set by the board screen before building: the panel stands right of the board.
    bool _mirrored = false;

    _QNGUIComponent* GetContainer() const { return _container; }
    _QNGUIButton* GetInfoButton() const { return _infoButton; }
    _QNGUITextBox* GetClock() const { return _clock; }
    bool ShowsGameTime() const { return _gameTimeMode; }
    bool IsClockRunning() const { return _clockTimer.IsActive(); }
    bool IsContentShown() const { return _contentShown; }

private:
    void BuildInfoButton(bool pulse);
    bool OnInfoTapped(_QNGUIComponent* sender);
    bool OnClockTapped(_QNGUIComponent* sender);
    bool OnPlateTapped(_QNGUIComponent* sender);
    void OnClockTimer(void* unused);
    void RefreshClock();
    void OnDoubleAnswered(void* argument);
    void OnMatchEnded(void* argument);

    bool _gameTimeMode = true;
    bool _contentShown = false;
    _QNGUIComponent* _container = nullptr;
    _QNBoardStandard* _plates[2] = {nullptr, nullptr};
    _QNGUIButton* _infoButton = nullptr;
    _QNGUITextBox* _clock = nullptr;
    _QNTimer _clockTimer;
};
