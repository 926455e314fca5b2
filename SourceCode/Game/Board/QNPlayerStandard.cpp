/*
 * Shows a player's full plate: photo under a banner, name, score, speech bubble and the winner's
 * award. SetPlayer fills the plate and sets the bubble's arrow, so it belongs before the first
 * phrase or emote. The bubble hangs in the GUI's dialog layer, not under the plate. The plate
 * therefore subscribes to its photo to keep the bubble pointing at it, and deletes the bubble
 * itself. ShowWinner builds its pieces on the spot and hands the award on to OnAwardRaised when
 * its rise ends.
 */
#include "QNPlayerStandard.h"

#include "QNBasePlayer.h"
#include "QNCallback.h"
#include "QNCloud.h"
#include "QNDevicePair.h"
#include "QNGUI.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIImage.h"
#include "QNGUIMoveAnimation.h"
#include "QNGUIPulseAnimation.h"
#include "QNGUIRotateAnimation.h"
#include "QNGUIScaleAnimation.h"
#include "QNGUITextBox.h"
#include "QNFormat.h"
#include "QNOnlinePlayer.h"
#include "QNPhoto.h"
#include "QNPlanetaryCallback.h"
#include "QNPlayerLook.h"
#include "QNSelectPhoto.h"

#include <cmath>
#include <array>
#include <cstring>
#include <string>

namespace {

const char* Text(const char* key)
{
    return LookupText(key);
}

}  // namespace

_QNPlayerStandard::_QNPlayerStandard()
{
    SetSize(TabletOrPhone(336.0f, 173.0f), TabletOrPhone(430.0f, 222.0f));
    _enabled = true;
    _touchable = true;
    _swallowTouches = false;

    _photo = new _QNSelectPhoto;
    _photo->_enabled = false;
    const float side = TabletOrPhone(162.0f, 83.0f);
    _photo->SetSize(side, side);
    _photo->SetPosition(TabletOrPhone(87.0f, 45.0f), TabletOrPhone(95.0f, 49.0f));
    AddSubview(_photo);

    // Added after the photo, so that the banner's frame lies over the photo's edges.
    _banner = new _QNGUIImage;
    _banner->FillParent();
    AddSubview(_banner);

    _nameText = new _QNGUITextBox;
    const int nameSize = TabletOrPhone(34, 23);
    _nameText->SetFont("2", nameSize);
    _nameText->_minFontSize = 11;
    _nameText->_autoShrink = true;
    _nameText->SetHorizontalAlignment(1);
    _nameText->SetVerticalAlignment(1);
    const float margin = TabletOrPhone(45.0f, 25.0f);
    // The name sits just below the photo. On a phone that is y 49 + 83 + 5 = 137, with a width of
    // 173 - 50 = 123 and a height of 23 * 1.25, rounded up to 29.
    _nameText->SetLayout(kLayoutLeft | kLayoutTop | kLayoutRight, margin,
                         _photo->GetY() + side + TabletOrPhone(10.0f, 5.0f), margin, 0.0f);
    _nameText->SetSize(GetWidth() - 2 * margin, std::ceil(nameSize * 1.25f));
    _nameText->SetOutline(true);
    _nameText->SetOutlineColor(0, 0, 0, 100);
    AddSubview(_nameText);

    _counterText = new _QNGUITextBox;
    _counterText->SetFont("4", TabletOrPhone(55, 30));
    _counterText->SetLayout(kLayoutBottom | kLayoutCenterX, 0.0f, 0.0f, 0.0f, TabletOrPhone(55.0f, 28.0f));
    _counterText->_visible = false;
    AddSubview(_counterText);
}

_QNPlayerStandard::~_QNPlayerStandard()
{
    if (_bubble)
    {
        // Ends the subscription first, so the photo cannot call OnPhotoMoved on a plate that is
        // being destroyed.
        _photo->Unsubscribe(this, 0);
        // A layer that is emptying itself has taken the bubble off its list and deletes it itself.
        _QNGUIComponent* layer = _bubble->GetParent();
        bool listed = false;
        for (int i = 0; layer && i < layer->GetSubviewCount(); ++i)
            listed = listed || layer->GetSubview(i) == _bubble;
        // A bubble without a parent was made while there was no GUI to hang it in; nobody else
        // would delete it.
        if (listed || !layer)
        {
            _bubble->RemoveFromParent();
            delete _bubble;
        }
    }
    // Leaves no entry for the dead plate in the photo's list of satellites.
    if (GetPlanet() == _photo)
        _photo->RemoveSatellite(this);
}

void _QNPlayerStandard::SetPlayer(int side, const _QNBasePlayer* player, int mode, bool ownPhoto)
{
    _player = player;
    _side = side;
    _banner->SetImage(side != 0 ? "frame_game_banner_red.png" : "frame_game_banner_blue.png");
    // Read only when the bubble is made. A bubble that already exists keeps its arrow, even if the
    // side changes.
    _bubbleAlignment = side == 1 ? (kArrowRight | kArrowBottom) : (kArrowLeft | kArrowBottom);

    if (IsOnlinePlayer(player, mode))
    {
        // Null for a player of another class in an online match. The name then takes colour 0, and
        // the photo gets a null name.
        const auto* online = dynamic_cast<const _QNOnlinePlayer*>(player);
        const std::array<float, 4> colour = _QNOnlinePlayer::GetColorRGBA(online ? online->GetColor() : 0);
        _nameText->SetColor(colour[0], colour[1], colour[2], colour[3]);
        // Red, blue, purple and dark green read under 4.5:1 on the brown plate: a darker outline
        // stands behind the identity colours.
        _nameText->SetOutlineColor(0, 0, 0, 230);
        const std::string fileName = online ? online->GetPhotoFileName(false, true) : std::string();
        const char* base = online ? online->GetPhoto() : nullptr;
        bool stock = false;
        // The own photo is enabled itself, while for other players the separate touch area below
        // asks for the profile.
        _photo->_enabled = ownPhoto;
        if (ownPhoto)
        {
            // Moderated photos show their stock picture and load nothing.
            for (const char* mark : {"blocked", "censored"})
                if (base && std::strcmp(base, mark) == 0)
                {
                    // The first letter is enough to tell the two marks apart, since strcmp has
                    // already matched the whole word.
                    _photo->SetPhoto(mark[0] == 'b' ? "art_avatar_blocked.jpg" : "art_avatar_censored.jpg", 0);
                    stock = true;
                }
        }
        else
        {
            // Made once and kept; later calls only change the id in its tag. On a phone its x is
            // (173 - 100) / 2 = 36.5, cut to 36.
            if (!_touchArea)
            {
                _touchArea = new _QNGUIComponent;
                const float area = TabletOrPhone(200.0f, 100.0f);
                _touchArea->SetSize(area, area);
                _touchArea->SetPosition(std::trunc((GetWidth() - area) * 0.5f), TabletOrPhone(80.0f, 40.0f));
                _touchArea->_enabled = true;
                _touchArea->_touchable = true;
                _touchArea->SetTouchUpInsideCallback(
                    new _QNDefaultTouchCallback<_QNPlayerStandard>(this, &_QNPlayerStandard::OnPhotoTapped));
                AddSubview(_touchArea);
            }
            // OnPhotoTapped gets only the sender, so the player's id travels in the tag, with 0
            // for a missing player.
            _touchArea->_tag = static_cast<int>(player ? player->GetId() : 0);
        }
        // Skipped for a moderated photo, as it would replace the stock picture just set.
        if (!stock)
            _photo->SetPhoto(fileName.empty() ? nullptr : fileName.c_str(), _QNPhoto::kServerPhoto);
    }
    else
    {
        _photo->_enabled = false;
        _photo->SetPhoto(StockAvatar(player, mode), 0);
    }
    _nameText->SetText(player ? player->GetName() : nullptr);
}

bool _QNPlayerStandard::OnPhotoTapped(_QNGUIComponent* sender)
{
    RequestProfile(sender ? sender->_tag : 0);
    return true;
}

void _QNPlayerStandard::SetCounter(int value, bool pulse)
{
    if (value == -1)
    {
        // Here -1 takes the score off the plate at once, unlike on the badge, where a shown score
        // stays until its timer ends.
        _counterText->_visible = false;
        return;
    }
    _counterText->_visible = true;
    _counterText->SetText(std::to_string(value).c_str());
    // The limits are far larger than a score needs, so the box shrinks to the text and the layout
    // can centre it. It has to follow SetText.
    _counterText->FitToBox(9999, 9999);
    if (pulse && g_QNGUIAnimationManager)
    {
        _QNGUIPulseAnimation* pop = _counterText->Pulse();
        pop->_period = 0.5f;
        // The duration equals one period, so the score pops once.
        pop->SetDuration(0.5f);
        pop->_pulseScale = true;
        pop->_scaleAmplitude[0] = pop->_scaleAmplitude[1] = 3.0f;
    }
}

void _QNPlayerStandard::ShowInBubble(_QNGUIComponent* component)
{
    if (!_bubble)
    {
        _bubble = MakeBubble(_bubbleAlignment);
        // As the bubble is no child of the plate, it does not move along with it; the subscription
        // below makes up for that.
        if (g_QNGUI)
            g_QNGUI->Append(_bubble, kLayerDialog);
        _photo->Subscribe(this, new _QNDefaultPlanetaryCallback<_QNPlayerStandard>(this, &_QNPlayerStandard::OnPhotoMoved),
                          0, false);
    }
    _bubble->SetContent(component);
    PopBubble(_bubble);
    // Runs OnPhotoMoved right away. Otherwise a new bubble would have no place until the photo
    // moves.
    _photo->Notify(0, nullptr);
}

void _QNPlayerStandard::OnPhotoMoved(_QNBaseEntity* planet, _QNBaseEntity* satellite, int eventId, void* argument)
{
    (void)planet;
    (void)satellite;
    (void)eventId;
    (void)argument;
    if (!_bubble)
        return;
    // The arrow points 20 % inside the photo's edge that faces the middle of the screen.
    const float* bounds = _photo->GetBounds();
    // Bounds hold the low x and y, then the high x and y, so axis and axis + 2 are the two ends
    // along one axis.
    const float centre[2] = {std::trunc(ScreenWidth() * 0.5f), std::trunc(ScreenHeight() * 0.5f)};
    float target[2];
    for (int axis = 0; axis < 2; ++axis)
    {
        const float low = bounds[axis], high = bounds[axis + 2];
        const float d = (high - low) * 0.2f;
        // Compares the low edge, not the photo's middle. With the centre at 400, a photo from 100
        // to 200 has d 20 and gives 180, while one from 700 to 800 gives 720.
        target[axis] = centre[axis] > low ? high - d : low + d;
    }
    _bubble->PointAt(target[0], target[1]);
}

void _QNPlayerStandard::ShowPhrase(const char* text)
{
    if (text)
        ShowInBubble(MakePhrase(text));
    else
        ShrinkBubble(_bubble);
}

_QNGUIComponent* _QNPlayerStandard::ShowEmote(int contentId)
{
    return ShowEmoteIn(*this, contentId);
}

// Adds the award text and a group of shine, rainbow, beams and crown, and animates them if there
// is a manager. Nothing here removes the pieces of an earlier call, so each call adds a further
// set.
void _QNPlayerStandard::ShowWinner()
{
    auto* award = new _QNGUITextBox;
    const int fontSize = TabletOrPhone(34, 24);
    award->SetFont("4", fontSize);
    award->_autoShrink = true;
    award->SetHorizontalAlignment(1);
    award->SetVerticalAlignment(1);
    // It stands over the photo, often light: a dark outline keeps the white word readable.
    award->SetOutline(true);
    award->SetOutlineColor(0, 0, 0, 190);
    award->SetText(Text("WinnerAward"));
    // Must come before SetPosition, which centres the award by its fitted width.
    award->FitToBox(9999, 9999);
    const float photoBottom = _photo->GetY() + _photo->GetHeight();
    // The top starts one font size above the photo's lower edge: on a phone 49 + 83 - 24 = 108.
    award->SetPosition(std::trunc((GetWidth() - award->GetWidth()) * 0.5f), photoBottom - fontSize);
    AddSubview(award);
    award->SetScale(0.0f);

    const float side = TabletOrPhone(166.0f, 85.0f);
    auto* rays = new _QNGUIComponent;
    rays->SetSize(side, TabletOrPhone(158.0f, 81.0f));
    rays->SetCenter(TabletOrPhone(167.0f, 86.0f), TabletOrPhone(85.0f, 42.0f));
    AddSubview(rays);

    auto* shine = new _QNGUIImage;
    shine->SetImage("art_winner_shine.png");
    shine->SetSize(TabletOrPhone(166.0f, 83.0f), TabletOrPhone(158.0f, 79.0f));
    rays->AddSubview(shine);
    auto* rainbow = new _QNGUIImage;
    rainbow->_smooth = true;
    rainbow->SetImage("art_winner_rainbow.png");
    rainbow->SetMaskImage("mask_winner.png");
    rainbow->SetSize(shine->GetWidth(), shine->GetHeight());
    rays->AddSubview(rainbow);
    auto* beams = new _QNGUIImage;
    beams->_smooth = true;
    beams->SetImage("art_winner_rays.png");
    beams->SetMaskImage("mask_winner.png");
    beams->SetSize(shine->GetWidth(), shine->GetHeight());
    rays->AddSubview(beams);
    auto* crown = new _QNGUIImage;
    crown->SetImage("art_winner_crown.png");
    crown->SetSize(TabletOrPhone(136.0f, 70.0f), TabletOrPhone(66.0f, 34.0f));
    crown->SetCenter(std::trunc(rays->GetWidth() * 0.5f),
                     std::trunc(rays->GetHeight() * 0.5f) - TabletOrPhone(12.0f, 4.0f));
    // The crown comes last, so it lies over the turning pictures.
    rays->AddSubview(crown);

    // Returns before the rays are made transparent, so without animations both the award and the
    // rays are simply there.
    if (!g_QNGUIAnimationManager)
    {
        award->SetScale(1.0f);
        return;
    }
    _QNGUIScaleAnimation* grow = award->ScaleTo(nullptr, 1.0f, 0.5f);
    // Grow and rise share the delay of 1 and the duration of 0.5, so the award swells while it
    // moves up one font size, on a phone from 108 to 84.
    grow->SetDelay(1.0f);
    _QNGUIMoveAnimation* rise = award->MoveTo(
        new _QNDefaultCallback<_QNPlayerStandard>(this, &_QNPlayerStandard::OnAwardRaised), award->GetMarginX(),
        award->GetMarginY() - fontSize, 0.5f);
    rise->_easing = kEasingLinear;
    rise->SetDelay(1.0f);

    // Transparent from now on, since the fade waits a second and the rays would show until then.
    rays->SetAlpha(0.0f);
    rays->FadeIn(nullptr, true, 0.15f)->SetDelay(1.0f);

    _QNGUIPulseAnimation* glow = shine->Pulse();
    glow->_period = 2.0f;
    glow->_pulseAlpha = true;
    glow->_colorAmplitude = -0.5f;
    _QNGUIRotateAnimation* turn = rainbow->RotateTo(nullptr, -1.0f);
    turn->_speed = 15.0f;
    _QNGUIRotateAnimation* back = beams->RotateTo(nullptr, -1.0f);
    // The opposite sign turns the beams against the rainbow.
    back->_speed = -15.0f;
    _QNGUIPulseAnimation* flicker = beams->Pulse();
    flicker->_period = 2.0f;
    flicker->_pulseAlpha = true;
    flicker->_colorAmplitude = -1.0f;
    _QNGUIPulseAnimation* gleam = crown->Pulse();
    gleam->_period = 3.0f;
    gleam->_pulseBrightness = true;
    gleam->_brightnessAmplitude = 0.3f;
}

void _QNPlayerStandard::OnAwardRaised(void* animation)
{
    auto* rise = static_cast<_QNGUIBaseAnimation*>(animation);
    // The award is kept in no field, so the finished animation is the way back to it.
    _QNGUIComponent* award = rise ? rise->GetTarget() : nullptr;
    if (!award)
        return;
    // Must match the font size in ShowWinner. The award drops by what it rose, on a phone from 84
    // back to 108, and a different value would leave it off its first place.
    const float fontSize = TabletOrPhone(34.0f, 24.0f);
    _QNGUIMoveAnimation* settle =
        award->MoveTo(nullptr, award->GetMarginX(), award->GetMarginY() + fontSize, 0.75f);
    settle->_easing = kEasingSpring;
    settle->_p1 = 0.2f;
    settle->_p2 = 25.0f;
}
