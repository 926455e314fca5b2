#pragma once

#include "QNBaseAlertWindow.h"

#include <cstdint>
#include <memory>
#include <string>

class _QNGUIImage;
class _QNGUITextBox;
class _QNGUIVBox;
class _QNNetworkPacket;
class _QNRankingList;

// Window 21: the results of one weekly challenge (packet 195): its name, picture and dates, the
// variant, the leader, the three leaderboard numbers and the whole ranking.
class _QNChallengeWindow : public _QNBaseAlertWindow
{
public:

    // Takes the packet.
    explicit _QNChallengeWindow(_QNNetworkPacket* packet);
    ~_QNChallengeWindow() override;

    static _QNBaseWindow* Make(_QNNetworkPacket* packet);
    static void Register();

    void BuildUI() override;

    bool OnBackTapped(_QNGUIComponent* sender);
    bool OnPlayerTap(_QNGUIComponent* sender);

    // "⏳dd.mm.yyyy\n⌛️dd.mm.yyyy" of the two times in the local time zone.
    static std::string DatesText(int64_t start, int64_t end);

    _QNGUIImage* GetEventPicture() const { return _eventPicture; }
    _QNGUITextBox* GetDates() const { return _dates; }
    _QNGUITextBox* GetNumber() const { return _number; }
    _QNGUIVBox* GetStack() const { return _stack; }
    _QNGUIComponent* GetLeaderCard() const { return _leaderCard; }
    _QNGUITextBox* GetLeaderName() const { return _leaderName; }
    _QNRankingList* GetRankingList() const { return _rankingList; }
    _QNGUITextBox* GetValueText(int i) const { return _values[i]; }

private:
    void BuildContent(_QNNetworkPacket& packet);

    std::unique_ptr<_QNNetworkPacket> _packet;
    _QNGUIImage* _eventPicture = nullptr;
    _QNGUITextBox* _dates = nullptr;
    _QNGUITextBox* _number = nullptr;
    _QNGUIVBox* _stack = nullptr;
    _QNGUIComponent* _leaderCard = nullptr;
    _QNGUITextBox* _leaderName = nullptr;
    _QNRankingList* _rankingList = nullptr;
    _QNGUITextBox* _values[3] = {};
};
