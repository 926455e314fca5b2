/*
 * Builds the control bar of a replay and keeps it in step with g_QNGameTime. Each Update reads the
 * clock into _position and moves the fill and knob, while the text follows about every kTextPeriod
 * seconds. Taps go the other way: they change _paused or _speed and write them to the clock, or
 * call Seek, which has the game reopen the replay at a fraction. RefreshText also detects the end
 * and latches it in _ended, swapping the time for the result button until a seek brings the
 * position back.
 */
#include "QNPreviewToolBar.h"

#include "QNBoardScreen.h"
#include "QNFormat.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIImage.h"
#include "QNGUIMoveAnimation.h"
#include "QNGUITextBox.h"
#include "QNGame.h"
#include "QNGameServices.h"
#include "QNGameTime.h"
#include "QNGreenButton.h"
#include "QNTouchCallback.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr float kBottom = 10.0f;  // of the play and speed buttons
constexpr float kGap = 5.0f;
constexpr float kFade = 0.15f;
constexpr float kSlide = 0.35f;
constexpr int kSpeeds[3] = {4, 2, 1};
constexpr int kBusReplaySeek = 44;

_QNGUIImage* Tappable(const char* name, float width, float height)
{
    auto* image = new _QNGUIImage;
    image->SetImage(name);
    image->SetSize(width, height);
    image->_enabled = true;
    image->_touchable = true;
    return image;
}

}  // namespace

_QNPreviewToolBar::_QNPreviewToolBar()
{
    const float width = ScreenWidth();
    SetSize(width, kHeight);
    SetAlignment(kLayoutLeft | kLayoutBottom, 0, 0);
    _enabled = true;
    _touchable = true;
    // Transparent at the top, black at the bottom (corners: top-left, bottom-left, top-right,
    // bottom-right).
    const float gradient[16] = {0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 255};
    SetCornerColors(gradient);

    _play = Tappable("button_pause.png", 58, 39);
    _play->SetAlignment(kLayoutLeft | kLayoutBottom, kInset, kBottom);
    _play->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNPreviewToolBar>(this, &_QNPreviewToolBar::OnPlayTapped));
    AddSubview(_play);

    static const char* const kNames[3] = {"button_speed4.png", "button_speed2.png", "button_speed1.png"};
    for (int i = 0; i < 3; ++i)
    {
        _speeds[i] = Tappable(kNames[i], 36, 31);
        // The tag carries the speed: OnSpeedTapped reads it back and SetSpeed finds the chosen
        // button by it.
        _speeds[i]->_tag = kSpeeds[i];
        _speeds[i]->SetTouchUpInsideCallback(
            new _QNDefaultTouchCallback<_QNPreviewToolBar>(this, &_QNPreviewToolBar::OnSpeedTapped));
        AddSubview(_speeds[i]);
    }

    // Margins count from the bottom edge: 10 + 39 for the play button + 10 puts the track at 59,
    // and its top at 61.
    const float trackBottom = kBottom + _play->GetHeight() + 10.0f;
    _track = new _QNGUIComponent;
    _track->SetSize(width - 2 * kInset, 2);
    _track->SetBackgroundColor(255, 255, 255, 70);
    _track->SetAlignment(kLayoutLeft | kLayoutBottom, kInset, trackBottom);
    AddSubview(_track);

    _fill = new _QNGUIComponent;
    _fill->SetSize(0, 2);
    _fill->SetBackgroundColor(255, 255, 255, 255);
    _fill->SetAlignment(kLayoutLeft | kLayoutBottom, kInset, trackBottom);
    AddSubview(_fill);

    _knob = new _QNGUIImage;
    _knob->SetImage("slider.png");
    _knob->SetSize(8, 20);
    AddSubview(_knob);

    // Text and result button are centred on the track's middle, below it.
    const float centreX = static_cast<float>(static_cast<int>(kInset + _track->GetWidth() * 0.5f));
    const float trackTop = trackBottom + _track->GetHeight();
    _time = new _QNGUITextBox;
    _time->SetFont("2", 18);
    _time->SetHorizontalAlignment(1);
    _time->SetVerticalAlignment(1);
    _time->SetSize(120, 24);
    _time->SetText("000:00");
    _time->SetAlignment(kLayoutBottom | kLayoutLeft, centreX - 60, trackTop - 18 - 12);
    AddSubview(_time);

    _result = new _QNGreenButton(kGreenStandard);
    _result->SetText(LookupText("ShowResult"), 1, 1);
    _result->_tag = kResultTag;
    _result->SetAlignment(kLayoutBottom | kLayoutLeft, centreX - _result->GetWidth() * 0.5f,
                          trackTop - 28 - _result->GetHeight() * 0.5f);
    _result->_visible = false;
    _result->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNPreviewToolBar>(this, &_QNPreviewToolBar::OnResultTapped));
    AddSubview(_result);

    if (g_QNGameTime != nullptr)
    {
        _paused = !g_QNGameTime->paused;
        // A record without an end, or one that ends where it starts, has nothing to play.
        const float span = g_QNGameTime->end - g_QNGameTime->start;
        // Must be known before SetSpeed below, which can reach RefreshText through TogglePause;
        // there a remainder of zero counts as the end of the replay.
        _length = span > 0.0f ? span : 0.0f;
    }
    SetSpeed(1);
    LayoutTrack();
}

_QNGUIImage* _QNPreviewToolBar::GetSpeedButton(int speed) const
{
    for (int i = 0; i < 3; ++i)
        if (kSpeeds[i] == speed)
            return _speeds[i];
    // Speeds other than 4, 2 and 1 have no button.
    return nullptr;
}

void _QNPreviewToolBar::SetSpeed(int speed)
{
    _speed = speed;
    // Buttons are laid out from the right edge inwards, 4x first. At speed 2 the margins are 15,
    // then 15 + 36 + 5 = 56, then 56 + 45 + 5 = 106, so they have to be recomputed whenever the
    // enlarged button changes.
    float right = kInset;
    for (_QNGUIImage* button : _speeds)
    {
        const bool chosen = button->_tag == speed;
        button->SetSize(chosen ? 45.0f : 36.0f, chosen ? 39.0f : 31.0f);
        button->SetBrightness(chosen ? 0.0f : -0.15f);
        button->SetAlignment(kLayoutRight | kLayoutBottom, right, kBottom);
        right += button->GetWidth() + kGap;
    }
    // Choosing a speed also resumes.
    if (_paused)
        TogglePause();
    ApplyToGameTime();
}

void _QNPreviewToolBar::ApplyToGameTime() const
{
    if (g_QNGameTime == nullptr)
        return;
    g_QNGameTime->paused = _paused;
    // The scale is the reciprocal of the speed, so 4 gives 0.25. The speed must not be zero; the
    // buttons pass 4, 2 or 1.
    g_QNGameTime->timeScale = 1.0f / static_cast<float>(_speed);
}

void _QNPreviewToolBar::TogglePause()
{
    _paused = !_paused;
    if (g_QNGameTime != nullptr)
        g_QNGameTime->paused = _paused;
    // The position is read first because both the track and the text are derived from it.
    ReadPosition();
    ShowPlayPicture();
    LayoutTrack();
    RefreshText();
}

void _QNPreviewToolBar::ShowPlayPicture()
{
    _play->SetImage(_paused ? "button_play.png" : "button_pause.png");
}

void _QNPreviewToolBar::Seek(float fraction)
{
    if (IsEmpty() || g_QNGame == nullptr)
        return;
    // The board resets its turn timers before the replay is rebuilt.
    PostGameBusEvent(kBusReplaySeek, nullptr);
    g_QNGame->SeekReplay(std::clamp(fraction, 0.0f, 1.0f));
    // Writes the pause and speed again after the replay is reopened, so the bar's choice holds
    // there. _position is not touched here; the next ReadPosition picks up the new clock.
    ApplyToGameTime();
}

void _QNPreviewToolBar::ReadPosition()
{
    if (g_QNGameTime == nullptr || IsEmpty())
    {
        // Without a clock the last position stays, except that an empty replay stays at 0.
        _position = IsEmpty() ? 0.0f : _position;
        return;
    }
    // The clamp makes a clock past the end give exactly _length, which the comparison with zero in
    // RefreshText relies on.
    _position = std::clamp(g_QNGameTime->clock - g_QNGameTime->start, 0.0f, _length);
}

void _QNPreviewToolBar::LayoutTrack()
{
    // The empty case avoids dividing by a zero length.
    const float share = IsEmpty() ? 0.0f : _position / _length;
    _fill->SetSize(_track->GetWidth() * share, _track->GetHeight());
    // Turns the fill's bottom margin into a distance from the bar's top: 120 - 59 - 2 = 59. The
    // knob, 20 high, is then centred on 60 and starts at 50.
    const float fillTop = kHeight - _fill->GetMarginY() - _fill->GetHeight();
    _knob->SetPosition(kInset + _fill->GetWidth() - _knob->GetWidth() * 0.5f,
                       static_cast<float>(static_cast<int>(fillTop + _fill->GetHeight() * 0.5f)) -
                           _knob->GetHeight() * 0.5f);
}

void _QNPreviewToolBar::Update(float seconds)
{
    _QNGUIComponent::Update(seconds);
    ReadPosition();
    LayoutTrack();
    _textRefresh -= seconds;
    if (_textRefresh <= 0.0f)
    {
        // Set afresh instead of added to, so one long frame causes a single refresh and no
        // backlog.
        _textRefresh = kTextPeriod;
        RefreshText();
    }
}

void _QNPreviewToolBar::RefreshText()
{
    // Exactly zero only at the clamped end or for an empty replay.
    const float left = _length - _position;
    if (left != 0.0f)
    {
        // The position has moved back from the end, so the swap of time and result button is
        // undone once.
        if (_ended)
        {
            _ended = false;
            if (!_time->_visible)
            {
                _time->_visible = true;
                _time->FadeIn(nullptr, true, kFade);
            }
            if (_result->_visible)
                _result->FadeOut(nullptr, false, kFade)->_hideTargetAtEnd = true;
        }
        char text[32];
        // Whole seconds, rounded down: 125.7 gives "02:05", and the last fraction of a second
        // already shows "00:00".
        std::snprintf(text, sizeof text, "%.2i:%.2i", static_cast<int>(left / 60.0f), static_cast<int>(left) % 60);
        _time->SetText(text);
        return;
    }
    // The end is handled once; later refreshes must not start the fades again.
    if (_ended)
        return;
    _ended = true;
    if (!_result->_visible)
    {
        _result->_visible = true;
        _result->FadeIn(nullptr, true, kFade);
    }
    // Counting as paused here makes the next play or speed tap toggle into playing after
    // RewindAtEnd.
    _paused = true;
    ShowPlayPicture();
    if (_time->_visible)
        _time->FadeOut(nullptr, false, kFade)->_hideTargetAtEnd = true;
}

void _QNPreviewToolBar::RewindAtEnd()
{
    if (!IsEmpty() && _position >= _length)
        Seek(0.0f);
}

bool _QNPreviewToolBar::OnPlayTapped(_QNGUIComponent* sender)
{
    (void)sender;
    // Rewinding has to come before the toggle, whose ReadPosition and RefreshText then see the
    // position after the seek and clear _ended.
    RewindAtEnd();
    TogglePause();
    return true;
}

bool _QNPreviewToolBar::OnSpeedTapped(_QNGUIComponent* sender)
{
    RewindAtEnd();
    SetSpeed(sender->_tag);
    return true;
}

bool _QNPreviewToolBar::OnResultTapped(_QNGUIComponent* sender)
{
    (void)sender;
    // A bottom margin of minus its own height puts the bar just below the screen, where it is
    // hidden.
    MoveTo(nullptr, GetMarginX(), -GetHeight(), kSlide)->_hideTargetAtEnd = true;
    if (_QNBoardScreen* screen = _QNBoardScreen::GetCurrent())
        screen->ShowFinish();
    return true;
}

bool _QNPreviewToolBar::OnTouchUpInside(_QNInputManager::Touch* touch)
{
    // The first two bounds are the track's left and top, so x and y become relative to the track.
    // With a height of 2 and a slack of 10, y from -10 to 12 counts as a hit.
    const float* bounds = _track->GetBounds();
    float x = touch->x - bounds[0];
    const float y = touch->y - bounds[1];
    const float width = _track->GetWidth();
    if (!IsEmpty() && x >= -kTouchSlack && x <= width + kTouchSlack && y >= -kTouchSlack &&
        y <= _track->GetHeight() + kTouchSlack)
    {
        // A release in the slack beside the track seeks to its nearest end.
        x = std::clamp(x, 0.0f, width);
        Seek(x / width);
    }
    return _QNGUIComponent::OnTouchUpInside(touch);
}
