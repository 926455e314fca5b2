#pragma once

#include "QNGUIComponent.h"
#include "QNTimer.h"

class _QNBasePlayer;
class _QNCloud;
class _QNGUIImage;
class _QNGUITextBox;
class _QNPhoto;

// The small stand-in of a player plate at a side's edge of the board: a flag in the side's colour
// with the photo, a score that takes the photo's place for a few seconds when it changes, a pulse
// for the side to move and a speech bubble. A tap on an online player's badge asks for the profile.
class _QNPlayerBadge : public _QNGUIComponent
{
public:
    static constexpr float kCounterSeconds = 5.0f;

    _QNPlayerBadge();
    ~_QNPlayerBadge() override;

    void SetPlayer(int side, const _QNBasePlayer* player, int mode);
    // Shows the score in place of the photo for 5 s; -1 only forgets the value shown.
    void SetCounter(int value);
    void SetActive(bool active);
    void ShowPhrase(const char* text);
    // The emote's holder, or null for an id the catalog does not know.
    _QNGUIComponent* ShowEmote(int contentId);
    // Takes the component.
    void ShowInBubble(_QNGUIComponent* component);

    bool OnTapped(_QNGUIComponent* sender);
    void OnCounterTimeout(void* argument);

    _QNGUIImage* GetFlag() const { return _flag; }
    _QNGUITextBox* GetCounterText() const { return _counterText; }
    _QNPhoto* GetPhoto() const { return _photo; }
    _QNCloud* GetBubble() const { return _bubble; }
    const _QNBasePlayer* GetPlayer() const { return _player; }
    bool IsCounterShown() const { return _counterTimer.IsActive(); }

private:
    _QNGUIImage* _flag = nullptr;
    _QNGUITextBox* _counterText = nullptr;  // its tag: the value last shown
    _QNPhoto* _photo = nullptr;
    const _QNBasePlayer* _player = nullptr;
    _QNCloud* _bubble = nullptr;
    int _side = 0;
    _QNTimer _counterTimer;
};
