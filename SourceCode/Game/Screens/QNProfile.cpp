/*
 * Shows a player's profile from a server packet and lets the signed-in player, in the menu, change
 * his photo and name. BuildUI reads the packet, which settles _editable, builds the pages and then
 * connects the event and server callbacks. The two pages share one plate, which ShowPage carries
 * between them. A rename works on a draft: OnChangeName sets the real player aside in
 * _savedPlayer, typing and colour picks alter _player, and OnRenamed or OnCancelRename brings the
 * saved one back. A new photo passes through picker, upload and server answer before the account
 * takes it.
 */
#include "QNProfile.h"

#include "QNAlertPressedFrame.h"
#include "QNBackButton.h"
#include "QNButtonStateDescription.h"
#include "QNCallback.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFormat.h"
#include "QNGUI.h"
#include "QNGUIButton.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIEditBox.h"
#include "QNGUIHyperTextBox.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUIMoveAnimation.h"
#include "QNGUIScaleAnimation.h"
#include "QNGUITextBox.h"
#include "QNGUIVBox.h"
#include "QNGreenButton.h"
#include "QNKeyCode.h"
#include "QNKeyPressCallback.h"
#include "QNMyPlayer.h"
#include "QNNameRules.h"
#include "QNNetworkCallback.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNOnlinePlayer.h"
#include "QNPhoto.h"
#include "QNPlacement.h"
#include "QNPlatformClock.h"
#include "QNPlayerStandard.h"
#include "QNQuestionMark.h"
#include "QNScreensCommon.h"
#include "QNSelectPhoto.h"
#include "QNServerFields.h"
#include "QNTextInput.h"
#include "QNTimerManager.h"
#include "QNTouchCallback.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using screens::ByDevice;
using screens::PlaySound;
using screens::Text;

namespace {

// Compared with the manager's current kind in ReadProfile: one's own profile can be edited only
// over that screen.
constexpr int kScreenMenuKind = 0;
constexpr int kRelationFriend = 1;
constexpr int kRelationBlackList = 3;
constexpr float kLargePhotoSeconds = 0.15f;
constexpr float kPickerDelay = 0.35f;
constexpr float kUploadDelay = 0.01f;
constexpr uint64_t kAlertAvatarBlocked = 0x484;
constexpr uint64_t kAlertAvatarModerated = 0x0A;

// Takes the tablet's value first, while ByDevice wants the phone's first. T is deduced from both
// arguments, so they must have the same type.
template <typename T>
T TabletOrPhone(T tablet, T phone)
{
    return ByDevice(phone, tablet);
}

// Where a component scaled about its centre ends on its parent.
float VisualRight(const _QNGUIComponent* c)
{
    return c->GetX() + c->GetWidth() * (0.5f + 0.5f * c->GetScaleX());
}
// GetY and GetHeight are the unscaled ones here: a part 100 high at y 10 with scale 0.85 ends at
// 10 + 100 * 0.925 = 102.5, not at 110.
float VisualBottom(const _QNGUIComponent* c)
{
    return c->GetY() + c->GetHeight() * (0.5f + 0.5f * c->GetScaleY());
}

// Null unless someone is signed in, so callers test the result before they use it.
_QNMyPlayer* Account()
{
    return screens::IsSignedIn() ? g_QNNetworkClient->_session : nullptr;
}

// Takes the packet over: without a network client it is freed here, so callers must not touch it
// afterwards.
void Send(int type, _QNNetworkPacket* packet)
{
    if (g_QNNetworkClient)
        g_QNNetworkClient->Send(type, packet);
    else
        delete packet;
}

_QNGUITextBox* OutlinedText(const char* font, int size, float alpha, float outline)
{
    auto* text = new _QNGUITextBox();
    text->SetFont(font, size);
    text->SetColor(255, 255, 255, alpha);
    text->SetOutline(true);
    text->SetOutlineColor(0, 0, 0, outline);
    return text;
}

// Carries over the id, name, photo and colour, which is what the plate and the rename work with;
// other fields of the new player keep their defaults.
std::unique_ptr<_QNOnlinePlayer> CopyOf(const _QNOnlinePlayer& player)
{
    auto copy = std::make_unique<_QNOnlinePlayer>();
    copy->SetId(player.GetId());
    copy->SetName(player.GetName());
    copy->SetPhoto(player.GetPhoto());
    copy->SetColor(player.GetColor());
    return copy;
}

}  // namespace

// The packet is only kept here; BuildUI reads it later through ReadProfile.
_QNProfile::_QNProfile(_QNNetworkPacket* packet) : _packet(packet)
{
    _type = kWindowProfile;
    _style = kAlertNotification;
}

_QNProfile::~_QNProfile()
{
    // The timers, the event subscription and the packet handlers call back into this window, so
    // each is withdrawn before the object goes.
    _photoTimer.Cancel();
    _nameTimer.Cancel();
    // The overlay's time-out is bound to this window.
    if (_renameWaiting && g_QNGUIManager)
        g_QNGUIManager->HideBusyOverlay();
    if (g_QNEventBus)
        g_QNEventBus->Unsubscribe(kEventPhotoPicked, this);
    // The same three types that BuildUI registers; a type added there has to be added here too.
    if (g_QNNetworkClient)
        for (int type : {kPacketPhotoAccepted, name_rules::kPacketCheckAnswer, kPacketRenamed})
            g_QNNetworkClient->RemoveHandler(type, this);
    // The page not shown is no child of the window.
    for (_QNGUIComponent* page : {_mainPage, _renamePage})
        if (page && !page->GetParent())
            delete page;
}

_QNBaseWindow* _QNProfile::Make(_QNNetworkPacket* packet)
{
    // Only a received packet 22 makes a profile.
    if (!packet || packet->GetMode() != _QNPacket::Mode::Read)
    {
        // The packet is owned by this function from the call on, so a refused one is freed here.
        // Deleting null does nothing.
        delete packet;
        return nullptr;
    }
    return new _QNProfile(packet);
}

// Ties the window kind to Make, so that asking for a window of this kind ends in a _QNProfile.
void _QNProfile::Register()
{
    SetWindowFactory(kWindowProfile, &_QNProfile::Make);
}

// ---- texts of the rows ----

std::string _QNProfile::GameTimeText(int minutes)
{
    // Whole hours, rounded down: 125 minutes give 2 and the word for 2 hours. From 59 minutes down
    // the text is "< 1 " with the word for one hour.
    if (minutes > 59)
        return std::to_string(minutes / 60) + " " + LookupCountText("hours", minutes / 60);
    return std::string("< 1 ") + LookupCountText("hours", 1);
}

int _QNProfile::JoinDays(int64_t joined, int64_t now)
{
    // The difference as the 32-bit number the server's clock works in.
    const int32_t difference = static_cast<int32_t>(static_cast<uint32_t>(joined - now));
    // Widened to 64 bits before the sign is dropped, as the lowest 32-bit number has no positive
    // counterpart in 32 bits. The order of the two times does not matter.
    const int64_t seconds = std::llabs(static_cast<int64_t>(difference));
    // Rounds up to whole days: 0 seconds give 0, 1 second and 86400 seconds give 1, and 86401 give
    // 2.
    return static_cast<int>((seconds + 86399) / 86400);
}

// The number goes in twice, as the count that selects the text and as the value printed in it.
std::string _QNProfile::JoinDaysText(int days)
{
    return screens::FormatCount("JoinDays", days, {days});
}

// The first kind with points decides, in the order weekly, custom, classic. With 0, 7 and 20 the
// custom medal is shown although classic has more points. The last image is left for a player with
// sit-and-go points alone.
const char* _QNProfile::MedalImage(int weekly, int custom, int classic)
{
    if (weekly != 0)
        return "icon_medal_5.png";
    if (custom != 0)
        return "icon_medal_3.png";
    if (classic != 0)
        return "icon_medal_4.png";
    return "icon_medal_2.png";
}

// One line for each kind that has points, ended by a line break. With 12 sit-and-go and 3 weekly
// points the text has two lines; with four zeros it is empty, and AddStatRow then adds no question
// mark.
std::string _QNProfile::TournamentHelp(int sitGo, int classic, int weekly, int custom)
{
    std::string help;
    const struct
    {
        const char* glyph;
        const char* key;
        int count;
    } lines[] = {{"⟴", "SitGoTournament", sitGo},
                 {"⟶", "ClassicTournament", classic},
                 {"⟷", "WeeklyTournament", weekly},
                 {"⟵", "CustomTournament", custom}};
    for (const auto& line : lines)
        if (line.count != 0)
        {
            // snprintf cuts a line to 319 bytes and the closing zero, so a long translation is
            // shortened and cannot overrun the buffer.
            char text[320];
            std::snprintf(text, sizeof text, "%s%s - %i\n", line.glyph, Text(line.key), line.count);
            help += text;
        }
    return help;
}

// ---- building ----

void _QNProfile::ReadProfile(_QNPacket& packet)
{
    // The reads follow the packet's layout, so their order and widths are fixed: one read moved,
    // dropped or widened shifts the fields after it.
    _player = std::make_unique<_QNOnlinePlayer>();
    _player->SetId(packet.ReadInt());
    _player->SetName(ReadServerText(packet).c_str());
    _player->SetColor(packet.ReadByte());
    _joined = packet.ReadLong();
    // These three values are not used here but have to be read to reach the rating behind them.
    packet.ReadByte();
    packet.ReadInt();
    packet.ReadInt();
    _rating = packet.ReadFloat();
    _winShare = packet.ReadInt();
    _player->SetPhoto(ReadServerText(packet).c_str());
    _minutes = packet.ReadInt();
    _relation = packet.ReadByte();
    // The order is sit-and-go, classic, weekly, custom; BuildMainPage relies on these indexes.
    for (int& points : _points)
        points = packet.ReadInt();

    _QNMyPlayer* account = Account();
    // Editing needs both the signed-in player's own id and the menu screen. One's own profile
    // opened elsewhere is shown read-only and leaves the account as it is.
    _editable = false;
    if (account && account->GetId() == _player->GetId())
    {
        _editable = g_QNGUIManager && g_QNGUIManager->_currentKind == kScreenMenuKind;
        if (_editable)
        {
            // The packet holds the server's current data, so the account's copy is brought up to
            // date with it.
            account->SetName(_player->GetName());
            account->SetColor(_player->GetColor());
            account->SetPhoto(_player->GetPhoto());
        }
    }
}

// The order matters: ReadProfile sets _editable, which the pages depend on; the main page creates
// the plate and photo button that the rename page, ShowPlayer and ShowPage use; the callbacks come
// last, when the parts they touch exist.
void _QNProfile::BuildUI()
{
    _QNBaseAlertWindow::BuildUI();
    SetTitle(Text("Profile"));
    auto* back = new _QNBackButton();
    back->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNProfile>(this, &_QNProfile::OnBackTapped));
    AddSubview(back);
    _backButton = back;

    // An empty player stands in when there is no packet, so that the code below can use _player
    // without a test.
    _player = std::make_unique<_QNOnlinePlayer>();
    if (_packet)
        ReadProfile(*_packet);
    BuildMainPage();
    if (_editable)
        BuildRenamePage();
    // An editable profile takes no taps on the close button; the back button still leads to
    // OnCloseButton.
    SetCloseButtonTouchable(!_editable);
    ShowPlayer();
    ShowPage(0);

    if (g_QNEventBus)
        g_QNEventBus->Subscribe(kEventPhotoPicked, new _QNDefaultCallback<_QNProfile>(this, &_QNProfile::OnPhotoPicked));
    if (g_QNNetworkClient)
    {
        g_QNNetworkClient->AddHandler(kPacketPhotoAccepted,
                                      new _QNPacketCallback<_QNProfile>(this, &_QNProfile::OnPhotoAccepted));
        g_QNNetworkClient->AddHandler(name_rules::kPacketCheckAnswer,
                                      new _QNPacketCallback<_QNProfile>(this, &_QNProfile::OnNameChecked));
        g_QNNetworkClient->AddHandler(kPacketRenamed, new _QNPacketCallback<_QNProfile>(this, &_QNProfile::OnRenamed));
    }
}

// Leaves by the same route as the close button, with the sound added.
bool _QNProfile::OnBackTapped(_QNGUIComponent*)
{
    PlaySound("button_sound");
    OnCloseButton();
    return true;
}

// A field that had the focus before the window opened lets go of it.
void _QNProfile::Show()
{
    _QNBaseAlertWindow::Show();
    if (g_QNGUI)
        g_QNGUI->DropFocus();
}

// Lays out the label, the plate and the stats column, and for an editable profile the rename
// button. The plate comes first among the measured parts, as the column and the button are placed
// from its scaled edges.
void _QNProfile::BuildMainPage()
{
    const float width = _content->GetWidth();
    _mainPage = screens::MakeContainer();
    _mainPage->SetSize(width, _content->GetHeight() - TabletOrPhone(25.0f, 14.0f));
    _mainPage->SetPosition(0.0f, TabletOrPhone(25.0f, 14.0f));

    // The relation, or the id for the player himself and for privileged viewers.
    const _QNMyPlayer* account = Account();
    const int privilege = account ? account->GetChatExempt() : 0;
    const char* label = nullptr;
    // Declared out here because label may point into this string, which must still exist when
    // SetText reads it.
    std::string id;
    float colour[4] = {255, 255, 255, 200};
    // A friend or blocked player is named as such to a viewer without privilege. A privileged
    // viewer sees the id instead, as does the player himself in the menu; for a stranger viewed
    // without privilege there is no label.
    if ((_relation == kRelationFriend || _relation == kRelationBlackList) && privilege == 0)
    {
        label = Text(_relation == kRelationFriend ? "YourFriend" : "InBlackList");
        const float friendColour[4] = {113, 198, 57, 240}, blackColour[4] = {242, 75, 75, 240};
        std::copy_n(_relation == kRelationFriend ? friendColour : blackColour, 4, colour);
    }
    else if (privilege > 0 || _editable)
    {
        id = "ID: " + std::to_string(_player->GetId());
        label = id.c_str();
    }
    if (label)
    {
        _label = OutlinedText("2", TabletOrPhone(16, 12), colour[3], 100);
        _label->SetColor(colour[0], colour[1], colour[2], colour[3]);
        _label->SetHorizontalAlignment(1);
        _label->SetSize(width, static_cast<float>(TabletOrPhone(20, 15)));
        _label->SetText(label);
        _mainPage->AddSubview(_label);
        _label->SetPosition(0.0f, 2.0f);
    }

    _plate = new _QNPlayerStandard();
    // Scaled before VisualRight and VisualBottom are asked, since both work from the current
    // scale. The smaller plate leaves room for the rename button on phones.
    if (TabletOrPhone(false, true) && _editable)
        _plate->SetScale(0.85f);
    _mainPage->AddSubview(_plate);
    _plate->SetPosition(TabletOrPhone(50.0f, 15.0f), TabletOrPhone(31.0f, _editable ? 11.0f : 16.0f));
    _photoButton = _plate->GetPhoto();
    // The edge the eye sees, so the column keeps its distance from the plate even when that is
    // scaled down.
    const float plateRight = VisualRight(_plate);
    // A phone's stats column starts level with the label: the label goes over the plate instead,
    // where it stays clear of the rows' captions.
    if (_label && TabletOrPhone(false, true))
    {
        _label->SetSize(_plate->GetWidth(), _label->GetHeight());
        _label->SetPosition(_plate->GetX(), 2.0f);
    }

    _stats = new _QNGUIVBox();
    _stats->SetSize(220.0f, _mainPage->GetHeight());
    _mainPage->AddSubview(_stats);
    _stats->SetPosition(plateRight + TabletOrPhone(50.0f, 10.0f), TabletOrPhone(30.0f, 10.0f));
    char value[64];
    // Two decimals, so 1523.456 is shown as 1523.46.
    std::snprintf(value, sizeof value, "%.2f", static_cast<double>(_rating));
    AddStatRow("eloScore", value, Text("QuestionElo"));
    std::snprintf(value, sizeof value, "%i%%", _winShare);
    AddStatRow("winCount", value, nullptr);
    AddStatRow("GameTime", GameTimeText(_minutes), nullptr);
    AddStatRow("JoinDate", JoinDaysText(JoinDays(_joined, PlatformWallClock())), nullptr);
    // Added as 64-bit numbers, so four large counts cannot overflow. The row is left out when the
    // sum is not above zero.
    const int64_t sum = static_cast<int64_t>(_points[0]) + _points[1] + _points[2] + _points[3];
    if (sum > 0)
    {
        const std::string help = TournamentHelp(_points[0], _points[1], _points[2], _points[3]);
        _QNGUIComponent* row = AddStatRow("TournamentPoints", std::to_string(sum), help.c_str());
        auto* medal = new _QNGUIImage();
        // The arguments are in MedalImage's order, weekly, custom, classic, and not in that of the
        // array.
        medal->SetImage(MedalImage(_points[2], _points[3], _points[1]));
        const float side = TabletOrPhone(33.0f, 22.0f);
        medal->SetSize(side, side);
        row->AddSubview(medal);
        medal->SetAlignment(kLayoutLeft | kLayoutCenterY, 10.0f, TabletOrPhone(8.0f, 5.0f));
    }

    if (_editable)
    {
        _changeName = new _QNGreenButton(kGreenAlert);
        _changeName->SetText(Text("ChangeName"), 1, 1);
        _changeName->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNProfile>(this, &_QNProfile::OnChangeName));
        _mainPage->AddSubview(_changeName);
        const float plateCentre = _plate->GetX() + _plate->GetWidth() / 2.0f;
        // Centred under the plate and rounded down to a whole unit. On phones it is pulled up 14
        // over the plate's lower edge.
        _changeName->SetPosition(std::floor(plateCentre - _changeName->GetWidth() / 2.0f),
                                 VisualBottom(_plate) + TabletOrPhone(0.0f, -14.0f));
    }
}

// Builds a caption with a framed value below it, and a question mark beside the frame when help is
// neither null nor empty. The row is appended to _stats, which must exist by then, and is returned
// so that the caller can add to it, as the medal does.
_QNGUIComponent* _QNProfile::AddStatRow(const char* caption, const std::string& value, const char* help)
{
    auto* row = screens::MakeContainer();
    _QNGUITextBox* title = OutlinedText("2", TabletOrPhone(16, 11), 255, 100);
    title->SetColor(252, 230, 163, 255);
    title->SetText(Text(caption));
    // Has to come before GetHeight is used to place the frame below the caption.
    title->FitToWidth(9999.0f);
    row->AddSubview(title);
    title->SetPosition(0.0f, 0.0f);

    const float boxWidth = TabletOrPhone(150.0f, 117.0f), boxHeight = TabletOrPhone(22.0f, 16.0f);
    auto* box = new _QNGUITextBox();
    box->SetFont("2", TabletOrPhone(22, 16));
    box->SetColor(255, 255, 255, 255);
    box->SetHorizontalAlignment(1);
    box->SetVerticalAlignment(1);
    box->SetSize(boxWidth, boxHeight);
    box->SetText(value.c_str());
    _QNAlertPressedFrame* frame = _QNAlertPressedFrame::Wrap(box, 0, 0, 0, 0);
    row->AddSubview(frame);
    frame->SetPosition(0.0f, title->GetHeight() - TabletOrPhone(3.0f, 1.0f));
    if (help && *help)
    {
        auto* mark = new _QNQuestionMark(2);
        mark->SetHelpText(help);
        row->AddSubview(mark);
        // Centred on the frame's height and then nudged: a mark 20 high beside a frame 30 high
        // starts 5 below the frame's top, plus 2 on tablets or 3 on phones.
        mark->SetPosition(frame->GetX() + frame->GetWidth() + TabletOrPhone(-5.0f, -3.0f),
                          frame->GetY() + std::floor((frame->GetHeight() - mark->GetHeight()) / 2.0f) +
                              TabletOrPhone(2.0f, 3.0f));
    }
    // The extra 50 gives the question mark room inside the row, whose width would otherwise end
    // with the frame.
    row->SetSize(frame->GetWidth() + 50.0f, frame->GetY() + frame->GetHeight());
    // The first row starts flush with the top of the column; the gap goes between rows.
    if (_stats->GetSubviewCount() == 0)
        _stats->AppendWithGap(row, 0.0f);
    else
        _stats->AppendWithGap(row, TabletOrPhone(5.0f, 2.0f));
    return row;
}

// Stacks its parts from top to bottom, with y carrying the lower edge of the last one. It takes
// its size and position from the main page and its left edge from the plate, so BuildMainPage must
// have run.
void _QNProfile::BuildRenamePage()
{
    _renamePage = screens::MakeContainer();
    _renamePage->SetSize(_mainPage->GetWidth(), _mainPage->GetHeight());
    _renamePage->SetPosition(_mainPage->GetX(), _mainPage->GetY());
    const float plateRight = VisualRight(_plate);
    // The column starts 10 right of the plate on tablets and 2 on phones, so taking off 70 or 30
    // leaves a margin of 60 or 28 at the content's right edge.
    const float width = _content->GetWidth() - plateRight - TabletOrPhone(70.0f, 30.0f);
    const float left = plateRight + TabletOrPhone(10.0f, 2.0f);

    _QNGUITextBox* title = OutlinedText("2", TabletOrPhone(22, 14), 200, 100);
    title->SetMultiline(true);
    title->SetText(Text("SelectYourNewName"));
    title->FitToWidth(width);
    _renamePage->AddSubview(title);
    title->SetPosition(left, TabletOrPhone(12.0f, 10.0f));
    float y = title->GetY() + title->GetHeight() + TabletOrPhone(5.0f, 2.0f);

    _nameInput = new _QNTextInput(0);
    _nameInput->SetWidth(width);
    _QNGUIEditBox* box = _nameInput->GetEditBox();
    box->SetPlaceholder(Text("NicknamePlaceholder"), 152, 131, 122, 255);
    box->SetMaxLength(name_rules::kMaxLength);
    box->SetChangeCallback(new _QNDefaultCallback<_QNProfile>(this, &_QNProfile::OnNameChanged));
    box->SetKeyboardCallback(new _QNDefaultCallback<_QNProfile>(this, &_QNProfile::OnNameKeyboard));
    box->SetKeyPressCallback(new _QNDefaultKeyPressCallback<_QNProfile>(this, &_QNProfile::OnNameKey));
    _renamePage->AddSubview(_nameInput);
    _nameInput->SetPosition(left, y);

    _colourButton = new _QNGUIButton();
    // Square, with the field's height as its side, so it fits the right end of the field it is
    // placed in.
    _colourButton->SetSize(_nameInput->GetHeight(), _nameInput->GetHeight());
    _QNButtonStateDescription gear;
    gear.SetName("icon_settings.png", _QNGUIButton::kNormal);
    gear.width = gear.height = 21.0f;
    gear.layoutFlags = kLayoutCenterX | kLayoutCenterY;
    _colourButton->AddImageState(gear);
    _colourButton->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNProfile>(this, &_QNProfile::ShowColourPicker));
    _nameInput->AddSubview(_colourButton);
    _colourButton->SetAlignment(kLayoutRight | kLayoutCenterY, 0.0f, 0.0f);
    y += _nameInput->GetHeight();

    _nameStatus = OutlinedText("2", TabletOrPhone(18, 12), 255, 170);
    _nameStatus->SetSize(width, static_cast<float>(TabletOrPhone(22, 15)));
    // Hidden until SetStatus has something to say. Its height is counted in y all the same, so the
    // note and the buttons do not move when it appears.
    _nameStatus->_visible = false;
    _renamePage->AddSubview(_nameStatus);
    _nameStatus->SetPosition(left, y - 3.0f);
    y = _nameStatus->GetY() + _nameStatus->GetHeight();

    auto* note = new _QNGUIHyperTextBox();
    note->SetFont("1", TabletOrPhone(18, 11));
    note->SetMultiline(true);
    note->SetColor(255, 255, 255, 130);
    note->SetLinkColor(87, 193, 79, 170);
    // The price serves as the count that selects the text and as the number printed in it.
    note->SetText(screens::FormatCount("SelectYourNewNameAttention", kRenamePrice, {kRenamePrice}).c_str());
    note->FitToWidth(width);
    _renamePage->AddSubview(note);
    note->SetPosition(left, y + TabletOrPhone(10.0f, 0.0f));
    y = note->GetY() + note->GetHeight();

    auto* proceed = new _QNGreenButton(kGreenAlert);
    proceed->SetText(Text("Continue"), 1, 1);
    proceed->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNProfile>(this, &_QNProfile::OnContinue));
    _renamePage->AddSubview(proceed);
    proceed->SetPosition(std::floor(left + (width - proceed->GetWidth()) / 2.0f), y + TabletOrPhone(30.0f, 20.0f));
    y = proceed->GetY() + proceed->GetHeight();

    auto* cancel = new _QNGreenButton(kGreenAlert | kGreenLookDisabled);
    cancel->SetText(Text("Cancel"), 1, 1);
    cancel->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNProfile>(this, &_QNProfile::OnCancelRename));
    _renamePage->AddSubview(cancel);
    cancel->SetPosition(std::floor(left + (width - cancel->GetWidth()) / 2.0f), y + TabletOrPhone(20.0f, 10.0f));
}

void _QNProfile::ShowPage(int index)
{
    // Both pages are detached first, so at most one has a parent. The destructor relies on that to
    // tell which page it must delete itself.
    for (_QNGUIComponent* page : {_mainPage, _renamePage})
        if (page && page->GetParent())
            page->RemoveFromParent();
    // The rename page exists only in an editable profile; without it index 1 shows the main page.
    _QNGUIComponent* page = index == 1 && _renamePage ? _renamePage : _mainPage;
    _page = page == _renamePage ? 1 : 0;
    if (!page)
        return;
    // The one plate moves to the page being shown. It keeps its position, and as both pages have
    // the same origin it stays in place on screen.
    if (_plate->GetParent())
        _plate->RemoveFromParent();
    // Behind the page's own parts: the rename button overlaps its lower edge on phones.
    page->AddSubview(_plate, 0);
    AddContent(page);
}

void _QNProfile::ShowPlayer()
{
    // Side 0 (blue) for oneself, 1 (red) for another player; kind 3: an online player.
    const _QNMyPlayer* account = Account();
    const bool own = account && account->GetId() == _player->GetId();
    // Has to be called again whenever _player becomes another object or its data changes, as the
    // plate is filled from it here.
    _plate->SetPlayer(own ? 0 : 1, _player.get(), 3, _editable);
    if (_editable)
    {
        // The photo button's tag is the account's id, and its three callbacks are the start and
        // the two possible ends of a photo change.
        _photoButton->_tag = static_cast<int>(account->GetId());
        _photoButton->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNProfile>(this, &_QNProfile::OnPhotoTapped));
        _photoButton->SetUploadedCallback(new _QNDefaultCallback<_QNProfile>(this, &_QNProfile::OnPhotoUploaded));
        _photoButton->SetFailedCallback(new _QNDefaultCallback<_QNProfile>(this, &_QNProfile::OnPhotoUploadFailed));
    }
    else if (_QNGUIComponent* area = _plate->GetTouchArea())
        area->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNProfile>(this, &_QNProfile::ShowLargePhoto));
}

// ---- the photo ----

bool _QNProfile::OnPhotoTapped(_QNGUIComponent*)
{
    // The account's photo text decides what a tap does: "blocked" gets a notice and nothing more,
    // a text of 32 characters gets a question first, and the rest, an empty one included, opens
    // the picker at once.
    const _QNMyPlayer* account = Account();
    if (!account || !_editable)
        return true;
    const std::string photo = account->GetPhoto() ? account->GetPhoto() : "";
    if (photo == "blocked")
    {
        PlaySound("button_sound");
        if (g_QNGUIManager)
            g_QNGUIManager->ShowMessageAlert(Text("AlertAttention"), Text("AvatarBlocked"), Text("OK"), nullptr, nullptr,
                                             kAlertAvatarBlocked);
        return true;
    }
    if (photo.size() == 32)
    {
        PlaySound("button_sound");
        if (g_QNGUIManager)
            g_QNGUIManager->ShowMessageAlert(Text("AlertAttention"), Text("AvatarModerated"), Text("Cancel"), Text("Yes"),
                                             new _QNDefaultCallback<_QNProfile>(this, &_QNProfile::OnModeratedAnswer),
                                             kAlertAvatarModerated);
        return true;
    }
    _photoButton->ShowPicker();
    return true;
}

void _QNProfile::OnModeratedAnswer(void* button)
{
    // Tag 1 is the "Yes" button, the second of the two. Cancel, a null button or a missing timer
    // manager leaves the photo alone.
    if (!button || static_cast<_QNGUIComponent*>(button)->_tag != 1 || !g_QNTimerManager)
        return;
    // Cancelled first so that one timer at most is pending; the same handle also serves the upload
    // delay.
    _photoTimer.Cancel();
    _photoTimer = g_QNTimerManager->Schedule(new _QNDefaultCallback<_QNProfile>(this, &_QNProfile::OnPickerTimer), nullptr,
                                             false, kPickerDelay);
}

void _QNProfile::OnPickerTimer(void*)
{
    // The timer has run, so its handle is cleared before the picker opens.
    _photoTimer.Reset();
    _photoButton->ShowPicker();
}

void _QNProfile::OnPhotoPicked(void* packet)
{
    // The record is ours from here on; a pick for a profile that cannot take it is freed.
    std::unique_ptr<_QNPacket> picture(static_cast<_QNPacket*>(packet));
    if (!picture || !_editable || !g_QNTimerManager)
        return;
    // A second pick within the delay replaces the first: its timer is cancelled, and the
    // assignment frees the older record.
    _photoTimer.Cancel();
    _pendingPhoto = std::move(picture);
    _photoTimer = g_QNTimerManager->Schedule(new _QNDefaultCallback<_QNProfile>(this, &_QNProfile::OnUploadPending),
                                             nullptr, false, kUploadDelay);
}

void _QNProfile::OnUploadPending(void*)
{
    _photoTimer.Reset();
    // Moved into a local, so the member is empty again before the upload starts and the record is
    // freed when this function returns.
    std::unique_ptr<_QNPacket> picture = std::move(_pendingPhoto);
    if (picture)
        _photoButton->UploadPhoto(*picture);
}

void _QNProfile::OnPhotoUploaded(void* name)
{
    // If the session ended during the upload there is nobody to set the photo for, and the upload
    // counts as failed.
    if (!g_QNNetworkClient || !Account())
    {
        OnPhotoUploadFailed(nullptr);
        return;
    }
    const char* photo = static_cast<const char*>(name);
    // The profile's own player takes the name now; the account follows in OnPhotoAccepted, once
    // the server has agreed.
    _player->SetPhoto(photo);
    auto* packet = new _QNNetworkPacket(64);
    // A null or empty name is sent as a single space.
    packet->WriteString(photo && *photo ? photo : " ");
    Send(kPacketPhoto, packet);
}

// The answer's content is not read: the accepted name is the one OnPhotoUploaded left in _player.
// The packet is freed here, and the event tells other parts to show the new data.
bool _QNProfile::OnPhotoAccepted(_QNNetworkPacket* packet)
{
    if (g_QNGUIManager)
        g_QNGUIManager->HideBusyOverlay();
    if (_QNMyPlayer* account = Account())
        account->SetPhoto(_player->GetPhoto());
    if (g_QNEventBus)
        g_QNEventBus->Post(kEventPlayerDataChanged, nullptr);
    delete packet;
    return true;
}

// Ends the wait and reports the error; the account keeps its photo, as it is changed only in
// OnPhotoAccepted.
void _QNProfile::OnPhotoUploadFailed(void*)
{
    if (!g_QNGUIManager)
        return;
    g_QNGUIManager->HideBusyOverlay();
    g_QNGUIManager->ShowMessageAlert(Text("AlertError"), Text("ErrorWebText"), Text("OK"), nullptr, nullptr, 0);
}

bool _QNProfile::ShowLargePhoto(_QNGUIComponent*)
{
    // The dark cover with the photo is made on the first tap and found again by its tag
    // afterwards, because hiding it only makes it invisible.
    _QNGUIComponent* cover = FindSubviewByTag(kLargePhotoTag);
    _QNPhoto* large = nullptr;
    if (!cover)
    {
        cover = new _QNGUIComponent();
        cover->_tag = kLargePhotoTag;
        cover->_enabled = true;
        cover->_touchable = true;
        cover->SetBackgroundColor(0, 0, 0, 127);
        cover->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNProfile>(this, &_QNProfile::HideLargePhoto));
        AddSubview(cover);
        cover->FillParent();
        large = new _QNPhoto();
        large->_spinnerEnabled = false;
        cover->AddSubview(large);
    }
    else
    {
        // The cast relies on the photo being the cover's first child, as it was added above.
        large = static_cast<_QNPhoto*>(cover->GetSubview(0));
    }
    cover->_visible = true;
    cover->FadeIn(nullptr, true, kLargePhotoSeconds);

    // From the plate's photo, where it stands on screen, to 256 wide.
    const float* photo = _photoButton->GetBounds();
    // Bounds are left, top, right, bottom on screen; subtracting the window's corner turns them
    // into positions inside the window.
    const float* window = GetBounds();
    const float width = photo[2] - photo[0], height = photo[3] - photo[1];
    large->SetSize(width, height);
    large->SetPosition(photo[0] - window[0], photo[1] - window[1]);
    large->SetPhoto(_player->GetPhotoFileName(false, true).c_str(), _QNPhoto::kServerPhoto);
    large->SetPhoto(_player->GetPhotoFileName(true, true).c_str(), _QNPhoto::kServerPhoto);
    // A photo 64 wide is scaled by 256 / 64 = 4. A width of zero keeps scale 1 and avoids the
    // division.
    const float scale = width > 0 ? kLargePhotoWidth / width : 1.0f;
    large->ScaleTo(nullptr, scale, kLargePhotoSeconds);
    if (TabletOrPhone(false, true))
    {
        // Scaled about its centre: keep the enlarged photo 10 from the screen's left and top.
        const float grownLeft = photo[0] - (width * scale - width) / 2.0f;
        const float grownTop = photo[1] - (height * scale - height) / 2.0f;
        // With 64 wide at screen x 20 and scale 4, the grown left edge is 20 - 96 = -76, so dx is
        // 86 and the edge lands on 10. A photo with room enough gets 0 and does not move.
        const float dx = std::max(0.0f, 10.0f - grownLeft), dy = std::max(0.0f, 10.0f - grownTop);
        large->MoveTo(nullptr, large->GetX() + dx, large->GetY() + dy, kLargePhotoSeconds);
    }
    return true;
}

bool _QNProfile::HideLargePhoto(_QNGUIComponent*)
{
    _QNGUIComponent* cover = FindSubviewByTag(kLargePhotoTag);
    if (!cover || cover->GetSubviewCount() == 0)
        return true;
    // The cover stays visible while it fades; OnLargePhotoHidden switches it off at the end.
    cover->FadeOut(new _QNDefaultCallback<_QNProfile>(this, &_QNProfile::OnLargePhotoHidden), false, kLargePhotoSeconds);
    auto* large = cover->GetSubview(0);
    large->ScaleTo(nullptr, 1.0f, kLargePhotoSeconds);
    if (TabletOrPhone(false, true))
    {
        const float* photo = _photoButton->GetBounds();
        const float* window = GetBounds();
        // Only phones shifted the photo when it grew, so only there does it have to travel back to
        // the plate.
        large->MoveTo(nullptr, photo[0] - window[0], photo[1] - window[1], kLargePhotoSeconds);
    }
    return true;
}

void _QNProfile::OnLargePhotoHidden(void*)
{
    if (_QNGUIComponent* cover = FindSubviewByTag(kLargePhotoTag))
        cover->_visible = false;
}

// ---- the rename page ----

const char* _QNProfile::NameText() const
{
    // A missing field or a null text becomes "", so callers can read the first character without a
    // test.
    const char* text = _nameInput ? _nameInput->GetEditBox()->GetText() : nullptr;
    return text ? text : "";
}

bool _QNProfile::OnChangeName(_QNGUIComponent*)
{
    if (!_renamePage)
        return true;
    // The real player is set aside untouched and a copy becomes the draft, which is what makes
    // Cancel possible.
    _savedPlayer = std::move(_player);
    _player = CopyOf(*_savedPlayer);
    ShowPlayer();
    _nameInput->GetEditBox()->SetText("");
    SetStatus(nullptr, false);
    // No photo change during a rename; OnRenamed and OnCancelRename switch the button on again.
    _photoButton->SetEnabled(false);
    ShowPage(1);
    PlaySound("button_sound");
    return true;
}

void _QNProfile::OnNameChanged(void*)
{
    _player->SetName(NameText());
    _plate->SetPlayer(0, _player.get(), 3, _editable);
    // The timer is restarted before CheckName runs, so that call finds it active and judges the
    // text on the device only. Without a timer manager no timer is active, and the server is asked
    // at each change.
    _nameTimer.Cancel();
    if (g_QNTimerManager)
        _nameTimer = g_QNTimerManager->Schedule(new _QNDefaultCallback<_QNProfile>(this, &_QNProfile::OnNameTimer), nullptr,
                                                false, name_rules::kCheckDelay);
    CheckName();
}

void _QNProfile::OnNameTimer(void*)
{
    // Cleared before the check, since CheckName does not ask the server while the timer is active.
    _nameTimer.Reset();
    CheckName();
}

void _QNProfile::CheckName()
{
    // The tag says whether the server has been asked about the present text: 0 makes OnNameChecked
    // ignore an answer to an earlier one, 1 lets it through.
    _nameInput->_tag = 0;
    const char* text = NameText();
    // The device's own rules come first; their status shows at once, and a name they turn down
    // need not reach the server.
    const name_rules::Verdict verdict = name_rules::Judge(text, _nameInput->GetEditBox()->GetFont());
    SetStatus(verdict.status, verdict.error);
    // The server is asked once the typing pauses.
    if (!verdict.askServer || _nameTimer.IsActive())
        return;
    _nameInput->_tag = 1;
    auto* packet = new _QNNetworkPacket(64);
    packet->WriteString(text, " ");
    Send(name_rules::kPacketCheck, packet);
}

// Shows the text of the key in red for an error or green otherwise; a null key hides the line.
void _QNProfile::SetStatus(const char* key, bool error)
{
    if (!_nameStatus)
        return;
    if (!key)
    {
        _nameStatus->_visible = false;
        return;
    }
    _nameStatus->SetText(Text(key));
    if (error)
        _nameStatus->SetColor(242, 75, 75, 240);
    else
        _nameStatus->SetColor(113, 198, 57, 240);
    _nameStatus->_visible = true;
}

bool _QNProfile::OnNameChecked(_QNNetworkPacket* packet)
{
    // True means the name is free, so it is turned round for SetStatus, whose flag marks an error.
    const bool free = packet->ReadBool();
    delete packet;
    // An answer that comes while new typing waits for its pause is for an older text.
    if (_nameInput && _nameInput->_tag == 1)
        SetStatus(free ? "TheNameIsAvailable" : "TheNameExists", !free);
    return true;
}

bool _QNProfile::OnNameKey(int32_t keyCode, _QNGUIComponent*)
{
    switch (keyCode)
    {
    case 36:
        // Taken without doing anything.
        return true;
    case kKeyReturn:
        _nameInput->GetEditBox()->Unfocus();
        return true;
    case kKeyKeyboardHidden:
        // Phones keep the focus when the keyboard goes; on both kinds of device null then tells
        // the window that no field needs room above a keyboard.
        if (TabletOrPhone(true, false))
            _nameInput->GetEditBox()->Unfocus();
        MoveAboveKeyboard(nullptr);
        return true;
    default:
        return false;
    }
}

void _QNProfile::OnNameKeyboard(void* editBox)
{
    MoveAboveKeyboard(static_cast<_QNGUIComponent*>(editBox));
}

// Three outcomes: an empty field bounces with a toast, a name the rules refuse gets an error
// alert, and an acceptable one leads to a question naming the price. Nothing is sent before that
// question is answered.
bool _QNProfile::OnContinue(_QNGUIComponent*)
{
    _nameInput->GetEditBox()->Unfocus();
    const char* text = NameText();
    if (!*text)
    {
        PlayBounce(_nameInput);
        if (g_QNGUIManager)
        {
            // The toast stands at the field's centre, raised by 20 or 5: a field from 100 to 140
            // in height puts it at 100 on tablets and 115 on phones.
            const float* b = _nameInput->GetBounds();
            g_QNGUIManager->ShowToast(Text("NicknamePlaceholder"), true, (b[0] + b[2]) / 2.0f,
                                      (b[1] + b[3]) / 2.0f - TabletOrPhone(20.0f, 5.0f), 2.5f, 255, 255, 255, 255);
        }
        PlaySound("chip_denied");
        return true;
    }
    if (!g_QNGUIManager)
        return true;
    if (name_rules::IsAcceptable(text, _nameInput->GetEditBox()->GetFont()))
    {
        PlaySound("request");
        const std::string question = screens::FormatCount("ApproveChangingName", kRenamePrice, {text, kRenamePrice});
        g_QNGUIManager->ShowMessageAlert(Text("AlertAttention"), question.c_str(), Text("Cancel"), Text("Yes"),
                                         new _QNDefaultCallback<_QNProfile>(this, &_QNProfile::OnConfirmRename), 0);
        return true;
    }
    PlaySound("chip_denied");
    g_QNGUIManager->ShowMessageAlert(Text("AlertError"), Text("IncorrectNickname"), Text("OK"), nullptr, nullptr, 0);
    return true;
}

void _QNProfile::OnConfirmRename(void* button)
{
    // Only "Yes", tag 1, goes on; otherwise the rename page stays as it was.
    if (!button || static_cast<_QNGUIComponent*>(button)->_tag != 1)
        return;
    // With a time-out: a lost answer would otherwise leave the overlay over every screen.
    _renameWaiting = g_QNGUIManager != nullptr && g_QNGUIManager->GetBusyOverlay() == nullptr;
    if (g_QNGUIManager)
        g_QNGUIManager->ShowBusyOverlay(nullptr, new _QNDefaultCallback<_QNProfile>(this, &_QNProfile::OnRenameTimeout),
                                        kRenameTimeout);
    auto* packet = new _QNNetworkPacket(64);
    packet->WriteString(NameText(), " ");
    // The colour picked in the draft travels with the name, as one byte.
    packet->WriteByte(static_cast<uint8_t>(_player->GetColor()));
    Send(kPacketRename, packet);
}

// The draft and the rename page stay, so the player can press Continue again.
void _QNProfile::OnRenameTimeout(void*)
{
    _renameWaiting = false;
    if (!g_QNGUIManager)
        return;
    g_QNGUIManager->HideBusyOverlay();
    g_QNGUIManager->ShowMessageAlert(Text("AlertError"), Text("ErrorWebText"), Text("OK"), nullptr, nullptr, 0);
}

bool _QNProfile::OnRenamed(_QNNetworkPacket* packet)
{
    // The saved player exists only while a rename is open; otherwise the account is left alone and
    // just the page is put back.
    if (_savedPlayer)
    {
        // The name is taken from the server's answer, not from the field, while the colour comes
        // from the draft. The draft must therefore be read before the move below frees it.
        const std::string name = ReadServerText(*packet);
        _savedPlayer->SetName(name.c_str());
        _savedPlayer->SetColor(_player->GetColor());
        _player = std::move(_savedPlayer);
        if (_QNMyPlayer* account = Account())
        {
            account->SetName(_player->GetName());
            account->SetColor(_player->GetColor());
        }
        if (g_QNEventBus)
            g_QNEventBus->Post(kEventPlayerDataChanged, nullptr);
    }
    _photoButton->SetEnabled(true);
    // Has to follow the swap, so that the plate shows the renamed player and no longer the draft.
    ShowPlayer();
    _renameWaiting = false;
    if (g_QNGUIManager)
        g_QNGUIManager->HideBusyOverlay();
    PlaySound("magic_wind");
    ShowPage(0);
    delete packet;
    return true;
}

// Moving the saved player back frees the draft with its typed name and picked colour. Cancelling
// the timer keeps a check that was still waiting from being sent.
bool _QNProfile::OnCancelRename(_QNGUIComponent*)
{
    if (_savedPlayer)
        _player = std::move(_savedPlayer);
    _nameTimer.Cancel();
    _photoButton->SetEnabled(true);
    ShowPlayer();
    PlaySound("button_sound");
    ShowPage(0);
    return true;
}

bool _QNProfile::ShowColourPicker(_QNGUIComponent*)
{
    PlaySound("button_sound");
    _nameInput->GetEditBox()->Unfocus();
    // The lambda makes a new callback at each call, so the grid can give its swatches one apiece.
    // The popover opens at the colour button.
    name_rules::ShowColourGrid(_colourButton, [this] {
        return new _QNDefaultTouchCallback<_QNProfile>(this, &_QNProfile::OnColourPicked);
    });
    return true;
}

bool _QNProfile::OnColourPicked(_QNGUIComponent* swatch)
{
    // The swatch's tag is its colour; null leaves the old one. Only the draft changes here, so
    // Cancel undoes the pick as well.
    if (swatch)
        _player->SetColor(swatch->_tag);
    _plate->SetPlayer(0, _player.get(), 3, _editable);
    if (g_QNGUIManager)
        g_QNGUIManager->HidePopover();
    return true;
}
