/*
 * Builds the menu's cluster of help, settings, mailbox and shop buttons and keeps its decorations
 * in step with server signals and messages: sale badge, gift lamp, unread counter and news cloud.
 * The constructor makes the buttons, then registers the update methods as listeners; the
 * destructor takes those registrations back. Sale badge, lamp and cloud are made on first need and
 * kept afterwards, so their pointers also tell whether they exist. While the bulletin board is
 * open two flags hold back the counter and the cloud; closing it clears them and works both out
 * again.
 */
#include "QNMenuButtonSet.h"

#include "QNBadge.h"
#include "QNBlinkEffect.h"
#include "QNCallback.h"
#include "QNCloud.h"
#include "QNCommunicationManager.h"
#include "QNFont.h"
#include "QNGUIHyperTextBox.h"
#include "QNMailboxButton.h"
#include "QNNewsMessage.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIButton.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIMoveAnimation.h"
#include "QNGUIPulseAnimation.h"
#include "QNHolidayGiftSignal.h"
#include "QNLampButton.h"
#include "QNLocalization.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUITextBox.h"
#include "QNIntent.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNScreensCommon.h"
#include "QNServerManager.h"

using screens::ByDevice;

namespace {

constexpr float kFadeSeconds = 0.15f;
constexpr float kLampMoveSeconds = 0.35f;

// Gives null without a manager, without such a signal, or when the signal found has another type,
// so callers need a single test.
_QNHolidayGiftSignal* ActiveGift()
{
    return g_QNServerManager ? dynamic_cast<_QNHolidayGiftSignal*>(
                                   g_QNServerManager->FindSignal(_QNBaseSignal::kSignalHolidayGift))
                             : nullptr;
}

}  // namespace

_QNMenuButtonSet::_QNMenuButtonSet()
{
    _enabled = true;
    _touchable = true;
    _swallowTouches = false;
    SetSize(ByDevice(152.0f, 304.0f), ByDevice(132.0f, 270.0f));
    SetAlignment(kLayoutTop | kLayoutRight, kRightRoom, 0.0f);

    auto* joists = new _QNGUIImage();
    joists->SetImage("joists.png");
    joists->SizeToImage();
    AddSubview(joists);
    joists->SetAlignment(kLayoutTop | kLayoutRight, 0.0f, 0.0f);
    // A lamp made now lies under the buttons.
    UpdateLamp();

    // Zero width asks AddButton for the picture's natural size.
    _help = AddButton("button_help.png", 0.0f, 0.0f);
    _help->SetAlignment(kLayoutTop | kLayoutRight, 0.0f, ByDevice(102.0f, 205.0f));
    _help->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNMenuButtonSet>(this, &_QNMenuButtonSet::OnHelp));

    _settings = AddButton("button_settings.png", ByDevice(36.0f, 72.0f), ByDevice(40.0f, 80.0f));
    _settings->SetAlignment(kLayoutTop | kLayoutRight, 0.0f, ByDevice(68.0f, 136.0f));
    _settings->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNMenuButtonSet>(this, &_QNMenuButtonSet::OnSettings));

    _mailbox = new _QNMailboxButton();
    _mailbox->SetSize(ByDevice(46.0f, 92.0f), ByDevice(75.0f, 150.0f));
    AddSubview(_mailbox);
    _mailbox->SetAlignment(kLayoutTop | kLayoutRight, 0.0f, 0.0f);
    _mailbox->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNMenuButtonSet>(this, &_QNMenuButtonSet::OnMailbox));

    _shop = AddButton("button_shop.png", ByDevice(55.0f, 110.0f), ByDevice(57.0f, 114.0f));
    _QNButtonStateDescription& picture = _shop->GetStateDescription(_QNButtonStateDescription::kImage);
    _QNGUIImage* shopImage = _shop->GetImageLayer();
    // The picture is wider than its button (66 against 55), so it is pinned to the top left at its
    // own size instead of filling the button. The state description gets the same flags to agree
    // with the layer.
    shopImage->SetLayout(kLayoutLeft | kLayoutTop, 0.0f, 0.0f, 0.0f, 0.0f);
    shopImage->SetSize(ByDevice(66.0f, 132.0f), ByDevice(57.0f, 114.0f));
    picture.layoutFlags = kLayoutLeft | kLayoutTop;
    _QNButtonStateDescription caption;
    caption.SetName("2", _QNGUIButton::kNormal);
    caption.fontSizes[0] = caption.fontSizes[1] = ByDevice(14, 22);
    caption.colorMode = _QNButtonStateDescription::kNoColor;
    _QNGUITextBox* text = _shop->AddCaptionState(caption);
    text->SetOutline(true);
    text->SetOutlineColor(0, 0, 0, 150);
    // A longer word than "Shop" shrinks to the button rather than reach over the mailbox.
    text->_autoShrink = true;
    // Together with the sizes above, the caption may shrink from 14 to 9, or from 22 to 14.
    text->_minFontSize = ByDevice(9, 14);
    _shop->SetText(screens::Text("Shop"), 1, 2);
    _shop->SetAlignment(kLayoutLeft | kLayoutTop, ByDevice(55.0f, 110.0f), 0.0f);
    _shop->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNMenuButtonSet>(this, &_QNMenuButtonSet::OnShop));

    // Needs _shop, whose picture it alters. Starting signed out also keeps the sale badge away
    // until SetSignedIn(true).
    SetSignedIn(false);

    using Callback = _QNDefaultCallback<_QNMenuButtonSet>;
    // Listeners are registered only now because their handlers use _shop and _mailbox.
    if (g_QNServerManager)
    {
        g_QNServerManager->AddSignalListener(_QNBaseSignal::kSignalSale,
                                             new Callback(this, &_QNMenuButtonSet::UpdateSaleBadge));
        g_QNServerManager->AddSignalListener(_QNBaseSignal::kSignalHolidayGift,
                                             new Callback(this, &_QNMenuButtonSet::UpdateLamp));
    }
    if (g_QNEventBus)
    {
        // A disconnect runs the lamp check again, so the lamp slides away if the gift signal is
        // gone by then.
        g_QNEventBus->Subscribe(kEventDisconnected, new Callback(this, &_QNMenuButtonSet::UpdateLamp));
        for (int event : {kEventNewsFinished, kEventNotificationMessage, kEventLoggedIn})
            g_QNEventBus->Subscribe(event, new Callback(this, &_QNMenuButtonSet::UpdateNewsCloud));
        g_QNEventBus->Subscribe(kEventBulletinBoardOpened, new Callback(this, &_QNMenuButtonSet::OnBoardShown));
        g_QNEventBus->Subscribe(kEventBulletinBoardClosed, new Callback(this, &_QNMenuButtonSet::OnBoardClosed));
    }
    // With a communication manager, UpdateNewsCloud then replaces this count with its own sum of
    // news and notifications; without one it returns at once and the 0 set here stands.
    SetMailboxCount(g_QNCommunicationManager ? g_QNCommunicationManager->GetInboxUnreadCount() : 0);
    UpdateNewsCloud();
}

_QNMenuButtonSet::~_QNMenuButtonSet()
{
    // The callbacks hold this object, so one left registered would be called on freed memory. The
    // lists here must match the constructor's: two signals and six events.
    if (g_QNServerManager)
    {
        g_QNServerManager->RemoveSignalListener(_QNBaseSignal::kSignalSale, this);
        g_QNServerManager->RemoveSignalListener(_QNBaseSignal::kSignalHolidayGift, this);
    }
    if (g_QNEventBus)
        for (int event : {kEventNewsFinished, kEventNotificationMessage, kEventBulletinBoardOpened,
                          kEventBulletinBoardClosed, kEventLoggedIn, kEventDisconnected})
            g_QNEventBus->Unsubscribe(event, this);
}

// Returns a button already attached to the set; the caller still has to align it and give it a
// callback. When width is not positive, height is replaced too, whatever was passed.
_QNGUIButton* _QNMenuButtonSet::AddButton(const char* picture, float width, float height)
{
    auto* button = new _QNGUIButton();
    button->SetTapThrottle(true);
    button->_enabled = true;
    button->_touchable = true;
    _QNButtonStateDescription state;
    state.SetName(picture, _QNGUIButton::kNormal);
    state.colorMode = _QNButtonStateDescription::kStateBrightness;
    _QNGUIImage* image = button->AddImageState(state);
    // The layer fills the button: a button of the picture's size takes its natural size.
    if (width <= 0.0f)
        image->GetNaturalSize(width, height);
    button->SetSize(width, height);
    AddSubview(button);
    return button;
}

void _QNMenuButtonSet::SetSignedIn(bool signedIn)
{
    // Stored before UpdateSaleBadge runs, since that reads it: the badge needs both a sale and a
    // signed-in player.
    _signedIn = signedIn;
    _shop->GetImageLayer()->SetSaturation(signedIn ? 0.0f : -1.0f);
    UpdateSaleBadge();
}

// The unused argument lets the same method serve as a signal listener and as a direct call.
void _QNMenuButtonSet::UpdateSaleBadge(void*)
{
    const bool onSale = g_QNServerManager && g_QNServerManager->FindSignal(_QNBaseSignal::kSignalSale);
    if (onSale && _signedIn)
    {
        _QNBlinkEffect::AttachTo(_shop, 2, ByDevice(5.0f, 11.0f), 0.0f, ByDevice(58.0f, 116.0f), ByDevice(46.0f, 84.0f));
        if (!_saleBadge)
        {
            const bool russian = g_QNLocalization && g_QNLocalization->GetCode() == "ru";
            _saleBadge = new _QNGUIImage();
            _saleBadge->SetImage(russian ? "text_stock_ru.png" : "text_stock_en.png");
            _saleBadge->SetSize(ByDevice(59.0f, 117.0f), ByDevice(16.0f, 32.0f));
            _saleBadge->SetPosition(ByDevice(5.0f, 10.0f), ByDevice(14.0f, 28.0f));
            // Starts transparent so that the FadeIn below has something to fade from.
            _saleBadge->SetAlpha(0.0f);
            _shop->AddSubview(_saleBadge);
            // The pulse is set up only along with the badge: if there is no animation manager at
            // that moment, later calls skip this block and the badge stays without it.
            if (g_QNGUIAnimationManager)
            {
                _QNGUIPulseAnimation* pulse = _saleBadge->Pulse();
                pulse->_period = 3.0f;
                pulse->_pulseScale = true;
                pulse->_scaleAmplitude[0] = pulse->_scaleAmplitude[1] = 0.1f;
                pulse->_pulseBrightness = true;
                pulse->_brightnessAmplitude = 0.5f;
            }
        }
        _saleBadge->_visible = true;
        _saleBadge->FadeIn(nullptr, false, kFadeSeconds);
    }
    else if (_saleBadge)
    {
        // The badge is faded but not deleted or flagged invisible, so the next sale reuses it with
        // a plain FadeIn.
        _QNBlinkEffect::DetachFrom(_shop);
        _saleBadge->FadeOut(nullptr, false, kFadeSeconds);
    }
}

// While a gift signal exists the lamp hangs at its place, lit or not by the gift's availability;
// without one it slides back above the top edge and is hidden when the move ends.
void _QNMenuButtonSet::UpdateLamp(void*)
{
    _QNHolidayGiftSignal* gift = ActiveGift();
    if (gift)
    {
        if (!_lamp)
        {
            _lamp = new _QNLampButton();
            // Parked just above the set's top edge, its full height out, so the first move brings
            // it down into view.
            _lamp->SetPosition(0.0f, -_lamp->GetHeight());
            _lamp->SetTouchUpInsideCallback(
                new _QNDefaultTouchCallback<_QNMenuButtonSet>(this, &_QNMenuButtonSet::OnLampTapped));
            InsertSubviewBefore(_lamp, _mailbox);
        }
        _lamp->_visible = true;
        const float x = ByDevice(5.0f, 10.0f), y = ByDevice(30.0f, 60.0f);
        // A lamp already in place is left alone. Otherwise the running animation is stopped first,
        // which also cancels a retreat whose end would hide the lamp again.
        if (_lamp->GetX() != x || _lamp->GetY() != y)
        {
            _lamp->StopAllAnimations();
            _lamp->MoveTo(nullptr, x, y, kLampMoveSeconds);
        }
        // Done on each call with a gift, even when the lamp does not move, so a change in
        // availability shows.
        _lamp->SetActive(gift->IsGiftAvailable());
    }
    else if (_lamp && _lamp->_visible)
        _lamp->MoveTo(nullptr, 0.0f, -_lamp->GetHeight(), kLampMoveSeconds)->_hideTargetAtEnd = true;
}

bool _QNMenuButtonSet::OnLampTapped(_QNGUIComponent*)
{
    if (!_lamp)
        return false;
    _QNHolidayGiftSignal* gift = ActiveGift();
    // The signal is looked up afresh, as it may have gone since the lamp was drawn. A tap without
    // an available gift does nothing but still counts as handled.
    if (gift && gift->IsGiftAvailable())
    {
        _lamp->PlayAction();
        if (g_QNNetworkClient)
        {
            auto* packet = new _QNNetworkPacket(64);
            packet->WriteInt(gift->GetGiftId());
            g_QNNetworkClient->Send(_QNHolidayGiftSignal::kPacketClaim, packet);
        }
    }
    return true;
}

bool _QNMenuButtonSet::OnHelp(_QNGUIComponent*)
{
    screens::PlaySound("button_sound");
    if (g_QNGUIManager)
        g_QNGUIManager->SwitchScreen(kScreenHelp);
    return true;
}

bool _QNMenuButtonSet::OnSettings(_QNGUIComponent*)
{
    // Signed in, the options wait for the server's answer; signed out, they open straight away
    // with no data.
    if (screens::IsSignedIn())
    {
        // The answer (18) opens the options through the global packet handlers.
        g_QNNetworkClient->Send(kPacketSettingsRequest, new _QNNetworkPacket(64));
        return true;
    }
    screens::PlaySound("button_sound");
    if (g_QNGUIManager)
        g_QNGUIManager->OpenWindow(kWindowOptions, nullptr);
    return true;
}

bool _QNMenuButtonSet::OnShop(_QNGUIComponent*)
{
    screens::PlaySound("button_sound");
    // The kIntentNeedsSignIn flag travels with the intent, so the sign-in state is not tested
    // here.
    if (g_QNGUIManager)
        g_QNGUIManager->PostIntent(new _QNIntent(kIntentShop | kIntentNeedsSignIn));
    return true;
}

bool _QNMenuButtonSet::OnMailbox(_QNGUIComponent*)
{
    // The counter and cloud are not touched here: OnBoardShown hides them when the board's opened
    // event arrives.
    if (g_QNGUIManager)
        g_QNGUIManager->ShowBulletinBoard();
    return true;
}

// A count that arrives while suppressed is dropped, not stored; OnBoardClosed asks for a fresh
// one. At zero, a badge still being animated fades out and hides at the end, while an idle one is
// hidden at once.
void _QNMenuButtonSet::SetMailboxCount(int count)
{
    if (_counterSuppressed)
        return;
    _QNBadge* badge = _mailbox->GetBadge();
    if (count > 0)
    {
        _QNBlinkEffect::AttachTo(_mailbox, 2, ByDevice(5.0f, 9.0f), ByDevice(24.0f, 49.0f), ByDevice(41.0f, 82.0f),
                                 ByDevice(45.0f, 92.0f));
        // An earlier zero count may have hidden the badge, so it is made visible before fading in.
        badge->_visible = true;
        badge->FadeIn(nullptr, false, kFadeSeconds);
        badge->SetCount(count);
        // The badge grows with its count: it keeps to the corner.
        badge->SetAlignment(kLayoutTop | kLayoutRight, ByDevice(5.0f, 2.0f), ByDevice(5.0f, 15.0f));
    }
    else if (g_QNGUIAnimationManager && g_QNGUIAnimationManager->HasAnimationsOf(badge))
        badge->FadeOut(nullptr, false, kFadeSeconds)->_hideTargetAtEnd = true;
    else
        badge->_visible = false;
}

// Picks the newest unread item from the news and notification channels, sets the counter, then
// shows the item's text, cut to three lines, in a cloud pointing at the mailbox.
void _QNMenuButtonSet::UpdateNewsCloud(void*)
{
    if (_cloudSuppressed || !g_QNCommunicationManager)
        return;
    const _QNCommunicationChannel* news = g_QNCommunicationManager->GetNewsChannel();
    const _QNCommunicationChannel* notices = g_QNCommunicationManager->GetNotificationChannel();
    const int newsUnread = news ? news->GetUnreadCount() : 0;
    const int noticesUnread = notices ? notices->GetUnreadCount() : 0;

    const _QNBaseCommunicationUnit* candidate = nullptr;
    // The last unit of a channel is taken as its newest. A presentation is never put in the cloud,
    // though it still counts in newsUnread.
    if (newsUnread > 0 && !news->GetUnits().empty() &&
        news->GetUnits().back()->GetKind() != _QNBaseCommunicationUnit::kPresentation)
        candidate = news->GetUnits().back().get();
    if (noticesUnread > 0 && !notices->GetUnits().empty())
    {
        const _QNBaseCommunicationUnit* notice = notices->GetUnits().back().get();
        // On equal times the news item stays: with news at 100, a notice at 100 loses and one at
        // 101 wins.
        if (!candidate || notice->GetTime() > candidate->GetTime())
            candidate = notice;
    }
    // Set before the early return below, so the counter follows even when there is no text for a
    // cloud.
    SetMailboxCount(newsUnread + noticesUnread);

    // The cast of a null candidate is null too, so one test covers nothing unread, a unit that is
    // not a message, and a message without text.
    const auto* message = dynamic_cast<const _QNCommunicationMessage*>(candidate);
    if (!message || !message->GetText())
    {
        if (_newsCloud && _newsCloud->_visible)
            _newsCloud->FadeOut(nullptr, false, kFadeSeconds)->_hideTargetAtEnd = true;
        return;
    }
    const int size = ByDevice(14, 18);
    if (!_newsCloud)
    {
        _newsCloud = new _QNCloud(_QNCloud::kGrit);
        _newsCloud->_enabled = true;
        _newsCloud->_touchable = true;
        // Hidden at first, so the check at the end of this method sees a new cloud and fades it
        // in.
        _newsCloud->_visible = false;
        _newsCloud->SetArrow(kArrowTop | kArrowRight);
        _newsCloud->SetTouchUpInsideCallback(
            new _QNDefaultTouchCallback<_QNMenuButtonSet>(this, &_QNMenuButtonSet::OnCloudTapped));
        auto* text = new _QNGUITextBox();
        text->SetFont("1", size);
        text->SetColor(66, 44, 43, 255);
        text->SetMultiline(true);
        _newsCloud->SetContent(text);
        AddSubview(_newsCloud);
    }
    const std::uint64_t flags = candidate->GetFlags();
    // The warning flag is tested first, so a unit carrying both flags gets the warning prefix.
    const char* prefix = (flags & kUnitWarning) ? "\xE2\x9D\x97"
                         : (flags & kUnitAnnouncement) ? "\xF0\x9F\x93\xA3 "
                                                       : "\xF0\x9F\x93\x9C ";
    _QNFont* font = FindFont("1");
    const QNOwnedText plain = _QNGUIHyperTextBox::GetPlainText(message->GetText(), font);
    // The prefix is joined before the cut, so it takes its share of the three lines.
    const std::string whole = std::string(prefix) + (plain ? plain.get() : "");
    const float width = ByDevice(130.0f, 200.0f);
    _QNTextMetrics lines;
    // Three one-letter lines give the height of three lines in this font, which becomes the limit
    // for TruncateText; 9999 leaves the measuring itself practically unbounded.
    _QNGUITextBox::MeasureText(lines, "A\nA\nA", font, size, 0, true, width, 9999.0f, 0.0f, 0.0f);
    const QNOwnedText shown =
        _QNGUITextBox::TruncateText(whole.c_str(), font, size, 0, true, "...", width, lines.height, 0.0f, 0.0f);
    // The cast holds because the content is the text box created above; another content type would
    // need a change here.
    auto* text = static_cast<_QNGUITextBox*>(_newsCloud->GetContent());
    text->SetText(shown ? shown.get() : whole.c_str());
    // Sizes go from the inside out: the text, then the cloud around it, then its aim. For a
    // mailbox of 46 by 75 the target lies 13.8 across and 60 down from its corner.
    text->FitToWidth(width);
    _newsCloud->FitToContent();
    _newsCloud->PointAt(_mailbox->GetX() + _mailbox->GetWidth() * 0.3f, _mailbox->GetY() + _mailbox->GetHeight() * 0.8f);
    // A cloud already on screen just changes its text, without a second fade.
    if (!_newsCloud->_visible)
    {
        _newsCloud->_visible = true;
        _newsCloud->FadeIn(nullptr, true, kFadeSeconds);
    }
}

bool _QNMenuButtonSet::OnCloudTapped(_QNGUIComponent*)
{
    // This callback is set on the cloud itself, so _newsCloud exists whenever it runs.
    _newsCloud->FadeOut(nullptr, false, kFadeSeconds)->_hideTargetAtEnd = true;
    screens::PlaySound("button_sound");
    if (g_QNGUIManager)
        g_QNGUIManager->ShowBulletinBoard();
    return true;
}

void _QNMenuButtonSet::OnBoardShown(void*)
{
    if (_newsCloud && _newsCloud->_visible)
        _newsCloud->FadeOut(nullptr, false, kFadeSeconds)->_hideTargetAtEnd = true;
    _cloudSuppressed = true;
    _QNBlinkEffect::DetachFrom(_mailbox);
    // From here on SetMailboxCount returns at once, so the badge is faded directly instead of by a
    // zero count.
    _counterSuppressed = true;
    _mailbox->GetBadge()->FadeOut(nullptr, false, kFadeSeconds)->_hideTargetAtEnd = true;
}

void _QNMenuButtonSet::OnBoardClosed(void*)
{
    // Both flags must be cleared first, or the two calls below would return without doing
    // anything. The inbox count is set last and so replaces the sum that UpdateNewsCloud put in
    // the badge.
    _cloudSuppressed = false;
    _counterSuppressed = false;
    UpdateNewsCloud();
    SetMailboxCount(g_QNCommunicationManager ? g_QNCommunicationManager->GetInboxUnreadCount() : 0);
}
