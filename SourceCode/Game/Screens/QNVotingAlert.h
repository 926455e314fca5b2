#pragma once

#include "QNMediaAlert.h"
#include "QNTimer.h"

class _QNGUIImage;
class _QNGUITextBox;

// Asks the player to rate the game with one to five stars (the alert queue's view for flag
// 0x2000). Five stars open the game's store page and the question never comes back; fewer offer
// the feedback alert. "Cancel" asks again in seven days.
class _QNVotingAlert : public _QNMediaAlert
{
public:
    static constexpr int kStars = 5;
    static constexpr float kResultDelay = 1.0f;
    static constexpr std::int64_t kAskLater = 604800;  // 7 days

    explicit _QNVotingAlert(_QNBaseAlertObject* model);
    ~_QNVotingAlert() override;

    void BuildUI() override;

    // The queue's view for the flag; Register makes it so.
    static _QNBaseAlert* Make(_QNBaseAlertObject* model);
    static void Register();

    // Not handled while a rating waits for its result.
    bool OnStar(_QNGUIComponent* star);

    _QNGUIImage* GetStar(int index) const;
    int GetRating() const { return _rating; }
    bool IsResultPending() const { return _resultTimer.IsActive(); }
    _QNGUITextBox* GetInvitationText() const { return _invitation; }

private:
    void OnVoteResult(void* unused);
    void OnCancel(void* button);

    _QNGUIImage* _stars[kStars] = {};
    _QNGUITextBox* _invitation = nullptr;  // "VoteAppMessage1"
    _QNTimer _resultTimer;
    int _rating = 0;
};
