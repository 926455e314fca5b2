#pragma once

#include "QNGUIComponent.h"

class _QNBasePlayer;
class _QNCloud;
class _QNGUIImage;
class _QNGUITextBox;
class _QNSelectPhoto;

// The large player plate: a framed portrait in the side's colours with the name under it, a score
// counter and a speech bubble for quick phrases and emotes. A tap on another online player's photo
// asks the server for that player's profile.
class _QNPlayerStandard : public _QNGUIComponent
{
public:
    static constexpr int kProfileRequest = 21;

    _QNPlayerStandard();
    ~_QNPlayerStandard() override;

    // mode: the match's game mode (the profile and registration windows pass 3); ownPhoto only
    // where the signed-in account's photo is shown and may be changed.
    void SetPlayer(int side, const _QNBasePlayer* player, int mode, bool ownPhoto);
    // -1 hides the counter.
    void SetCounter(int value, bool pulse);
    // Null shrinks the bubble away.
    void ShowPhrase(const char* text);
    // The emote's holder, or null for an id the catalog does not know.
    _QNGUIComponent* ShowEmote(int contentId);
    // Takes the component.
    void ShowInBubble(_QNGUIComponent* component);
    void ShowWinner();

    bool OnPhotoTapped(_QNGUIComponent* sender);
    void OnPhotoMoved(_QNBaseEntity* planet, _QNBaseEntity* satellite, int eventId, void* argument);
    void OnAwardRaised(void* animation);

    _QNSelectPhoto* GetPhoto() const { return _photo; }
    _QNGUIImage* GetBanner() const { return _banner; }
    _QNGUITextBox* GetNameText() const { return _nameText; }
    _QNGUITextBox* GetCounterText() const { return _counterText; }
    _QNGUIComponent* GetTouchArea() const { return _touchArea; }
    _QNCloud* GetBubble() const { return _bubble; }
    const _QNBasePlayer* GetPlayer() const { return _player; }
    int GetSide() const { return _side; }

    // Owners may change it after SetPlayer and before the first phrase.
    int _bubbleAlignment = 0;

protected:
    _QNGUIImage* _banner = nullptr;
    _QNSelectPhoto* _photo = nullptr;
    _QNGUITextBox* _nameText = nullptr;
    const _QNBasePlayer* _player = nullptr;
    _QNGUIComponent* _touchArea = nullptr;
    _QNCloud* _bubble = nullptr;  // owned, on GUI layer 1
    _QNGUITextBox* _counterText = nullptr;
    int _side = 0;
    float _baseScale = 0.0f;
};
