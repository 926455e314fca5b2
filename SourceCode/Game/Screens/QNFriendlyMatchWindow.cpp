/*
 * Adds a set-up page to the base search window and swaps it for the inherited waiting view once
 * the user creates the game. BuildUI prepares both views, with the waiting one hidden. The
 * controls store each choice in g_QNConfig, and OnCreateGame fills the packet from there and not
 * from the controls, so a new control has to write to the configuration to have an effect. The
 * money flag decides what the tiles and the last byte of the invitation mean: a stake or a board.
 * SetData supplies the friend's id that the invitation carries.
 */
#include "QNFriendlyMatchWindow.h"

#include "QNCallback.h"
#include "QNCheckBox.h"
#include "QNCheckCallback.h"
#include "QNComboBox.h"
#include "QNConfig.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUITextBox.h"
#include "QNGame.h"
#include "QNGreenButton.h"
#include "QNLog.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNOnlinePlayer.h"
#include "QNQuickBets.h"
#include "QNScreensCommon.h"
#include "QNSpinner.h"

#include <cmath>
#include <string>

using screens::ByDevice;

namespace {

// Narde to Nardegammon: the free set-up board is no match to invite to.
constexpr int kOfferedVariants = 6;
constexpr int kNarde = 0;
constexpr int kNardegammon = 5;
// Board skins count from 1 and tiles from 0, so tile 0 stands for skin 1 and tile 5 for skin 6.
constexpr int kBoardCount = 6;
constexpr float kFade = 0.15f;
// Longer than kFade, so the set-up page is gone at 0.15 s before the waiting view starts to appear
// at 0.2 s.
constexpr float kRevealDelay = 0.2f;

// A failed save is logged and otherwise ignored: the new choice still holds in g_QNConfig while
// the program runs.
void SaveOptions()
{
    if (g_QNConfig && !g_QNConfig->Save())
        _QNLog::Instance().Write(_QNLog::Error, "The friendly match choice could not be saved to config.bin");
}

_QNGUITextBox* MakeLabel(const char* text, int size)
{
    auto* label = new _QNGUITextBox();
    label->SetFont("1", size);
    label->SetColor(255, 255, 255, 200);
    label->SetText(text);
    label->FitToWidth(9999.0f);
    return label;
}

}  // namespace

_QNFriendlyMatchWindow::_QNFriendlyMatchWindow() : _QNAwaitingMatchWindow(kFriendly)
{
}

// The base call comes first because the lines after it work on the title and the _waiting view.
void _QNFriendlyMatchWindow::BuildUI()
{
    _QNAwaitingMatchWindow::BuildUI();
    SetTitle(screens::Text("FriendlyMatch"));
    // Hidden, not removed: OnCreateGame shows this same view again.
    _waiting->_visible = false;
    // OnClosing takes a set flag to mean that an invitation is out, so it has to be clear while
    // the set-up page shows.
    _searching = false;
    _timeLimit = kWaitSeconds;
    BuildSetup();
}

// A null argument leaves the id and the name as they were, which at first is 0 and empty.
void _QNFriendlyMatchWindow::SetData(void* data)
{
    const auto* player = static_cast<const _QNOnlinePlayer*>(data);
    if (!player)
        return;
    _friendId = static_cast<int>(player->GetId());
    // A std::string must not be built from a null pointer, so a missing name becomes an empty one.
    _friendName = player->GetName() ? player->GetName() : "";
    SetStatus(screens::Format("AwaitingFriendDescription", {_friendName}).c_str());
}

// ---- the set-up page ----

_QNGUITextBox* _QNFriendlyMatchWindow::AddCaption(const char* key, float y)
{
    // Uses _setup and _captionX, so BuildSetup has to set both before it adds its first caption.
    auto* caption = new _QNGUITextBox();
    caption->SetFont("2", ByDevice(14, 23));
    caption->SetColor(255, 255, 255, 230);
    caption->SetOutline(true);
    caption->SetOutlineColor(0, 0, 0, 100);
    caption->SetText(screens::Text(key));
    caption->FitToWidth(9999.0f);
    _setup->AddSubview(caption);
    caption->SetPosition(_captionX, y);
    return caption;
}

// Lays the rows out from top to bottom, each placed from the measured height of the one above, so
// moving a row means following the y values through. The tiles and the create button hang from the
// bottom edge instead.
void _QNFriendlyMatchWindow::BuildSetup()
{
    _setup = screens::MakeContainer();
    AddContent(_setup);
    _setup->SetLayout(kLayoutFill, 0.0f, ByDevice(14.0f, 25.0f), 0.0f, 0.0f);

    auto* panda = new _QNGUIImage();
    panda->SetImage("panda_1.png");
    panda->SetSize(ByDevice(132.0f, 198.0f), ByDevice(139.0f, 208.0f));
    _setup->AddSubview(panda);
    panda->SetPosition(ByDevice(9.0f, 70.0f), ByDevice(0.0f, 10.0f));
    // The text column starts to the right of the picture: 9 + 132 + 10 = 151 on a phone and 70 +
    // 198 + 20 = 288 on a tablet. The controls stand 20 further in.
    _captionX = panda->GetMarginX() + panda->GetWidth() + ByDevice(10.0f, 20.0f);
    const float controlsX = _captionX + 20.0f;
    auto controlsY = [](const _QNGUITextBox* caption) {
        return caption->GetMarginY() + caption->GetHeight() + ByDevice(5.0f, 10.0f);
    };

    // The lengths: radio boxes with their value under them on a thin line.
    _QNGUITextBox* caption = AddCaption("SelectLengthDescription", 0.0f);
    float y = controlsY(caption);
    const float step = ByDevice(30.0f, 50.0f);
    float bottom = y, boxWidth = 0.0f;
    for (int i = 0; i < kLengthCount; ++i)
    {
        const std::string value = FriendlyLengths[i] == kEndlessLength ? "\u221E" : std::to_string(FriendlyLengths[i]);
        // The index i ties the box to FriendlyLengths[i]; OnLengthChanged gets it back from the
        // box's _tag.
        _QNCheckBox* box = screens::MakeValueBox(i, MakeLabel(value.c_str(), ByDevice(13, 18)), true);
        boxWidth = box->GetBox()->GetWidth();
        box->SetCallbacks(new _QNDefaultCallback<_QNFriendlyMatchWindow>(this, &_QNFriendlyMatchWindow::OnLengthChanged),
                          new _QNDefaultCheckCallback<_QNFriendlyMatchWindow>(this, &_QNFriendlyMatchWindow::MayToggleLength));
        _setup->AddSubview(box);
        box->SetPosition(controlsX + step * static_cast<float>(i), y);
        bottom = std::max(bottom, y + box->GetHeight());
        _lengthBoxes[i] = box;
    }
    auto* line = new _QNGUIComponent();
    line->SetBackgroundColor(252, 230, 163, 255);
    // Six boxes have five gaps, so the line is 150 long on a phone and 250 on a tablet. Starting
    // half a box in, it runs from the middle of the first box to the middle of the last.
    line->SetSize(step * (kLengthCount - 1), 1.0f);
    _setup->AddSubview(line);
    // The line is added after the boxes and would otherwise lie across them.
    _setup->SendSubviewToBack(line);
    line->SetPosition(controlsX + std::floor(boxWidth / 2.0f), y + ByDevice(9.0f, 12.0f));

    caption = AddCaption("SelectStyleDescription", bottom + ByDevice(0.0f, 5.0f));
    _variantBox = new _QNComboBox();
    for (int variant = 0; variant < kOfferedVariants; ++variant)
        _variantBox->AddItem(GetVariantName(variant), variant);
    // Selected before the callback is attached, so that filling in the stored variant is not taken
    // for a change by the user.
    _variantBox->SelectById(g_QNConfig ? g_QNConfig->_friendlyMatchVariant : 1);
    _variantBox->SetChangeCallback(
        new _QNDefaultCallback<_QNFriendlyMatchWindow>(this, &_QNFriendlyMatchWindow::OnVariantChanged));
    _setup->AddSubview(_variantBox);
    _variantBox->SetPosition(controlsX, controlsY(caption));

    caption = AddCaption("SelectMatchForMoneyDescription", _variantBox->GetMarginY() + _variantBox->GetHeight());
    _moneyBox = new _QNCheckBox();
    _moneyBox->_swallowTouches = false;
    _moneyBox->SetLabel(MakeLabel(screens::Text("SelectMatchForMoney"), ByDevice(16, 20)), false);
    // Set before the callback exists, because OnMoneyChanged flips the stored flag without looking
    // at the box: a call from here would invert the setting.
    _moneyBox->SetChecked(g_QNConfig && g_QNConfig->_friendlyMatchForMoney);
    _moneyBox->SetCallbacks(new _QNDefaultCallback<_QNFriendlyMatchWindow>(this, &_QNFriendlyMatchWindow::OnMoneyChanged),
                            nullptr);
    _setup->AddSubview(_moneyBox);
    // A phone has no room for this row's box under its caption, where the tiles begin: beside the
    // caption it stays clear of them, when it fits there.
    const float besideX = caption->GetMarginX() + caption->GetWidth() + 20.0f;
    if (!screens::IsTablet() && besideX + _moneyBox->GetWidth() <= _setup->GetWidth())
        _moneyBox->SetPosition(besideX, caption->GetMarginY() +
                                            std::floor((caption->GetHeight() - _moneyBox->GetBox()->GetHeight()) / 2.0f));
    else
        _moneyBox->SetPosition(controlsX, controlsY(caption));

    _tiles = new _QNSpinner();
    _tiles->_swallowTouches = false;
    _tiles->SetSize(_setup->GetWidth(), ByDevice(87.0f, 168.0f));
    _setup->AddSubview(_tiles);
    _tiles->SetAlignment(kLayoutLeft | kLayoutBottom, 0.0f, ByDevice(20.0f, 60.0f));

    _createButton = new _QNGreenButton(kGreenNewGame);
    _createButton->SetText(screens::Text("CreateNewGame"), 1, 1);
    _createButton->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNFriendlyMatchWindow>(this, &_QNFriendlyMatchWindow::OnCreateGame));
    _setup->AddSubview(_createButton);
    _createButton->SetAlignment(kLayoutCenterX | kLayoutBottom, 0.0f, ByDevice(10.0f, 20.0f));

    // Comes last, since it works on the length boxes and the spinner made above.
    RebuildChoices();
}

void _QNFriendlyMatchWindow::RebuildChoices()
{
    const bool money = g_QNConfig && g_QNConfig->_friendlyMatchForMoney;
    // Without a configuration the length is 0, which matches no box. With 5 stored, box 2 is
    // checked; turning money on checks box 0 instead, but the 5 stays stored and is found again
    // when money is turned off.
    const int length = g_QNConfig ? g_QNConfig->_friendlyMatchLength : 0;
    for (int i = 0; i < kLengthCount; ++i)
    {
        // For money a match is one point long; the stored length comes back without money.
        _lengthBoxes[i]->SetChecked(money ? i == 0 : FriendlyLengths[i] == length);
        _lengthBoxes[i]->SetEnabled(!money || i == 0);
    }

    _tiles->Clear();
    const bool wooden = g_QNConfig && g_QNConfig->_woodenBoardByDefault;
    if (money)
        for (int i = 0; i < kQuickBetCount; ++i)
            _tiles->AddItem(MakeBetTile(i, false));
    else
        for (int board = 1; board <= (wooden ? 1 : kBoardCount); ++board)
            _tiles->AddItem(MakeBoardTile(wooden ? 1 : board));
    // The stake is already an index from 0, while the skin counts from 1: skin 3 starts at tile 2.
    const int start = !g_QNConfig ? 0 : money ? g_QNConfig->_stake : g_QNConfig->GetBoardSkin() - 1;
    _tiles->Start(start, new _QNDefaultCallback<_QNFriendlyMatchWindow>(this, &_QNFriendlyMatchWindow::OnTileChanged));
}

// Makes the boxes act as radio buttons: the checked one cannot be tapped off, so a choice can move
// but not vanish.
bool _QNFriendlyMatchWindow::MayToggleLength(_QNCheckBox* box)
{
    return box && !box->IsChecked();
}

// Clears the other boxes by hand and then stores the length. In a match for money box 0 is the one
// enabled box and is already checked, so MayToggleLength keeps a tap from storing 1 over the
// remembered length.
void _QNFriendlyMatchWindow::OnLengthChanged(void* argument)
{
    auto* box = static_cast<_QNCheckBox*>(argument);
    if (!box || box->_tag < 0 || box->_tag >= kLengthCount)
        return;
    for (_QNCheckBox* other : _lengthBoxes)
        if (other != box)
            other->SetChecked(false);
    if (g_QNConfig)
        g_QNConfig->_friendlyMatchLength = FriendlyLengths[box->_tag];
}

void _QNFriendlyMatchWindow::OnVariantChanged(void*)
{
    // An unchanged variant ends here, which spares a write of the configuration file.
    const int variant = _variantBox->GetSelectedId();
    if (!g_QNConfig || variant == g_QNConfig->_friendlyMatchVariant)
        return;
    g_QNConfig->_friendlyMatchVariant = variant;
    SaveOptions();
}

void _QNFriendlyMatchWindow::OnMoneyChanged(void*)
{
    if (!g_QNConfig)
        return;
    // The box started out equal to this flag, so flipping the flag at each change keeps the two in
    // step.
    g_QNConfig->_friendlyMatchForMoney = !g_QNConfig->_friendlyMatchForMoney;
    RebuildChoices();
}

void _QNFriendlyMatchWindow::OnTileChanged(void* argument)
{
    auto* spinner = static_cast<_QNSpinner*>(argument);
    if (!spinner || !g_QNConfig)
        return;
    const int selection = spinner->GetSelectedIndex();
    // The same index is a stake or a board, depending on the flag under which RebuildChoices
    // filled the tiles. An index out of range leaves the stored value alone.
    if (g_QNConfig->_friendlyMatchForMoney)
    {
        if (IsQuickBet(selection))
            g_QNConfig->_stake = selection;
    }
    else if (selection >= 0 && selection < kBoardCount)
        g_QNConfig->SetBoardSkin(selection + 1);
}

// ---- the invitation ----

bool _QNFriendlyMatchWindow::OnCreateGame(_QNGUIComponent*)
{
    const bool money = g_QNConfig && g_QNConfig->_friendlyMatchForMoney;
    const int bet = g_QNConfig ? g_QNConfig->_stake : 0;
    if (money)
    {
        // An invalid stake ends the attempt with the set-up page still open. The check also guards
        // the QuickBets[bet] lookup below.
        if (!IsQuickBet(bet))
            return true;
        const _QNMyPlayer* me = g_QNNetworkClient ? g_QNNetworkClient->_session : nullptr;
        if (me && me->GetMoney() < QuickBets[bet])
        {
            screens::PlaySound("chip_denied");
            if (g_QNGUIManager)
                g_QNGUIManager->ShowNotEnoughMoneyAlert(screens::Text("NoMoneyException"), kScreenNone);
            return true;
        }
    }
    StartSearch();
    SetExpectedTime(kWaitSeconds);
    const int variant = g_QNConfig ? g_QNConfig->_friendlyMatchVariant : 1;
    GetSubtitle()->SetText(GetVariantName(variant));

    _waiting->_visible = true;
    _waiting->FadeIn(nullptr, true, kFade)->SetDelay(kRevealDelay);
    _setup->FadeOut(nullptr, false, kFade)->_hideTargetAtEnd = true;
    // Disabled at once, because the fade takes 0.15 s and a second tap on the create button in
    // that time could send a second invitation.
    _setup->_enabled = false;

    if (screens::IsSignedIn())
    {
        auto* packet = new _QNNetworkPacket(64);
        packet->WriteInt(_friendId);
        packet->WriteBool(money);
        packet->WriteByte(variant);
        // What the screen showed: a match for money is one point long.
        packet->WriteInt(money ? FriendlyLengths[0] : (g_QNConfig ? g_QNConfig->_friendlyMatchLength : 1));
        // One byte with two meanings, told apart by the money flag sent earlier: an index into
        // QuickBets, not the sum itself, or a board skin counted from 1.
        packet->WriteByte(money ? bet : (g_QNConfig ? g_QNConfig->GetBoardSkin() : 1));
        g_QNNetworkClient->Send(kPacketInvite, packet);
    }
    return true;
}

void _QNFriendlyMatchWindow::OnClosing()
{
    // Read before the base class closes, since that call may change the flag.
    const bool invited = _searching;
    _QNAwaitingMatchWindow::OnClosing();
    if (invited && screens::IsSignedIn())
    {
        auto* packet = new _QNNetworkPacket(64);
        // Id 0 stands where the friend's id would be, and no match options follow it.
        packet->WriteInt(0);
        g_QNNetworkClient->Send(kPacketInvite, packet);
    }
}

std::vector<int> _QNFriendlyMatchWindow::TipCandidates() const
{
    // Variants 0 and 5 count as narde, the ones between them do not, so exactly one of the two
    // arguments of TipsFor is true.
    const int variant = g_QNConfig ? g_QNConfig->_friendlyMatchVariant : 1;
    const bool narde = variant == kNarde || variant == kNardegammon;
    return TipsFor(!narde, narde);
}
