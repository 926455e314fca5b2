#pragma once

#include "QNLobbyItem.h"

#include <string>

class _QNGUIButton;
class _QNGUITextBox;
class _QNGreenButton;
class _QNNickname;
class _QNTournament;
class _QNTournamentLobbyPage;

// One row of the tournaments page: a tournament in registration, running, finished with its
// winner or cancelled, with the player's actions on it. The page owns the record; a tap asks the
// page to confirm what the player agreed to, since the row may show another tournament by then.
class _QNTournamentLobbyItem : public _QNLobbyItem
{
public:
    enum Packet : int
    {
        kPacketRegister = 100,
        kPacketCancel = 101,
        kPacketPlay = 102,
        kPacketInfo = 104,
    };

    _QNTournamentLobbyItem(_QNTournamentLobbyPage* page, float width, float height);

    void Update(float seconds) override;
    void Refresh() override;

    // The signed-in player is among the record's registered players.
    static bool IsRegistered(const _QNTournament& record);
    // "<word> hh:mm:ss" of whole seconds; the hours are not limited to two digits.
    static std::string CountdownText(const _QNTournament& record, long long seconds);

    bool OnInfoTap(_QNGUIComponent* sender);
    bool OnActionTap(_QNGUIComponent* sender);

    _QNTournament* GetTournament() const;
    _QNGreenButton* GetGreenButton() const { return _greenButton; }
    _QNGUIButton* GetRowButton() const { return _rowButton; }
    _QNGUITextBox* GetNameText() const { return _nameText; }
    _QNGUITextBox* GetCountdownText() const { return _countdownText; }
    _QNGUITextBox* GetPlayersText() const { return _playersText; }
    _QNGUITextBox* GetFeeText() const { return _feeText; }
    _QNGUITextBox* GetWinnerLabel() const { return _winnerLabel; }
    _QNNickname* GetNickname() const { return _nickname; }

private:
    _QNGUITextBox* MakeText(const char* font, int alignment);
    void SetStatus(const char* key);
    void ShowCountdown(long long seconds);

    _QNTournamentLobbyPage* _page;
    _QNGreenButton* _greenButton = nullptr;
    _QNGUIButton* _rowButton = nullptr;
    _QNGUITextBox* _nameText = nullptr;
    _QNGUITextBox* _countdownText = nullptr;
    _QNGUITextBox* _playersText = nullptr;
    _QNGUITextBox* _feeText = nullptr;
    _QNGUITextBox* _winnerLabel = nullptr;
    _QNNickname* _nickname = nullptr;
    float _lastTick = 0.0f;
};
