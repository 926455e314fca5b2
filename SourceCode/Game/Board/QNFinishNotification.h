#pragma once

#include "QNGameNotification.h"

#include <string>

class _QNBackButton;
class _QNGUITextBox;
class _QNGreenButton;
class _QNMatchCounter;
class _QNNetworkPacket;
class _QNQuestionMark;

// The result of a match over the board: who won and why, what was won or lost online, and what
// comes next (statistics, a revenge match, a friend request, back to the menu). While it is up it
// answers the opponent's revenge and friend requests and notices the opponent leaving.
class _QNFinishGameNotification : public _QNBaseGameNotification
{
public:
    static constexpr int kFriendRequest = 65;
    static constexpr int kFriendRequestReceived = 66;
    // Tags of the revenge and add-friend buttons.
    static constexpr int kNothingAsked = 0;
    static constexpr int kAsked = 1;
    static constexpr int kTheyAsked = 2;

    _QNFinishGameNotification();
    ~_QNFinishGameNotification() override;

    void BuildUI() override;
    void Show() override;
    bool OnKeyPress(int keyCode) override;

    void SetResultText(const char* text);
    void AddResultLine(const char* text, float r, float g, float b, float a);
    // Back to the menu (and its lobby).
    bool Leave(_QNGUIComponent* sender = nullptr);
    bool OnStatisticsTapped(_QNGUIComponent* sender);
    bool OnRevengeTapped(_QNGUIComponent* sender);
    bool OnAddFriendTapped(_QNGUIComponent* sender);
    void AskFriend(bool withSound);
    bool OnFriendRequest(_QNNetworkPacket* packet);
    void OnUserLeft(void* user);
    void OnRevengeOffered(void* unused);
    void OnFriendsChanged(void* player);

    // The explanation behind the "?" of the finished current match ("" when its reason has none).
    static std::string ExplanationText();
    // A player's name put into a text, unable to form a link there.
    static std::string PlainName(const char* name);

    _QNGreenButton* GetRevengeButton() const { return _revengeButton; }
    _QNGreenButton* GetAddFriendButton() const { return _addFriendButton; }
    _QNGreenButton* GetStatisticsButton() const { return _statisticsButton; }
    _QNBackButton* GetBackButton() const { return _backButton; }
    _QNGUITextBox* GetResultText() const { return _resultText; }
    _QNMatchCounter* GetMatchCounter() const { return _matchCounter; }
    _QNGUIComponent* GetResultLines() const { return _resultLines; }
    _QNQuestionMark* GetQuestionMark() const { return _questionMark; }
    _QNGUITextBox* GetMatchIdText() const { return _matchIdText; }

private:
    void BuildResult();
    void ToastOver(_QNGUIComponent* button, const char* key);
    void Grey(_QNGreenButton* button);

    _QNGreenButton* _revengeButton = nullptr;
    _QNGreenButton* _addFriendButton = nullptr;
    _QNBackButton* _backButton = nullptr;
    _QNGUITextBox* _resultText = nullptr;
    _QNMatchCounter* _matchCounter = nullptr;
    _QNGUIComponent* _resultLines = nullptr;
    _QNGreenButton* _statisticsButton = nullptr;
    _QNQuestionMark* _questionMark = nullptr;
    _QNGUITextBox* _matchIdText = nullptr;
    bool _packetHandler = false;
};
