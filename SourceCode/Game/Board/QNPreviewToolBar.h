#pragma once

#include "QNGUIComponent.h"

class _QNGUIImage;
class _QNGUITextBox;
class _QNGreenButton;

// The player of a replay along the bottom edge of the board screen: play/pause, the speeds 1x, 2x
// and 4x, a track that seeks where it is tapped, the time still to play and, at the end, the
// button that shows the match's result. It drives the current game's clock record: its pause, its
// time scale and, by reopening the replay, its position.
class _QNPreviewToolBar : public _QNGUIComponent
{
public:
    static constexpr float kHeight = 120.0f;
    static constexpr float kInset = 15.0f;
    static constexpr float kTouchSlack = 10.0f;
    static constexpr float kTextPeriod = 0.1f;
    static constexpr int kResultTag = 10;

    _QNPreviewToolBar();

    void SetSpeed(int speed);
    void TogglePause();
    // Reopens the replay at that fraction of its length.
    void Seek(float fraction);
    void Update(float seconds) override;
    // A release near the track seeks there.
    bool OnTouchUpInside(_QNInputManager::Touch* touch) override;

    bool IsPaused() const { return _paused; }
    int GetSpeed() const { return _speed; }
    float GetPosition() const { return _position; }
    float GetLength() const { return _length; }
    bool IsEnded() const { return _ended; }
    // A replay without a span to play: it shows its end with an empty track and never seeks.
    bool IsEmpty() const { return !(_length > 0.0f); }
    _QNGUIImage* GetPlayButton() const { return _play; }
    _QNGUIImage* GetSpeedButton(int speed) const;
    _QNGUIComponent* GetTrack() const { return _track; }
    _QNGUIComponent* GetFill() const { return _fill; }
    _QNGUIImage* GetKnob() const { return _knob; }
    _QNGUITextBox* GetTimeText() const { return _time; }
    _QNGreenButton* GetResultButton() const { return _result; }

private:
    bool OnPlayTapped(_QNGUIComponent* sender);
    bool OnSpeedTapped(_QNGUIComponent* sender);
    bool OnResultTapped(_QNGUIComponent* sender);
    // From the end, play and the speeds start again from the beginning.
    void RewindAtEnd();
    void ApplyToGameTime() const;
    void ReadPosition();
    void LayoutTrack();
    void RefreshText();
    void ShowPlayPicture();

    _QNGUIImage* _play = nullptr;
    _QNGUIImage* _speeds[3] = {nullptr, nullptr, nullptr};  // 4x, 2x, 1x
    _QNGUIComponent* _track = nullptr;
    _QNGUIComponent* _fill = nullptr;
    _QNGUIImage* _knob = nullptr;
    _QNGUITextBox* _time = nullptr;
    _QNGreenButton* _result = nullptr;
    bool _paused = false;
    int _speed = 1;
    float _position = 0.0f;
    float _length = 0.0f;
    bool _ended = false;
    float _textRefresh = kTextPeriod;
};
