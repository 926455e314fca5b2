/*
 * Dresses one checker and carries it between places. PlaceOnPoint records the target, kind and
 * duration of a move; Update then advances it frame by frame through UpdateMove until Land snaps
 * the checker to the target and FinishMove clears the move. The kind kNone means at rest, and a
 * new PlaceOnPoint replaces a running move from wherever the checker is now. The skin code keeps a
 * face name and an edge name side by side, so that SetEdgeMode can swap pictures when a checker
 * enters or leaves the tray.
 */
#include "QNBoardChip.h"

#include "QNBaseContentInfo.h"
#include "QNBoardGeometry.h"
#include "QNBoardSound.h"
#include "QNBoardStyle.h"
#include "QNCallback.h"
#include "QNContentCatalog.h"
#include "QNGUIScaleAnimation.h"
#include "QNGameTime.h"
#include "QNRandom.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kLongMove = 0.45f;
constexpr float kQuickMove = 0.2f;
constexpr float kNearTarget = 5.0f;

} // namespace

_QNBoardChip::_QNBoardChip()
{
    const float size = _QNBoardMetrics::Current().checker;
    SetSize(size, size);
    _touchable = true;
    _enabled = true;
    _swallowTouches = false;
}

void _QNBoardChip::Update(float seconds)
{
    UpdateMove(seconds);
    _QNGUIImage::Update(seconds);
}

void _QNBoardChip::SetSkin(int style, int32_t contentId)
{
    // Styles 4 and 6 have three face variants: a draw of 2.4 truncates to 2 and picks picture 3,
    // while a draw of 0.7 in another style gives picture 1.
    const float variants = style == 4 || style == 6 ? 3.0f : 1.0f;
    const int n = 1 + static_cast<int>(std::trunc(RandomRange(0.0f, variants)));
    const char* colour = _colorIndex == 1 ? "chipb" : "chipw";
    char name[64];
    std::snprintf(name, sizeof name, "%s%d_%d.png", colour, style, n);
    _faceName = name;
    std::snprintf(name, sizeof name, "%s%d_side.png", colour, style);
    _edgeName = name;
    // Setting the current mode again loads the picture from the new names; without it the old skin
    // would stay on screen.
    SetEdgeMode(_edgeMode);
    SetShine(g_QNContentCatalog != nullptr ? g_QNContentCatalog->FindContent(contentId) : nullptr, style);
}

void _QNBoardChip::SetEdgeMode(bool on)
{
    _edgeMode = on;
    const bool tablet = IsBoardTablet();
    const float size = _QNBoardMetrics::Current().checker;
    if (on) {
        SetSize(size, tablet ? 20.0f : 9.0f);
        if (!_edgeName.empty())
            SetImage(_edgeName.c_str());
    } else {
        SetSize(size, size);
        if (!_faceName.empty())
            SetImage(_faceName.c_str());
    }
    ShowShine();
}

void _QNBoardChip::SetShine(const _QNBaseContentInfo* item, int style)
{
    // An item without a source picture counts as no shine, and an overlay built earlier is hidden,
    // not destroyed.
    _shineWanted = item != nullptr && !item->_source.empty();
    if (!_shineWanted) {
        ShowShine();
        return;
    }
    const bool tablet = IsBoardTablet();
    // Built on first need and reused, so the random tilt stays the same through later skin
    // changes.
    if (_shine == nullptr) {
        _shine = new _QNGUIImage();
        _shine->SetSize(tablet ? 56.0f : 27.0f, tablet ? 56.0f : 27.0f);
        _shine->SetPosition(tablet ? 6.0f : 2.0f, tablet ? 4.0f : 1.0f);
        _shine->SetRotation(RandomRange(-45.0f, 45.0f));
        AddSubview(_shine);
    }
    _shine->SetImage((item->_source + ".png").c_str());
    const _QNBoardStyle* boardStyle = g_QNContentCatalog != nullptr ? g_QNContentCatalog->GetBoardStyle(style) : nullptr;
    if (boardStyle != nullptr) {
        const _QNCheckerShine& shine = _colorIndex == 1 ? boardStyle->_blackShine : boardStyle->_whiteShine;
        _shine->_colorEffect = shine.mode == 1.0f ? 1 : 0;
        _shine->_shaderPending = true;
        _shine->SetAlpha(shine.alpha);
        _shine->SetBrightness(shine.brightness);
        _shine->SetSaturation(shine.saturation);
    }
    ShowShine();
}

void _QNBoardChip::SetShineEnabled(bool on)
{
    _shineEnabled = on;
    if (_shine != nullptr)
        _shine->_tag = on ? 1 : 0;
    ShowShine();
}

void _QNBoardChip::ShowShine()
{
    if (_shine != nullptr)
        _shine->_visible = _shineWanted && _shineEnabled && !_edgeMode;
}

void _QNBoardChip::PlaceOnPoint(int place, int kind, float offset)
{
    const _QNPoint target = GetPointAnchor(_side, place, offset);
    const bool running = _moveKind != kNone;
    const bool timeLeft = running && _moveRemaining > 0.0f;
    // Already exactly there: a running move ends without a landing sound.
    if (place == _point && GetMarginX() == target.x && GetMarginY() == target.y) {
        if (running)
            FinishMove();
        return;
    }
    // The same target asked for again keeps the progress made; otherwise a repeated layout would
    // restart the move.
    if (timeLeft && _moveTarget.x == target.x && _moveTarget.y == target.y)
        return;
    if (place != _point)
        _moveMarker = kMarkerMoved;
    else if (_moveMarker != kMarkerSentBack)
        _moveMarker = kMarkerRestacked;
    // The move cut short lands now, so its sound is not lost.
    if (timeLeft && std::hypot(GetMarginX() - _moveTarget.x, GetMarginY() - _moveTarget.y) < kNearTarget)
        PlayLandingSound();
    // Overwritten only now, because the landing sound above reads the old _point and _moveKind.
    _point = place;
    _stackOffset = offset;
    _moveKind = kind;
    _moveStart = {GetMarginX(), GetMarginY()};
    _moveTarget = target;
    float duration = 0.0f;
    if (kind == kRestack) {
        duration = ScaleAnimationTime(kLongMove);
    } else {
        // The horn is for a checker sent to the bar during the other side's turn; the mover's own
        // goes there silently.
        if (place == kBoardBar && !IsFastForwarding() && _side != _sideToMove)
            _QNBoardSound::Play("horn_lose", 1.0f, 1.0f);
        if (kind == kQuick)
            duration = ScaleAnimationTime(kQuickMove);
        else if (kind == kStraight || kind == kArc || kind == kFromTray)
            duration = ScaleAnimationTime(kLongMove);
    }
    _moveDuration = _moveRemaining = duration;
    // Landing here also keeps a zero duration away from the division in UpdateMove.
    if (duration <= 0.0f || kind == kInstant)
        Land();
}

void _QNBoardChip::Unplace()
{
    _moveKind = kNone;
    _moveDelay = 0.0f;
    _moveDuration = _moveRemaining = 0.0f;
    _point = kBoardUnplaced;
}

void _QNBoardChip::SetMoveDelay(float seconds)
{
    _moveDelay = ScaleAnimationTime(seconds);
}

void _QNBoardChip::UpdateMove(float seconds)
{
    if (_moveKind == kNone)
        return;
    // The move starts on the frame after the delay runs out; the time left over from that frame is
    // dropped.
    if (_moveDelay > 0.0f) {
        _moveDelay -= seconds;
        return;
    }
    // A checker from the tray stays edge-on through its delay and turns to its face as it sets
    // off.
    if (_edgeMode && _moveMarker == kMarkerMoved)
        SetEdgeMode(false);
    _moveRemaining -= seconds;
    if (_moveRemaining <= 0.0f) {
        Land();
        return;
    }
    // w is the weight of the start and falls from 1 to 0. Halfway through the time, 0.5^2.5 is
    // about 0.18, so 18 percent of the way is covered and the checker speeds up towards its
    // target.
    const float elapsed = 1.0f - _moveRemaining / _moveDuration;
    const float w = 1.0f - std::pow(elapsed, 2.5f);
    _QNPoint position;
    if (_moveKind == kArc) {
        const float half = ScreenHeight() / 2.0f;
        // The arc bulges towards the middle of the screen by 1.2 times the horizontal distance:
        // 100 across lifts the control point 120, capped at half the screen height.
        const float lift = std::min(half, 1.2f * std::fabs(_moveStart.x - _moveTarget.x));
        const _QNPoint control{(_moveStart.x + _moveTarget.x) / 2.0f,
                               _moveTarget.y < half ? _moveTarget.y + lift : _moveTarget.y - lift};
        position = QuadraticBezier(_moveTarget, control, _moveStart, w);
    } else {
        position = {_moveTarget.x + (_moveStart.x - _moveTarget.x) * w,
                    _moveTarget.y + (_moveStart.y - _moveTarget.y) * w};
    }
    SetPosition(position.x, position.y);
}

void _QNBoardChip::Land()
{
    // The sound comes first, since it depends on the move kind that FinishMove resets.
    PlayLandingSound();
    SetPosition(_moveTarget.x, _moveTarget.y);
    FinishMove();
}

void _QNBoardChip::FinishMove()
{
    _moveDuration = _moveRemaining = 0.0f;
    _moveKind = kNone;
    _moveMarker = kMarkerNone;
    if (_point == kBoardTray || _edgeMode)
        SetEdgeMode(_point == kBoardTray);
}

void _QNBoardChip::PlayLandingSound()
{
    if (g_QNGameTime == nullptr || IsFastForwarding() || _point == kBoardBar || _moveKind == kInstant ||
        _moveKind == kRestack)
        return;
    char name[32];
    std::snprintf(name, sizeof name, "checker_move_%u", RandomUInt() % 3 + 1);
    _QNBoardSound::Play(name, _QNBoardSound::GameSpeedRate(), _moveKind == kFromTray ? 0.5f : 1.0f);
}

void _QNBoardChip::Flash()
{
    ScaleTo(new _QNDefaultCallback<_QNBoardChip>(this, &_QNBoardChip::OnFlashPeak), 1.3f, 0.15f);
}

void _QNBoardChip::OnFlashPeak(void* /*animation*/)
{
    _QNGUIScaleAnimation* back = ScaleTo(nullptr, 1.0f, 0.7f);
    back->_easing = kEasingSpring;
    back->_p1 = 0.3f;
    back->_p2 = 30.0f;
}
