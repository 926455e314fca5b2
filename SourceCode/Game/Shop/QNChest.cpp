/*
 * Runs a chest alert as a show driven by taps: the chest drops, opens, gives up its cards one by
 * one, closes, and the cards are laid out and reported to the server. _state says which step is
 * on, and OnTap chooses the next one from it. A step that plays an animation stores its successor
 * in _afterAnimation; a short timer then leads through OnStep to the matching Enter method. Cards
 * move from _cards to _currentCard and on to _shownCards, while their ids collect in _revealed.
 * After the report, the cards fly to a point given through CollectCards, or a timer closes the
 * alert.
 */
#include "QNChest.h"

#include "DeviceClass.h"
#include "QNCallback.h"
#include "QNChestCard.h"
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFormat.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIButton.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIDynamicImage.h"
#include "QNGUIDynamicObject.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUIPulseAnimation.h"
#include "QNGUIRotateAnimation.h"
#include "QNGUIScaleAnimation.h"
#include "QNGUITextBox.h"
#include "QNBlinkEffect.h"
#include "QNKeyCode.h"
#include "QNLog.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNSoundManager.h"
#include "QNTextureManager.h"
#include "QNTimerManager.h"
#include "QNTouchCallback.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Animations of the model "chest_anim".
enum ChestAnimation : int
{
    kAnimationDrop = 0,
    kAnimationIdle = 1,
    kAnimationOpen = 2,
    kAnimationOpenIdle = 3,
    kAnimationReveal = 4,
    kAnimationClose = 5,
};

constexpr const char* kModel = "chest_anim";
constexpr const char* kGlowAnchor = "chest_anim_4.png";
// Parts of the model that stand for what is inside; they are hidden once _cards is empty.
constexpr const char* kContents[] = {"chest_anim_9.png", "chest_anim_18.png"};
constexpr int kEventRewardCollected = kEventPlayerDataChanged;  // 65
constexpr float kFade = 0.15f;
constexpr float kGlowScale = 1.7f;
constexpr float kGlowAlpha = 230.0f;
constexpr float kLayoutGap = 30.0f;
constexpr float kYouGotGap = 50.0f;

bool Tablet()
{
    return (DeviceClassFlags & kDeviceClassTablet) != 0;
}

float ByDevice(float tablet, float phone)
{
    return Tablet() ? tablet : phone;
}

void Play(const char* name, float rate = 1.0f)
{
    if (g_QNSoundManager != nullptr)
        g_QNSoundManager->PlaySound(name, rate, 1.0f);
}

// Starts a one-shot timer on a chest method. The callback holds a plain pointer to the chest, so
// the handle must be kept and cancelled before the chest dies. Without a timer manager the handle
// is empty.
_QNTimer Schedule(_QNChest* chest, void (_QNChest::*method)(void*), float seconds)
{
    if (g_QNTimerManager == nullptr)
        return {};
    return g_QNTimerManager->Schedule(new _QNDefaultCallback<_QNChest>(chest, method), nullptr, false, seconds);
}

// Adds one picture layer that fills the glow. The glow needs its size before this is called,
// because the layer copies it here.
_QNGUIImage* GlowPart(_QNGUIComponent* glow, const char* picture, bool masked)
{
    auto* part = new _QNGUIImage();
    part->_smooth = true;
    part->SetImage(picture);
    if (masked)
        part->SetMaskImage("mask_winner.png");
    part->SetSize(glow->GetWidth(), glow->GetHeight());
    glow->AddSubview(part);
    return part;
}

// Starts an endless turn; the sign of the rate gives the direction, which lets the rainbow and the
// rays turn against each other.
void Spin(_QNGUIComponent* component, float rate)
{
    if (g_QNGUIAnimationManager == nullptr)
        return;
    _QNGUIRotateAnimation* turn = component->RotateTo(nullptr, -1.0f);
    turn->_speed = rate;
}

void Breathe(_QNGUIComponent* component, float period)
{
    if (g_QNGUIAnimationManager == nullptr)
        return;
    _QNGUIPulseAnimation* pulse = component->Pulse();
    pulse->_period = period;
    pulse->_pulseScale = true;
    pulse->_scaleAmplitude[0] = pulse->_scaleAmplitude[1] = 0.05f;
}

}  // namespace

// ---- the model ----

_QNChestAlertObject::_QNChestAlertObject(_QNNetworkPacket* record)
{
    AddFlags(kAlertChest);
    SetUserData(record);
}

// Frees the record if no view has taken it, for example when the alert is dropped before it was
// built. After TakeRecord the pointer is null and nothing is deleted.
_QNChestAlertObject::~_QNChestAlertObject()
{
    delete TakeRecord();
}

// Hands the record over to the caller, who must delete it. Clearing the user data makes a second
// call return null, so the record has one owner at a time.
_QNNetworkPacket* _QNChestAlertObject::TakeRecord()
{
    auto* record = static_cast<_QNNetworkPacket*>(GetUserData());
    SetUserData(nullptr);
    return record;
}

// ---- the view ----

_QNChest::_QNChest(_QNBaseAlertObject* model) : _QNBaseAlert(model)
{
    _style = kAlertFrameless;
}

// The timers' callbacks point to this object, so all four are cancelled before it goes. The
// ambience is stopped here as well because the alert may go while cards are still in the chest.
_QNChest::~_QNChest()
{
    _closeTimer.Cancel();
    _finishTimer.Cancel();
    _soundTimer.Cancel();
    _stepTimer.Cancel();
    if (g_QNSoundManager != nullptr)
        g_QNSoundManager->StopSound("chest_ambience");
}

_QNBaseAlert* _QNChest::Make(_QNBaseAlertObject* model)
{
    return new _QNChest(model);
}

// Has to run before a chest alert is shown, since this is how the GUI manager learns which view
// belongs to kAlertChest.
void _QNChest::Register()
{
    _QNGUIManager::SetAlertViewFactory(kAlertChest, &_QNChest::Make);
}

// Takes ownership of the record on both paths: it is deleted at once when there is no GUI manager,
// and otherwise belongs to the model. Returns 0 when nothing was queued.
int _QNChest::Enqueue(_QNNetworkPacket* record, int screenKind)
{
    if (g_QNGUIManager == nullptr)
    {
        delete record;
        return 0;
    }
    auto* model = new _QNChestAlertObject(record);
    model->SetScreenKind(screenKind);
    return g_QNGUIManager->EnqueueAlert(model);
}

void _QNChest::ReadCards(_QNNetworkPacket& record)
{
    const std::int32_t count = record.ReadInt();
    // Each card takes 5 bytes: a count beyond what the record holds, or beyond what a chest can
    // show, is cut (and said so).
    const std::int64_t held = static_cast<std::int64_t>(record.GetRemaining()) / 5;
    // A negative count becomes 0 and gives an empty chest without a warning. With a count of 10
    // and 23 bytes left, 23 / 5 lets 4 whole cards through, provided kMaxCards is no smaller.
    const std::int64_t wanted = std::max<std::int32_t>(count, 0);
    const std::int64_t taken = std::min<std::int64_t>({wanted, held, kMaxCards});
    if (taken < wanted)
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "Chest of %d cards: %lld shown, the rest dropped", count,
                                       static_cast<long long>(taken));
    _cards.reserve(static_cast<std::size_t>(taken));
    for (std::int64_t i = 0; i < taken; ++i)
    {
        const std::int32_t id = record.ReadInt();
        const std::int32_t kind = record.ReadByte();
        _cards.push_back({id, kind});
    }
}

// Takes the record out of the model, reads the cards and builds the chest and its glow without
// starting the show. OnShown starts it, and does so only if this method got as far as kDropping.
void _QNChest::BuildUI()
{
    _QNBaseAlert::BuildUI();
    auto* chestModel = dynamic_cast<_QNChestAlertObject*>(_model);
    std::unique_ptr<_QNNetworkPacket> record(
        chestModel != nullptr ? chestModel->TakeRecord()
                              : static_cast<_QNNetworkPacket*>(_model != nullptr ? _model->GetUserData() : nullptr));
    // The record is deleted in this method, so a model of another type must not keep pointing to
    // it. TakeRecord has already cleared a chest model's pointer.
    if (_model != nullptr && chestModel == nullptr)
        _model->SetUserData(nullptr);
    // Without a record the state is left alone and the show is not built; OnShown then returns
    // early.
    if (!record)
        return;
    // Corners: top-left, bottom-left, top-right, bottom-right.
    const float gradient[16] = {255, 243, 174, 170, 70, 106, 148, 220, 254, 255, 226, 210, 38, 88, 146, 205};
    _closeButton->SetCornerColors(gradient);
    _frame->_touchable = false;
    _background->_touchable = false;
    _content->_touchable = false;
    ReadCards(*record);
    record.reset();
    _state = kDropping;

    // The chest's pictures are loaded by whoever shows it, once.
    if (g_QNTextureManager != nullptr && g_QNTextureManager->FindAtlasContaining("atlas_chest") == nullptr)
        g_QNTextureManager->LoadAtlas(("atlas_chest~" + GetScaleSuffix() + "~" + GetDeviceSuffix() + ".xml").c_str(), 1);
    _chestImage = new _QNGUIDynamicImage();
    _chestImage->SetSize(100, 100);
    // The model is drawn round the image's origin: the chest's middle sits on the point.
    _chestImage->SetAnchor(0, 0);
    _chestImage->_touchable = false;
    _chestImage->SetModel(kModel, false);
    // The drop is set up here so that the image has its objects when it joins the frame; OnShown
    // sets it again through PlayChest and plays it.
    _chestImage->SetAnimation(0, kAnimationDrop);
    _chestImage->_speed = 0.5f;
    _chestImage->_loopCount = 1;
    _chestImage->BuildObjects();
    _frame->AddSubview(_chestImage);
    _chestImage->SetPosition(std::trunc(_frame->GetWidth() / 2), std::trunc(_frame->GetHeight() * 0.75f));

    _glow = new _QNGUIComponent();
    _glow->SetSize(ByDevice(166, 83), ByDevice(158, 79));
    _glow->_touchable = false;
    _chestImage->AddSubview(_glow);
    _glow->SetCenter(0, 0);
    _QNGUIImage* rainbow = GlowPart(_glow, "art_winner_rainbow.png", true);
    rainbow->SetAlpha(100);
    Spin(rainbow, 10.0f);
    _QNGUIImage* rays = GlowPart(_glow, "art_winner_rays.png", true);
    rays->SetAlpha(100);
    Spin(rays, -10.0f);
    Breathe(rays, 2.0f);
    _QNGUIImage* shine = GlowPart(_glow, "art_winner_shine.png", false);
    shine->SetScale(1.3f);
    Breathe(shine, 1.5f);
    _glow->SetScale(kGlowScale);
    _glow->SetAlpha(0);
    // Stays hidden through the drop and the wait; GrowGlow makes it visible near the end of the
    // opening.
    _glow->_visible = false;
}

void _QNChest::OnShown()
{
    _QNBaseAlert::OnShown();
    // Every tap is a step of the show (one during an animation waits for its end): none is thrown away.
    _closeButton->SetTapThrottle(false);
    _closeButton->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNChest>(this, &_QNChest::OnBackgroundTapped));
    if (_state != kDropping)
        return;
    // Names the step that OnStep enters once the drop has ended. Each animation played with an end
    // notice needs this set for it.
    _afterAnimation = kReady;
    PlayChest(kAnimationDrop, 0.5f, false, true);
    _soundTimer = Schedule(this, &_QNChest::OnDroppedSound, 1.0f);
}

bool _QNChest::OnBackgroundTapped(_QNGUIComponent*)
{
    return OnTap(true);
}

// Returns true for every key, including those it ignores, so the close key has no effect while a
// show is running.
bool _QNChest::OnKeyPress(int keyCode)
{
    // A shake is a tap; the close key takes away only an alert that has no show.
    if (keyCode == kKeyShake || (keyCode == kKeyClose && _state == kNoShow))
        OnTap(true);
    return true;
}

// Does the step that the state allows, or remembers one tap for later. A tap during a reveal sets
// _tapPending; when EnterOpen follows, ContinuePendingTap calls back here with fromUser false and
// the next card comes out. Several taps during one animation count as one.
bool _QNChest::OnTap(bool fromUser)
{
    // Cleared first, so a remembered tap is used up by this call and cannot run twice.
    _tapPending = false;
    if (_closing)
        return true;
    switch (_state)
    {
    case kNoShow:
        // Nothing to show: a tap only takes the alert away.
        Close();
        break;
    case kLaidOut:
        Report();
        break;
    case kOpen:
        if (!_cards.empty())
            Reveal();
        else if (!_chestClosed)
            CloseChest();
        else if (fromUser)
            _tapPending = true;
        break;
    case kReady:
        Open();
        break;
    default:
        if (fromUser)
            _tapPending = true;
        break;
    }
    return true;
}

void _QNChest::ContinuePendingTap()
{
    if (_tapPending)
        OnTap(false);
}

// Restarts the chest model with one animation. A loop count of 0 repeats it and 1 plays it once.
// With notifyEnd, its end leads through OnChestAnimationEnded to OnStep, so _afterAnimation must
// name the next step.
void _QNChest::PlayChest(int animation, float speed, bool repeat, bool notifyEnd)
{
    if (_chestImage == nullptr)
        return;
    _chestImage->SetAnimation(0, animation);
    _chestImage->_speed = speed;
    _chestImage->_loopCount = repeat ? 0 : 1;
    _chestImage->BuildObjects();
    // Keeps an emptied chest empty in the animations that follow, such as the closing one. Callers
    // set _state before calling, because this test reads it.
    if (_cards.empty() && _state >= kOpen)
        for (const char* contents : kContents)
            _chestImage->SetObjectsVisible(contents, false);
    _chestImage->Play(notifyEnd ? new _QNDefaultCallback<_QNChest>(this, &_QNChest::OnChestAnimationEnded) : nullptr);
}

void _QNChest::OnChestAnimationEnded(void*)
{
    // Leaves at most one step waiting, so that a step is not entered twice.
    _stepTimer.Cancel();
    _stepTimer = Schedule(this, &_QNChest::OnStep, kStepDelay);
}

void _QNChest::OnStep(void*)
{
    // The fired handle is dropped before the next step begins, because that step may schedule a
    // new one: EnterOpen with a remembered tap and no cards left runs CloseChest, which sets
    // _stepTimer. Resetting afterwards would lose it.
    _stepTimer.Reset();
    // Copied and cleared before the Enter call for the same reason: a remembered tap can run
    // Reveal inside EnterOpen, which stores a new successor.
    const int next = _afterAnimation;
    _afterAnimation = kNoShow;
    if (next == kReady)
        EnterReady();
    else if (next == kOpen)
        EnterOpen();
    else if (next == kLaidOut)
        EnterLaidOut();
}

void _QNChest::OnDroppedSound(void*)
{
    _soundTimer.Reset();
    Play("chest_dropped");
}

void _QNChest::OnOpenSound(void*)
{
    _soundTimer.Reset();
    Play("chest_open");
}

// The chest waits here for a tap, idling with sparkles over it until Open removes them. A tap made
// during the drop opens it straight away.
void _QNChest::EnterReady()
{
    _state = kReady;
    PlayChest(kAnimationIdle, 0.8f, true, false);
    const float rect[4] = {ByDevice(-100, -50), ByDevice(-80, -40), ByDevice(200, 100), ByDevice(180, 90)};
    _QNBlinkEffect::AttachTo(_chestImage, 1, rect[0], rect[1], rect[2], rect[3]);
    if (auto* sparkles = dynamic_cast<_QNBlinkEffect*>(_chestImage->FindSubviewByTag(_QNBlinkEffect::kTag)))
        sparkles->SetMaxParticles(2);
    ContinuePendingTap();
}

void _QNChest::Open()
{
    _state = kOpening;
    Play("tab_sound", 2.0f);
    _chestImage->Stop();
    _QNBlinkEffect::DetachFrom(_chestImage);
    Breathe(_chestImage, 1.2f);
    _afterAnimation = kOpen;
    PlayChest(kAnimationOpen, 1.0f, false, true);
    _glowFollows = true;
    // Read after PlayChest has selected the opening animation, so the sound and the glow are timed
    // to its end. A length of 2 seconds puts them at 1.7 and 1.9; one of 0.2 would make the
    // sound's delay negative, hence the floor of 0.
    const float length = _chestImage->GetLength();
    _soundTimer.Cancel();
    _soundTimer = Schedule(this, &_QNChest::OnOpenSound, std::max(length - 0.3f, 0.0f));
    _finishTimer.Cancel();
    _finishTimer = Schedule(this, &_QNChest::OnGlowRise, std::max(length - 0.1f, 0.0f));
}

void _QNChest::OnGlowRise(void*)
{
    _finishTimer.Reset();
    GrowGlow(2.3f, 0.3f);
}

// Swells the glow to the given scale and full alpha, then lets SettleGlow bring it back. The end
// of the fade triggers the settling, so fadeSeconds also sets how long the swelling lasts. Without
// an animation manager both stages are applied at once.
void _QNChest::GrowGlow(float scale, float fadeSeconds)
{
    if (_glow == nullptr)
        return;
    _glow->_visible = true;
    if (g_QNGUIAnimationManager == nullptr)
    {
        _glow->SetScale(scale);
        _glow->SetAlpha(255);
        SettleGlow(nullptr);
        return;
    }
    _glow->ScaleTo(nullptr, scale, 0.3f);
    _QNGUIColorAnimation* fade = _glow->ColorTo();
    fade->_animateAlpha = true;
    fade->_endAlpha = 255;
    fade->SetDuration(fadeSeconds);
    fade->SetCompletion(new _QNDefaultCallback<_QNChest>(this, &_QNChest::SettleGlow));
}

void _QNChest::SettleGlow(void*)
{
    if (_glow == nullptr)
        return;
    // Looked up when the swelling ends, after Reveal has removed its card: the glow of the last
    // card therefore shrinks to nothing, while earlier ones return to their resting size.
    const bool empty = _cards.empty();
    const float scale = empty ? 0.0f : kGlowScale;
    const float alpha = empty ? 0.0f : kGlowAlpha;
    const float seconds = empty ? kFade : 0.8f;
    if (g_QNGUIAnimationManager == nullptr)
    {
        _glow->SetScale(scale);
        _glow->SetAlpha(alpha);
        return;
    }
    _glow->ScaleTo(nullptr, scale, seconds);
    _QNGUIColorAnimation* fade = _glow->ColorTo();
    fade->_animateAlpha = true;
    fade->_endAlpha = alpha;
    fade->SetDuration(seconds);
}

// Entered after the opening and again after each reveal. The badge is built, and the ambience
// started, on the first entry alone.
void _QNChest::EnterOpen()
{
    _state = kOpen;
    PlayChest(kAnimationOpenIdle, 0.1f, true, false);
    if (_badge == nullptr)
    {
        _badge = new _QNGUIImage();
        _badge->SetImage("chest_badge.png");
        _badge->SetSize(ByDevice(68, 35), ByDevice(66, 34));
        _badge->SetScale(ByDevice(1.5f, 2.0f));
        _badge->_touchable = false;
        _badgeText = new _QNGUITextBox();
        _badgeText->SetFont("2", static_cast<int>(ByDevice(28, 16)));
        _badgeText->SetColor(255, 255, 255, 255);
        _badgeText->SetHorizontalAlignment(1);
        _badgeText->SetVerticalAlignment(1);
        _badgeText->SetSize(_badge->GetWidth(), _badge->GetHeight());
        _badgeText->SetRotation(-6);
        _badge->AddSubview(_badgeText);
        _frame->AddSubview(_badge);
        // At the chest's upper right.
        _badge->SetCenter(_chestImage->GetX() + ByDevice(80, 40), _chestImage->GetY() - ByDevice(60, 30));
        Play("chest_ambience");
        Breathe(_badge, 1.0f);
    }
    UpdateBadge();
    // Covers a chest that came without cards as well as one whose last card has just been taken
    // out.
    if (_cards.empty())
    {
        for (const char* contents : kContents)
            _chestImage->SetObjectsVisible(contents, false);
        if (g_QNSoundManager != nullptr)
            g_QNSoundManager->StopSound("chest_ambience");
    }
    ContinuePendingTap();
}

void _QNChest::UpdateBadge()
{
    if (_badgeText != nullptr)
        _badgeText->SetText(std::to_string(_cards.size()).c_str());
}

// Brings out one card. The animation starts before the card leaves _cards, so the contents stay
// visible while the last card rises. The badge is updated after that, so a chest of 5 shows 4 as
// soon as the first card flies.
void _QNChest::Reveal()
{
    _state = kRevealing;
    Play("card_open");
    _afterAnimation = kOpen;
    PlayChest(kAnimationReveal, 1.0f, false, true);
    TakeCardOut();
    GrowGlow(2.1f, 0.6f);
    UpdateBadge();
}

// Moves the card on show to _shownCards, the list that the layout and the final flight work from.
// Does nothing before the first card.
void _QNChest::PutCurrentAside()
{
    if (_currentCard == nullptr)
        return;
    _currentCard->PutAside();
    _shownCards.push_back(_currentCard);
    _currentCard = nullptr;
}

void _QNChest::TakeCardOut()
{
    PutCurrentAside();
    if (_cards.empty())
        return;
    const Card card = _cards.front();
    _cards.erase(_cards.begin());
    // Recorded as the card comes out, in the record's order; Report sends this list.
    _revealed.push_back(card.id);
    _currentCard = new _QNChestCard(card.id, card.kind);
    _frame->AddSubview(_currentCard);
    const float quarter = std::trunc(_frame->GetHeight() / 4);
    const float start[2] = {_chestImage->GetX(), _chestImage->GetY()};
    // The card flies from the chest to the middle of the frame, a quarter of the way down: at y
    // 200 in a frame 800 high. The control point lies to the right, which bends the path.
    const float end[2] = {std::trunc(_frame->GetWidth() / 2), quarter};
    const float control[2] = {end[0] + ByDevice(200, 80), std::trunc((start[1] - quarter) / 2)};
    _currentCard->Fly(start, control, end, kFlightSeconds, 0.0f, -1);
}

// Ends the dealing once _cards is empty. The next step comes from a timer of fixed length and not
// from the animation's end, so PlayChest is called without a notice.
void _QNChest::CloseChest()
{
    _chestClosed = true;
    // The last card is still the current one here; without this it would be missing from the
    // layout.
    PutCurrentAside();
    _glowFollows = false;
    _chestImage->StopPulse();
    PlayChest(kAnimationClose, 0.8f, false, false);
    if (_badge != nullptr)
        _badge->FadeOut(nullptr, false, kFade);
    Play("chest_closed", 1.5f);
    _stepTimer.Cancel();
    _afterAnimation = kLaidOut;
    _stepTimer = Schedule(this, &_QNChest::OnStep, kCloseDelay);
}

void _QNChest::EnterLaidOut()
{
    _state = kLaidOut;
    _chestImage->_visible = false;
    Play("magic_wind");
    const std::size_t n = _shownCards.size();
    if (n > 0)
    {
        // Makes the grid as square as it can: 7 cards give 3 columns, the root 2.65 rounded up,
        // and (7 + 2) / 3 = 3 rows.
        const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
        const int rows = static_cast<int>((n + columns - 1) / columns);
        _layoutColumns = columns;
        // Full size up to 15 cards, then smaller in proportion: 30 cards are drawn at half size.
        _layoutScale = 1.0f / std::max(static_cast<float>(n) / 15.0f, 1.0f);
        const float cardW = _shownCards[0]->GetWidth() * _layoutScale;
        const float cardH = _shownCards[0]->GetHeight() * _layoutScale;
        _youGot = new _QNGUITextBox();
        _youGot->SetFont("2", static_cast<int>(ByDevice(21, 18)));
        _youGot->SetColor(252, 230, 163, 255);
        _youGot->SetOutline(true);
        _youGot->SetOutlineColor(0, 0, 0, 200);
        _youGot->SetHorizontalAlignment(1);
        _youGot->SetText(LookupText("YouGot"));
        _youGot->FitToWidth(_frame->GetWidth());
        _youGot->_touchable = false;
        // The pitch shrinks where a screen is too short for the rows, the title and the gap.
        const float width = _frame->GetWidth(), height = _frame->GetHeight();
        const float top = _youGot->GetHeight() + kYouGotGap + 4;
        float pitchX = cardW + kLayoutGap, pitchY = cardH + kLayoutGap;
        // A single column or row has no pitch to shrink, and the test also avoids dividing by
        // zero.
        if (columns > 1)
            pitchX = std::min(pitchX, (width - 8 - cardW) / static_cast<float>(columns - 1));
        if (rows > 1)
            pitchY = std::min(pitchY, (height - top - 4 - cardH) / static_cast<float>(rows - 1));
        const float gridW = cardW + pitchX * static_cast<float>(columns - 1);
        const float gridH = cardH + pitchY * static_cast<float>(rows - 1);
        // The centre of the first column. In a frame 320 wide, 3 columns of cards 60 wide keep a
        // pitch of 90, so the grid is 240 wide and the centres fall at 70, 160 and 250.
        const float left = (width - gridW) / 2 + cardW / 2;
        // The upper edge of the first row: the grid is centred, but starts no higher than the room
        // kept for the title.
        const float firstTop = std::max(std::trunc((height - gridH) / 2), top);
        for (std::size_t i = 0; i < n; ++i)
        {
            _QNChestCard* card = _shownCards[i];
            // A card may still be moving from its flight or from being put aside; that motion has
            // to end before the grid's place and scale are set.
            card->StopAllAnimations();
            card->SetRotation(0);
            card->SetScale(_layoutScale);
            card->SetCenter(std::trunc(left + pitchX * static_cast<float>(i % columns)),
                            std::trunc(firstTop + cardH / 2 + pitchY * static_cast<float>(i / columns)));
            card->ShowLaidOut(static_cast<float>(i) * kCardStagger);
        }
        _frame->AddSubview(_youGot);
        _youGot->SetPosition(std::trunc((width - _youGot->GetWidth()) / 2),
                             firstTop - kYouGotGap - _youGot->GetHeight() / 2);
    }
    // A tap made while the chest was closing reports the cards at once.
    ContinuePendingTap();
}

// Sends the revealed ids, marks them unseen and announces the reward. The state and the timer are
// set before the event is posted, so a listener that answers with CollectCards passes the check in
// FlyCardsTo and can replace the timer. If nobody answers, the timer closes the alert.
void _QNChest::Report()
{
    _state = kReported;
    // The player is done here: the screen under the alert takes the touches again.
    _enabled = false;
    _closeTimer.Cancel();
    _closeTimer = Schedule(this, &_QNChest::OnCloseTimer, kReportedSeconds);
    if (g_QNNetworkClient != nullptr)
    {
        // The body is the number of ids followed by 4 bytes for each; the ids were read as 32-bit
        // values, so the casts lose nothing.
        auto* packet = new _QNNetworkPacket(64 + 4 * _revealed.size());
        packet->WriteInt(static_cast<std::int32_t>(_revealed.size()));
        for (std::int64_t id : _revealed)
            packet->WriteInt(static_cast<std::int32_t>(id));
        g_QNNetworkClient->Send(kPacketReport, packet);
    }
    if (g_QNConfig != nullptr)
    {
        // New again for the gallery.
        for (std::int64_t id : _revealed)
            if (id >= 0)
                g_QNConfig->_seenItems.erase(static_cast<int>(id));
        if (!g_QNConfig->Save())
            _QNLog::Instance().Write(_QNLog::Error, "The options could not be saved after a chest");
    }
    if (g_QNEventBus != nullptr)
        g_QNEventBus->Post(kEventRewardCollected, nullptr);
}

// Sends the laid-out cards to a point on the screen and closes the alert after the last one lands.
// It works once, and only after Report, because the state leaves kReported here.
void _QNChest::FlyCardsTo(float x, float y)
{
    if (_state != kReported)
        return;
    _state = kCollecting;
    _closeButton->FadeOut(nullptr, false, kFade);
    const float* origin = _frame->GetBounds();
    // The cards are children of the frame, so the screen point is converted to the frame's
    // coordinates.
    const float target[2] = {x - origin[0], y - origin[1]};
    int flying = 0;
    for (_QNChestCard* card : _shownCards)
    {
        // Gold cards fade where they lie and are not counted in flying, so they leave no gap in
        // the staggered starts.
        if (card->IsGold())
        {
            card->FadeOut(nullptr, false, kFade);
            continue;
        }
        const float start[2] = {card->GetX() + card->GetWidth() / 2, card->GetY() + card->GetHeight() / 2};
        const float control[2] = {std::trunc((start[0] - target[0]) / 2), 0};
        card->StopAllAnimations();
        if (card->GetShine() != nullptr && card->GetShine()->_visible)
            card->GetShine()->FadeOut(nullptr, false, kFade);
        card->Fly(start, control, target, kFinalFlightSeconds, static_cast<float>(flying) * kCardStagger,
                  _QNChestCard::kFinalFace);
        ++flying;
    }
    // Replaces the timer set by Report, which could otherwise close the alert in mid-flight. With
    // 3 flying cards the last starts after 2 staggers, and its flight time is added to that.
    _closeTimer.Cancel();
    _closeTimer = Schedule(this, &_QNChest::OnCloseTimer,
                           static_cast<float>(flying - 1) * kCardStagger + kFinalFlightSeconds);
}

void _QNChest::CollectCards(_QNBaseAlert* alert, float x, float y)
{
    if (auto* chest = dynamic_cast<_QNChest*>(alert))
        chest->FlyCardsTo(x, y);
}

void _QNChest::OnCloseTimer(void*)
{
    _closeTimer.Reset();
    Finish();
}

void _QNChest::Finish()
{
    _state = kDone;
    Close();
}

// Keeps the glow on a moving part of the chest model from Open until CloseChest. When that part is
// not found, the glow stays where it was.
void _QNChest::Update(float seconds)
{
    if (_glowFollows && _chestImage != nullptr && _glow != nullptr)
        if (const _QNGUIDynamicObject* anchor = _chestImage->FindObject(kGlowAnchor))
            _glow->SetCenter(anchor->_position[0], anchor->_position[1]);
    _QNBaseAlert::Update(seconds);
}
