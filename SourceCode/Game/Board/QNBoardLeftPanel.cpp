/*
 * Builds and runs the column beside the board: two player plates at its ends, a button about the
 * match in the middle and a clock below it. BuildUI puts them into one container, and a complete
 * build leaves that container hidden for ShowContent to reveal. Without a match or with a player
 * missing it stops after the empty plates, so the later handlers check the button and the clock
 * for null. After that, events drive the panel: the timer and clock taps rewrite the clock text,
 * an answered double replaces the button, and the end of the match cancels the timer.
 */
#include "QNBoardLeftPanel.h"

#include "QNBasePlayer.h"
#include "QNBoardStandard.h"
#include "QNBoardText.h"
#include "QNCallback.h"
#include "QNDevicePair.h"
#include "QNEventBus.h"
#include "QNFormat.h"
#include "QNGUIButton.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIHyperTextBox.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUIPulseAnimation.h"
#include "QNGUITextBox.h"
#include "QNGame.h"
#include "QNGameBusEvent.h"
#include "QNGameDescription.h"
#include "QNGameMode.h"
#include "QNGameTime.h"
#include "QNMatch.h"
#include "QNPlayerLook.h"
#include "QNPopover.h"
#include "QNSidePanel.h"
#include "QNTimerManager.h"
#include "QNTouchCallback.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Alignment values for the plates' bubbles. Plate 0 takes a bottom value and plate 1 a top one;
// the mirrored panel swaps left for right.
constexpr int kBubbleBottomLeft = 9, kBubbleBottomRight = 12, kBubbleTopLeft = 3, kBubbleTopRight = 6;
// A match length of 255 stands for an unlimited match and is printed as the infinity sign instead
// of a number.
constexpr int kInfinite = 255;

// Kinds other than 0, 2 and 4 share the gold picture, so a kind added later still gets an image.
const char* KindPicture(int kind)
{
    switch (kind)
    {
    case 0: return "art_rate_friend_game.png";
    case 2: return "art_rate_cup.png";
    case 4: return "art_rate_week_callenge.png";
    default: return "art_rate_gold.png";
    }
}

// A label and its value on one line; `value` gets the pulse when asked.
_QNGUIComponent* InfoLine(const char* label, const std::string& value, _QNGUITextBox** valueBox)
{
    // Label and value use the same font and size, so lines built here can be stacked as rows of
    // one height.
    const int size = TabletOrPhone(20, 12);
    auto* line = new _QNGUIComponent;
    auto* name = new _QNGUITextBox;
    name->SetFont("2", size);
    name->SetColor(252, 230, 163, 255);
    name->SetOutline(true);
    name->SetOutlineColor(0, 0, 0, 100);
    name->SetText(LookupText(label));
    name->FitToBox(9999, 9999);
    name->SetAlignment(kLayoutLeft | kLayoutCenterY, 0, 0);
    line->AddSubview(name);
    auto* text = new _QNGUITextBox;
    text->SetFont("2", size);
    text->SetOutline(true);
    text->SetOutlineColor(0, 0, 0, 100);
    text->SetVerticalAlignment(1);
    text->_autoShrink = true;
    text->SetText(value.c_str());
    // The value starts right after the measured label, so the label has to be fitted before its
    // width is read.
    const float offset = name->GetWidth() + TabletOrPhone(5.0f, 2.0f);
    const float width = text->FitToBox(9999, 9999).first;
    // Pinned to all four sides of the line with the label's width as left margin: when
    // BuildInfoButton narrows the line, the value gives up the room and the label keeps its own.
    text->SetLayout(kLayoutLeft | kLayoutRight | kLayoutTop | kLayoutBottom, offset, 0, 0, 0);
    line->AddSubview(text);
    line->SetSize(offset + width, name->GetHeight());
    *valueBox = text;
    return line;
}

}  // namespace

_QNBoardLeftPanel::_QNBoardLeftPanel()
{
    if (g_QNEventBus != nullptr)
    {
        // The bus calls back into this object, so each subscription made here has its counterpart
        // in the destructor, keyed by the event and this pointer.
        g_QNEventBus->Subscribe(kBusDoubleAnswered,
                                new _QNDefaultCallback<_QNBoardLeftPanel>(this, &_QNBoardLeftPanel::OnDoubleAnswered));
        g_QNEventBus->Subscribe(kBusMatchEnded,
                                new _QNDefaultCallback<_QNBoardLeftPanel>(this, &_QNBoardLeftPanel::OnMatchEnded));
    }
}

_QNBoardLeftPanel::~_QNBoardLeftPanel()
{
    // The timer's callback points at this panel, so it must not outlive it.
    _clockTimer.Cancel();
    if (g_QNEventBus != nullptr)
    {
        g_QNEventBus->Unsubscribe(kBusDoubleAnswered, this);
        g_QNEventBus->Unsubscribe(kBusMatchEnded, this);
    }
}

void _QNBoardLeftPanel::BuildUI()
{
    _enabled = true;
    _container = AddPanelBackdrop(*this);

    const float scale = TabletOrPhone(0.66f, 0.6f);
    const float offset = TabletOrPhone(25.0f, 0.0f);
    // Plate 0 goes to the bottom and plate 1 to the top, each anchored at the edge it is aligned
    // to. They are made before the match is looked up, so the plate getters return widgets even
    // when there is no match.
    for (int i = 0; i < 2; ++i)
    {
        auto* plate = new _QNBoardStandard;
        plate->SetAnchor(0.5f, i == 0 ? 1.0f : 0.0f);
        plate->SetScale(scale);
        plate->SetAlignment((i == 0 ? kLayoutBottom : kLayoutTop) | kLayoutCenterX, 0, offset);
        _container->AddSubview(plate);
        _plates[i] = plate;
    }

    AddPanelShadow(*this, _mirrored ? kLayoutLeft : kLayoutRight);

    const _QNMatch* match = GetCurrentMatch();
    _QNBasePlayer* players[2] = {match != nullptr ? match->PlayerOfSide(0) : nullptr,
                                 match != nullptr ? match->PlayerOfSide(1) : nullptr};
    // Everything below needs both players. Leaving here means no button, no clock and no timer,
    // and their pointers stay null.
    if (players[0] == nullptr || players[1] == nullptr)
        return;

    const bool online = _QNGameMode::IsOnline(match->_mode);
    for (int i = 0; i < 2; ++i)
    {
        _plates[i]->SetPlayer(i, players[i], match->_mode, false);
        if (i == 0)
            _plates[i]->_bubbleAlignment = _mirrored ? kBubbleBottomRight : kBubbleBottomLeft;
        else
            _plates[i]->_bubbleAlignment = _mirrored ? kBubbleTopRight : kBubbleTopLeft;
        if (online)
        {
            // The tag carries the player's id to OnPlateTapped, which requests the profile with
            // it. Outside online matches the plates get neither the tag nor the callback.
            _plates[i]->_tag = static_cast<int>(players[i]->GetId());
            _plates[i]->SetTouchUpInsideCallback(
                new _QNDefaultTouchCallback<_QNBoardLeftPanel>(this, &_QNBoardLeftPanel::OnPlateTapped));
        }
    }

    // Has to come before the clock, whose width and position are taken from the button.
    BuildInfoButton(false);

    _clock = new _QNGUITextBox;
    _clock->SetFont("2", TabletOrPhone(16, 10));
    _clock->SetOutline(true);
    _clock->SetColor(255, 255, 255, 200);
    _clock->SetHorizontalAlignment(1);
    _clock->SetVerticalAlignment(1);
    _clock->_enabled = true;
    _clock->_touchable = true;
    _clock->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNBoardLeftPanel>(this, &_QNBoardLeftPanel::OnClockTapped));
    // A placeholder that gives the clock its line height. It stays on show if ClockText has
    // nothing to offer yet.
    _clock->SetText("0");
    const float lineHeight = _clock->FitToBox(9999, 9999).second;
    _clock->SetSize(_infoButton->GetWidth(), lineHeight);
    // Repeats by hand the centring BuildInfoButton asks for, including its -5 on phones, so the
    // two offsets must change together. On a phone with a panel 320 high and a button 34 high:
    // floor(286 / 2) - 5 + 34 = 172, and the clock starts at 175.
    const float buttonBottom = std::floor((GetHeight() - _infoButton->GetHeight()) * 0.5f) +
                               TabletOrPhone(0.0f, -5.0f) + _infoButton->GetHeight();
    float clockTop = buttonBottom + 3.0f;
    if (TabletOrPhone(true, false))
    {
        auto* separator = new _QNGUIImage;
        separator->SetImage("deco_delimeter.png");
        separator->SizeToImage();
        separator->SetAlignment(kLayoutTop | kLayoutCenterX, 0, buttonBottom + 7.0f);
        _container->AddSubview(separator);
        // On tablets the separator lies between button and clock, so the clock moves down by the
        // gap of 7 and the picture's height.
        clockTop = buttonBottom + 7.0f + separator->GetHeight();
    }
    _clock->SetAlignment(kLayoutTop | kLayoutCenterX, 0, clockTop);
    _container->AddSubview(_clock);

    _clockTimer.Cancel();
    if (g_QNTimerManager != nullptr)
        _clockTimer = g_QNTimerManager->Schedule(
            new _QNDefaultCallback<_QNBoardLeftPanel>(this, &_QNBoardLeftPanel::OnClockTimer), nullptr, true, 1.0f);
    // Fills in the real text at once instead of leaving the placeholder until the timer first
    // fires.
    RefreshClock();

    _contentShown = false;
    _container->_visible = false;
}

// Makes the match button from the current match, replacing an earlier one. It runs once from
// BuildUI and again after each answered double, when the stake line may pulse.
void _QNBoardLeftPanel::BuildInfoButton(bool pulse)
{
    if (_infoButton != nullptr)
    {
        _infoButton->RemoveFromParent();
        delete _infoButton;
        // Cleared because the next check may return without making a new button, and the handlers
        // test this pointer.
        _infoButton = nullptr;
    }
    const _QNMatch* match = GetCurrentMatch();
    if (match == nullptr || _container == nullptr)
        return;
    const int kind = match->GetGameKind();
    const _QNGameDescription& description = match->GetDescription();

    auto* button = new _QNGUIButton;
    button->SetTapThrottle(true);
    button->SetSwallowTouches(false);
    // OnInfoTapped copies this tag to the popover's text box.
    button->_tag = kInfoTag;
    button->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNBoardLeftPanel>(this, &_QNBoardLeftPanel::OnInfoTapped));

    const float p = TabletOrPhone(7.0f, 5.0f);
    const float pictureWidth = TabletOrPhone(51.0f, 31.0f);
    _QNButtonStateDescription picture;
    picture.layoutFlags = kLayoutLeft | kLayoutCenterY;
    picture.width = pictureWidth;
    picture.height = TabletOrPhone(40.0f, 24.0f);
    picture.SetMargins(p, 0, 0, 0);
    picture.colorMode = _QNButtonStateDescription::kStateBrightness;
    auto* image = new _QNGUIImage;
    image->SetImage(KindPicture(kind));
    button->AddComponentState(image, picture);

    std::vector<_QNGUIComponent*> lines;
    _QNGUITextBox* stake = nullptr;
    // InfoLine writes its value box through the pointer unconditionally, so lines whose box is of
    // no interest still need somewhere to put it.
    _QNGUITextBox* unused = nullptr;
    char text[32];
    // The stake and the tournament round exclude each other. Only a money kind sets `stake`, which
    // is why no other kind can pulse. Round 3 of 7 reads "3/7".
    if (_QNGameDescription::IsMoneyKind(kind))
    {
        std::snprintf(text, sizeof text, "\u27F2%d", description._bet);
        lines.push_back(InfoLine("MatchMoneyInfo1", text, &stake));
    }
    else if (kind == _QNGameDescription::kTournamentKind)
    {
        std::snprintf(text, sizeof text, "%d/%d", description._roundNumber[0], description._roundNumber[1]);
        lines.push_back(InfoLine("Tour", text, &unused));
    }
    // A match of length 1 gets no length line unless its kind is 0, where the length is shown in
    // every case.
    if (match->_matchLength > 1 || kind == 0)
    {
        if (match->_matchLength == kInfinite)
            std::snprintf(text, sizeof text, "\u221E");
        else
            std::snprintf(text, sizeof text, "%i", match->_matchLength);
        lines.push_back(InfoLine("MatchToTitle", text, &unused));
    }
    float widest = 0;
    for (const _QNGUIComponent* line : lines)
        widest = std::max(widest, line->GetWidth());
    // On phones the whole button may be 120 wide: 5 + 31 + 5 go to the picture and its margins,
    // leaving 79 for text. On tablets the 190 limits the text alone, so the button can reach 7 +
    // 51 + 7 + 190 = 255.
    const float cap = TabletOrPhone(190.0f, 120.0f - (p + pictureWidth + p));
    widest = std::min(widest, cap);
    auto* column = new _QNGUIComponent;
    float height = 0;
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        lines[i]->SetSize(widest, lines[i]->GetHeight());
        // Index times own height stacks the rows without gaps only because they are equally high;
        // a row in another font size would need a running sum.
        lines[i]->SetPosition(0, lines[i]->GetHeight() * static_cast<float>(i));
        height += lines[i]->GetHeight();
        column->AddSubview(lines[i]);
    }
    column->SetSize(widest, height);
    // Starts where the picture ends. The button's width counts the margin p twice, so one p
    // remains free to the right of the text.
    column->SetAlignment(kLayoutLeft | kLayoutCenterY, p + pictureWidth, 0);
    button->AddSubview(column);

    _QNButtonStateDescription frame;
    frame.SetName("button_glass.png", _QNGUIButton::kNormal);
    const float part = TabletOrPhone(17.0f, 9.0f);
    const float frameSizes[6] = {part, TabletOrPhone(9.0f, 5.0f), part, part, TabletOrPhone(17.0f, 9.0f), part};
    std::copy(std::begin(frameSizes), std::end(frameSizes), frame.frameSizes);
    frame.colorMode = _QNButtonStateDescription::kNoColor;
    button->AddFrameState(frame);

    button->SetSize(p + pictureWidth + p + widest, TabletOrPhone(60.0f, 34.0f));
    button->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0, TabletOrPhone(0.0f, -5.0f));
    _container->AddSubview(button);
    _infoButton = button;

    if (pulse && stake != nullptr)
    {
        _QNGUIPulseAnimation* beat = stake->Pulse();
        beat->_period = 0.5f;
        beat->_scaleAmplitude[0] = beat->_scaleAmplitude[1] = 0.5f;
        beat->_pulseScale = true;
        beat->SetDuration(0.5f);
    }
}

// Joins the match facts line by line: the first is there for every match, those for time limit,
// stakes and tournament only where they apply. An empty result means no match, and OnInfoTapped
// then opens nothing.
std::string _QNBoardLeftPanel::DescriptionText()
{
    const _QNMatch* match = GetCurrentMatch();
    if (match == nullptr)
        return {};
    const bool computer = match->_mode == _QNGameMode::Computer || match->_mode == _QNGameMode::ComputerOnly;
    // A speed factor other than exactly 1 counts as quick.
    const char* tempo = GetAnimationSpeedFactor() != 1.0f ? "TempoOfGameQuick" : "TempoOfGameNormal";
    // Against the computer the answer is "Yes" whatever the match says; elsewhere only a _revenge
    // of 1 gives "Yes".
    const char* revenge = !computer && match->_revenge != 1 ? "No" : "Yes";
    std::string text = BoardCountText("FullMatchDescription1", match->_matchLength,
                                      {GetVariantName(match->_variant), match->_matchLength, LookupText(tempo),
                                       LookupText(revenge)});
    if (match->HasTimeLimit())
        text += "\n" + BoardText("FullMatchDescription2", {match->_timePerMove, match->_timeReserve});
    const _QNGameDescription& d = match->GetDescription();
    if (_QNGameDescription::IsMoneyKind(match->GetGameKind()))
        text += "\n" + BoardText("FullMatchDescription3", {d._baseBet, d._maxBet});
    if (match->IsPlayingTournament())
    {
        // Tournament values below 1 are shown as a dash: 0 gives "-", 3 gives "3".
        auto value = [](int v) { return v < 1 ? std::string("-") : std::to_string(v); };
        text += "\n" + BoardText("FullMatchDescription4", {d._tournamentName, d._roundNumber[0], d._roundNumber[1],
                                                          value(d._tournamentValues[0]),
                                                          value(d._tournamentValues[1])});
    }
    return text;
}

bool _QNBoardLeftPanel::OnInfoTapped(_QNGUIComponent* sender)
{
    const std::string text = DescriptionText();
    if (text.empty() || g_QNGUIManager == nullptr)
        return true;
    auto* box = new _QNGUIHyperTextBox;
    box->SetFont("1", TabletOrPhone(18, 16));
    box->SetLineBreakMode(kLineBreakWord);
    box->SetMultiline(true);
    box->SetLinkColor(37, 106, 8, 255);
    box->SetColor(66, 44, 43, 255);
    box->SetHorizontalAlignment(0);
    box->_enabled = false;
    // Server texts (a tournament's name) are shown as written: the text is never read as markup.
    box->_QNGUITextBox::SetText(text.c_str());
    const float* bounds = sender->GetBounds();
    const float centre = (bounds[0] + bounds[2]) * 0.5f;
    // The wider side of the screen, measured from the button's centre, less one button width. On a
    // screen 320 wide with the button from 10 to 110, the centre is 60 and the room 260 - 100 =
    // 160, so the text wraps at 160 instead of 260.
    const float room = std::max(centre, ScreenWidth() - centre) - sender->GetWidth();
    box->FitToWidth(std::min(260.0f, room));
    box->_tag = sender->_tag;
    _QNPopoverDescription description;
    description.kind = _QNPopoverDescription::kCloud;
    description.bubbleKind = 1;
    description.placement = 12;
    description.anchor = sender;
    for (float& inset : description.padding)
        inset = 3;
    g_QNGUIManager->ShowPopover(box, description);
    return true;
}

bool _QNBoardLeftPanel::OnPlateTapped(_QNGUIComponent* sender)
{
    RequestProfile(sender->_tag);
    // Reported as not handled: the touch goes on as if the panel had not looked at it.
    return false;
}

bool _QNBoardLeftPanel::OnClockTapped(_QNGUIComponent* sender)
{
    (void)sender;
    // Switches between game time and time of day and redraws at once, without waiting for the
    // timer.
    _gameTimeMode = !_gameTimeMode;
    RefreshClock();
    return true;
}

void _QNBoardLeftPanel::OnClockTimer(void* unused)
{
    (void)unused;
    RefreshClock();
}

std::string _QNBoardLeftPanel::ClockText() const
{
    char text[40];
    if (_gameTimeMode)
    {
        if (g_QNGameTime == nullptr || GetCurrentMatch() == nullptr)
            return {};
        // A negative clock counts as 0 and fractions are cut off, so 754.9 s reads 12:34. Only
        // minutes and seconds are printed.
        const long long t = static_cast<long long>(std::max(0.0f, g_QNGameTime->clock));
        std::snprintf(text, sizeof text, "\u23F3 %.2lld:%.2lld", (t % 3600) / 60, t % 60);
        return text;
    }
    const std::time_t now = static_cast<std::time_t>(CurrentTime());
    std::tm local{};
    // localtime_r fills the caller's own buffer, so the result does not depend on storage shared
    // with other callers.
    localtime_r(&now, &local);
    std::snprintf(text, sizeof text, "\u23F0 %.2d:%.2d:%.2d", local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

void _QNBoardLeftPanel::RefreshClock()
{
    if (_clock == nullptr)
        return;
    const std::string text = ClockText();
    // An empty text means there is no game time to show; the clock then keeps what it last
    // displayed.
    if (!text.empty())
        _clock->SetText(text.c_str());
}

void _QNBoardLeftPanel::OnDoubleAnswered(void* argument)
{
    (void)argument;
    // Only a panel that shows the match has a button to rebuild.
    if (_infoButton != nullptr)
        BuildInfoButton(true);
}

void _QNBoardLeftPanel::OnMatchEnded(void* argument)
{
    (void)argument;
    // The clock keeps its last text from here on, but a tap still switches the mode and refreshes
    // it.
    _clockTimer.Cancel();
}

void _QNBoardLeftPanel::ShowContent(bool show, bool animate)
{
    // A hidden panel changes its content without asking for an animation. Before BuildUI has made
    // the container the call does nothing.
    if (_container != nullptr)
        ShowPanelContent(*_container, _contentShown, show, animate && _visible);
}
