/*
 * Builds a window listing one tournament from a server packet and lets the player open its games.
 * BuildUI makes the scroll list, then BuildRows reads the packet front to back and adds a row for
 * each piece as it goes, so the order of the reads is the packet's layout. A game row keeps its
 * game id in the tag of its eye button, and the sign of that id decides in OnEyeTap whether a
 * preview opens at once or the server is asked for the room first.
 */
#include "QNTournamentInfo.h"

#include "QNCallback.h"
#include "QNDevicePair.h"
#include "QNFormat.h"
#include "QNGUIButton.h"
#include "QNGUIPulseAnimation.h"
#include "QNGUITextBox.h"
#include "QNGUIVBox.h"
#include "QNNetworkCallback.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNScreensCommon.h"
#include "QNServerFields.h"
#include "QNServerManager.h"
#include "QNTextFit.h"

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float kBrown[3] = {120, 59, 29};
// The fewest bytes of a prize entry, a round and a game: the counts stop where the record does.
constexpr uint64_t kPrizeBytes = 16;
// A round is at least two Ints, its number and its game count: 2 * 4 = 8.
constexpr uint64_t kRoundBytes = 8;
constexpr uint64_t kGameBytes = 16;

_QNGUITextBox* MakeText(const char* font, const char* text, int alignment)
{
    auto* box = new _QNGUITextBox();
    box->SetFont(font, TabletOrPhone(18, 16));
    box->SetColor(kBrown[0], kBrown[1], kBrown[2], 255);
    box->SetHorizontalAlignment(alignment);
    box->SetVerticalAlignment(1);
    box->SetText(text);
    return box;
}

// The box's own text shortened to the width.
void Shorten(_QNGUITextBox* box, float width)
{
    // Copied first, because ShowShortened replaces the text of the very box this pointer comes
    // from.
    const std::string text = box->GetText() ? box->GetText() : "";
    ShowShortened(box, text.c_str(), width);
}

}  // namespace

_QNTournamentInfo::_QNTournamentInfo(_QNNetworkPacket* packet) : _packet(packet)
{
    _type = kWindowTournamentInfo;
    _style = kRegistration;
}

_QNTournamentInfo::~_QNTournamentInfo()
{
    // The handler calls back into this window, so it has to go before the window does. It is there
    // only after a tap on the eye of a game with a positive id.
    if (_watching && g_QNNetworkClient)
        g_QNNetworkClient->RemoveHandler(kPacketRoom, this);
}

_QNBaseWindow* _QNTournamentInfo::Make(_QNNetworkPacket* packet)
{
    return new _QNTournamentInfo(packet);
}

void _QNTournamentInfo::Register()
{
    SetWindowFactory(kWindowTournamentInfo, &_QNTournamentInfo::Make);
}

void _QNTournamentInfo::BuildUI()
{
    _QNBaseScrollWindow::BuildUI();
    SetTitle(screens::Text("Information"));
    _list = new _QNGUIVBox();
    _list->_enabled = true;
    _list->_touchable = true;
    _list->SetPosition(TabletOrPhone(92.0f, 46.0f), TabletOrPhone(52.0f, 25.0f));
    _list->SetSize(TabletOrPhone(590.0f, 295.0f), TabletOrPhone(429.0f, 216.0f));
    _list->ShowScrollbar(true);
    _list->SetScrollbarStyle(0);
    _list->SetScrollbarInFront(false);
    AddContent(_list);
    // Reading moves the packet's position, so the rows can be built from it just once.
    if (_packet)
        BuildRows(*_packet);
}

// Puts the row into the list before handing it back, since the callers lay out their texts from
// its final width, not from the 1 set here. The row count goes up here too, and AddGameRow takes
// its stripes from it.
_QNGUIComponent* _QNTournamentInfo::AppendRow(float height)
{
    auto* row = new _QNGUIComponent();
    row->_enabled = true;
    row->_touchable = true;
    row->_swallowTouches = false;
    row->SetSize(1.0f, height);
    _list->AppendFullWidth(row);
    ++_rowCount;
    return row;
}

_QNGUIComponent* _QNTournamentInfo::AddTextRow(const char* text)
{
    _QNGUIComponent* row = AppendRow(TabletOrPhone(18.0f, 16.0f));
    _QNGUITextBox* box = MakeText("1", text, 0);
    row->AddSubview(box);
    box->SetSize(row->GetWidth() - TabletOrPhone(10.0f, 5.0f), row->GetHeight());
    box->SetAlignment(kLayoutLeft | kLayoutCenterY, TabletOrPhone(10.0f, 5.0f), 0.0f);
    Shorten(box, box->GetWidth());
    return row;
}

void _QNTournamentInfo::AddHeaderRow(const char* text)
{
    _QNGUIComponent* row = AppendRow(22.0f);
    auto* band = new _QNGUIComponent();
    band->SetBackgroundColor(136, 203, 112, 76);
    band->SetAlpha(130);
    row->AddSubview(band);
    band->FillParent();
    _QNGUITextBox* box = MakeText("1", text, 0);
    row->AddSubview(box);
    box->SetSize(row->GetWidth() - TabletOrPhone(10.0f, 5.0f), row->GetHeight());
    box->SetAlignment(kLayoutLeft | kLayoutCenterY, TabletOrPhone(10.0f, 5.0f), 0.0f);
}

void _QNTournamentInfo::AddPrizeRow(const char* left, const char* right)
{
    _QNGUIComponent* row = AppendRow(TabletOrPhone(18.0f, 16.0f));
    _QNGUITextBox* name = MakeText("1", left, 0);
    row->AddSubview(name);
    _QNGUITextBox* prize = MakeText("2", right, 2);
    row->AddSubview(prize);
    // The prize is measured first and keeps its full width; the name gets what is left. In a row
    // 295 wide with a prize 60 wide that is 295 - 60 - 15 - 10 = 210.
    const float prizeWidth = prize->FitToWidth(9999.0f).first;
    prize->SetSize(prizeWidth, row->GetHeight());
    prize->SetAlignment(kLayoutRight | kLayoutCenterY, 15.0f, 0.0f);
    name->SetSize(row->GetWidth(), row->GetHeight());
    name->SetAlignment(kLayoutLeft | kLayoutCenterY, 5.0f, 0.0f);
    Shorten(name, row->GetWidth() - prizeWidth - 15.0f - 10.0f);
}

void _QNTournamentInfo::AddGameRow(const char* first, const char* second, const char* score, int32_t gameId)
{
    _QNGUIComponent* row = AppendRow(TabletOrPhone(22.0f, 20.0f));
    const float width = row->GetWidth(), height = row->GetHeight();
    // The count already includes this row and also runs over text, header and prize rows, so the
    // stripe follows the place in the whole list and not the game's place in its round.
    if (_rowCount % 2 == 1)
        row->SetBackgroundColor(255, 244, 180, 76);

    _QNGUITextBox* scoreText = MakeText("1", score, 1);
    row->AddSubview(scoreText);
    const float scoreWidth = scoreText->FitToWidth(9999.0f).first;
    scoreText->SetSize(scoreWidth, height);
    scoreText->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0.0f, 0.0f);
    scoreText->SetAlpha(std::string(score) == "0:0" ? 100.0f : 255.0f);
    // The score stands in the middle and the names share the sides. In a row 295 wide with a score
    // 25 wide, scoreLeft is 135: the first name takes 130, right-aligned towards the score, and
    // the second starts at 135 + 25 + 5 = 165.
    const float scoreLeft = std::floor((width - scoreWidth) / 2.0f);

    _QNGUITextBox* firstText = MakeText("1", first, 2);
    row->AddSubview(firstText);
    firstText->SetSize(scoreLeft - 5.0f, height);
    firstText->SetAlignment(kLayoutLeft | kLayoutCenterY, 0.0f, 0.0f);
    Shorten(firstText, scoreLeft - 5.0f);

    float eyeWidth = 0.0f;
    // Zero means no eye, and the second name may then run to the row's edge. Otherwise the eye's
    // width is kept free at the right.
    if (gameId != 0)
    {
        const float side = TabletOrPhone(22.0f, 19.0f);
        auto* eye = new _QNGUIButton();
        _QNButtonStateDescription look;
        look.SetName("icon_eye.png", _QNGUIButton::kNormal);
        look.colorMode = _QNButtonStateDescription::kStateBrightness;
        eye->AddImageState(look);
        eye->SetSize(side, side);
        // OnEyeTap finds the game by this tag, sign included.
        eye->_tag = gameId;
        eye->SetTapThrottle(true);
        eye->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNTournamentInfo>(this, &_QNTournamentInfo::OnEyeTap));
        row->AddSubview(eye);
        eye->SetAlignment(kLayoutRight | kLayoutCenterY, 0.0f, 0.0f);
        // A positive id is a game still being played, and its eye pulses; a negative one is a
        // finished game, and its eye stays still.
        if (gameId > 0)
        {
            _QNGUIPulseAnimation* pulse = eye->Pulse();
            pulse->_period = 1.0f;
            pulse->_colorAmplitude = -0.7f;
            pulse->_pulseAlpha = true;
        }
        eyeWidth = side;
    }
    _QNGUITextBox* secondText = MakeText("1", second, 0);
    row->AddSubview(secondText);
    const float secondLeft = scoreLeft + scoreWidth + 5.0f;
    secondText->SetSize(width - secondLeft - eyeWidth, height);
    secondText->SetAlignment(kLayoutLeft | kLayoutCenterY, secondLeft, 0.0f);
    Shorten(secondText, width - secondLeft - eyeWidth);
}

// Each value must be read even when it is not shown, and in this order; a skipped or moved read
// would shift everything after it.
void _QNTournamentInfo::BuildRows(_QNNetworkPacket& packet)
{
    AddTextRow("");
    const int32_t number = packet.ReadInt();
    const std::string key = ReadServerText(packet);
    const std::string name = key.empty() ? std::string() : CutServerName(screens::Text(key.c_str()));
    AddTextRow((std::to_string(number) + ". " + name).c_str());
    const int32_t players = packet.ReadInt();
    const int64_t date = packet.ReadLong();
    const int status = packet.ReadByte();
    const QNOwnedText dateText = FormatDateTime(date, false);
    AddTextRow(screens::Format("Date:", {dateText ? dateText.get() : ""}).c_str());
    AddTextRow(screens::Format("Players:", {players}).c_str());
    // Any status other than 0 and 1 shows as canceled.
    const char* statusKey = status == 1 ? "Finished" : status == 0 ? "Ongoing" : "Canceled";
    AddTextRow(screens::Format("Status:", {screens::Text(statusKey)}).c_str());

    // The prize block is read for a finished tournament alone. For other statuses the next Int is
    // already the number of rounds.
    if (status == 1)
    {
        const int64_t prizes = CappedCount(packet, packet.ReadInt(), kPrizeBytes);
        for (int64_t i = 0; i < prizes; ++i)
        {
            // This Int and the one after the name are not shown, but they have to be consumed to
            // reach the prize.
            packet.ReadInt();
            const std::string winner = ReadServerText(packet);
            packet.ReadInt();
            const int32_t prize = packet.ReadInt();
            // The first entry is the winner, so its name also goes above the table. Without
            // entries neither the winner line nor the prize header appears.
            if (i == 0)
            {
                AddTextRow((std::string(screens::Text("Winner")) + " " + winner).c_str());
                AddTextRow("");
                AddHeaderRow(screens::Text("Prize:"));
            }
            // Each place's own prize: the winner's alert text would say "Your prize" to everybody.
            AddPrizeRow((std::to_string(i + 1) + ". " + winner).c_str(),
                        screens::FormatCount("TournamentPrize", prize, {prize}).c_str());
        }
    }
    AddTextRow("");

    const int64_t rounds = CappedCount(packet, packet.ReadInt(), kRoundBytes);
    // The cap on the count reckons with rounds without games. Rounds that have games use up more,
    // so the packet can end before the count does.
    for (int64_t r = 0; r < rounds && packet.GetRemaining() > 0; ++r)
    {
        const int32_t round = packet.ReadInt();
        AddHeaderRow((std::string(screens::Text("Tour")) + " " + std::to_string(round)).c_str());
        const int64_t games = CappedCount(packet, packet.ReadInt(), kGameBytes);
        for (int64_t g = 0; g < games; ++g)
        {
            // Read into variables one by one, because C++ does not fix the order in which the
            // arguments of a call are evaluated.
            const std::string first = ReadServerText(packet);
            const std::string second = ReadServerText(packet);
            const std::string score = ReadServerText(packet);
            int32_t gameId = packet.ReadInt();
            // No room carries the magnitude of the smallest Int: nothing to watch there.
            if (gameId == INT32_MIN)
                gameId = 0;
            AddGameRow(first.c_str(), second.c_str(), score.c_str(), gameId);
        }
    }
}

bool _QNTournamentInfo::OnEyeTap(_QNGUIComponent* sender)
{
    screens::PlaySound("button_sound");
    const int32_t id = sender ? sender->_tag : 0;
    // A finished game carries its room number negated: -250 opens the preview of room 250 without
    // sending the watch packet.
    if (id < 0)
    {
        if (g_QNServerManager)
            g_QNServerManager->OpenRoomPreview(-id);
    }
    else if (id > 0 && g_QNNetworkClient)
    {
        ShowBusy(nullptr, nullptr, 60.0f);
        // Registered before the packet goes out, so that the answer finds its handler. The busy
        // overlay stays until OnRoomAnswer hides it or its 60 seconds are over.
        g_QNNetworkClient->AddHandler(kPacketRoom,
                                      new _QNPacketCallback<_QNTournamentInfo>(this, &_QNTournamentInfo::OnRoomAnswer));
        _watching = true;
        auto* packet = new _QNNetworkPacket(64);
        packet->WriteInt(id);
        g_QNNetworkClient->Send(kPacketWatch, packet);
    }
    return true;
}

bool _QNTournamentInfo::OnRoomAnswer(_QNNetworkPacket* packet)
{
    // The room number is taken out first, since the packet is deleted here.
    const int32_t room = packet->ReadInt();
    delete packet;
    HideBusy();
    if (g_QNServerManager)
        g_QNServerManager->OpenRoomPreview(room);
    return true;
}
