/*
 * Shows the account's friends in a table and keeps it in step with the server. OnShow or a change
 * of friends leads to RequestFriends; the answer reaches OnFriendsList, which updates the
 * account's own entries and keeps just their sorted ids in _friends. The table methods look each
 * id up again when they fill a row. A tap stores _selectedFriendId, and the menu's handlers work
 * from that id. Since the page holds ids and not pointers, an entry released in the meantime is
 * simply not found. Build has to run before a list can be shown.
 */
#include "QNFriendsLobbyPage.h"

#include "QNAlertPressedFrame.h"
#include "QNBaseAlertObject.h"
#include "QNCallback.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNGUIPulseAnimation.h"
#include "QNGUITable.h"
#include "QNGUITableCell.h"
#include "QNGUITextBox.h"
#include "QNGreenButton.h"
#include "QNIntent.h"
#include "QNMyPlayer.h"
#include "QNNetworkCallback.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNOnlinePlayer.h"
#include "QNPhoto.h"
#include "QNPopupMenu.h"
#include "QNScreensCommon.h"
#include "QNServerFields.h"
#include "QNTableCallback.h"
#include "QNText.h"
#include "QNTouchCallback.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string>

using screens::ByDevice;

namespace {

constexpr float kFadeIn = 0.3f;
// Int id, String nickname, String photo, Byte colour, Bool online, Int match id.
constexpr std::uint64_t kFriendRecordBytes = 18;

// Takes the tablet's value first, the reverse of ByDevice. Both arguments have the same type, so a
// swapped pair compiles without complaint: TabletOrPhone(54, 38) is 54 on a tablet and 38 on a
// phone.
template <typename T>
T TabletOrPhone(T tablet, T phone)
{
    return ByDevice(phone, tablet);
}

// Null while nobody is signed in, so callers test the result. They ask again each time instead of
// keeping the pointer, since the session can end between two calls.
_QNMyPlayer* Account()
{
    return screens::IsSignedIn() ? g_QNNetworkClient->_session : nullptr;
}

// Sends a packet with one Int, or an empty one when withValue is false, in which case value is
// ignored. Without a client no packet is made, so nothing is left over to release.
void Send(int type, std::int32_t value, bool withValue)
{
    if (!g_QNNetworkClient)
        return;
    auto* packet = new _QNNetworkPacket(64);
    if (withValue)
        packet->WriteInt(value);
    g_QNNetworkClient->Send(type, packet);
}

// The invite-a-friend offer waits in the alert queue with the server's record; the record goes
// with the model when the queue drops it unseen (the alert's view takes it over when built).
class InviteOfferModel : public _QNBaseAlertObject
{
public:
    explicit InviteOfferModel(_QNNetworkPacket* record) { SetUserData(record); }
    // The cast is needed: the user data is an untyped pointer, and deleting it as such would not
    // run the packet's destructor. Whoever takes the record over has to clear the user data, or it
    // is deleted twice. A cleared pointer does no harm here.
    ~InviteOfferModel() override { delete static_cast<_QNNetworkPacket*>(GetUserData()); }
};

// Turns a name into lower-cased code points, so that CompareNames goes character by character and
// not byte by byte. A null name gives an empty list, which sorts first.
std::vector<std::uint32_t> CodePoints(const char* name)
{
    std::string folded = name ? name : "";
    // Byte by byte in the C locale: only A to Z change, multi-byte characters stay as they are.
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    std::vector<std::uint32_t> points;
    const char* at = folded.c_str();
    const char* end = at + folded.size();
    // The loop relies on DecodeUtf8 returning at least 1, even for a malformed byte: a step of 0
    // would never reach the end.
    while (at < end)
    {
        std::uint32_t point = 0;
        at += DecodeUtf8(at, end, point);
        points.push_back(point);
    }
    return points;
}

}  // namespace

_QNFriendsLobbyPage::_QNFriendsLobbyPage() = default;

// The handlers and subscriptions hold a pointer to this page, so they have to go before it does; a
// later packet or event would call into a dead object. The client and the bus are each tested
// because either may already be gone.
_QNFriendsLobbyPage::~_QNFriendsLobbyPage()
{
    if (g_QNNetworkClient)
    {
        g_QNNetworkClient->RemoveHandler(kPacketFriendsList, this);
        g_QNNetworkClient->RemoveHandler(kPacketInviteOffer, this);
    }
    if (g_QNEventBus)
    {
        g_QNEventBus->Unsubscribe(kEventFriendChanged, this);
        g_QNEventBus->Unsubscribe(kEventDisconnected, this);
    }
    DeleteTable(_table);
}

// The table starts out hidden and fully transparent, and OnFriendsList fades it in with the first
// list. The two subscriptions last as long as the page, while the packet handlers are added with
// the requests.
void _QNFriendsLobbyPage::Build()
{
    _table = AddTable(this);
    _table->_visible = false;
    _table->SetAlpha(0);
    if (g_QNEventBus)
    {
        g_QNEventBus->Subscribe(kEventFriendChanged,
                                new _QNDefaultCallback<_QNFriendsLobbyPage>(this, &_QNFriendsLobbyPage::OnFriendsChanged));
        g_QNEventBus->Subscribe(kEventDisconnected,
                                new _QNDefaultCallback<_QNFriendsLobbyPage>(this, &_QNFriendsLobbyPage::OnDisconnected));
    }
}

void _QNFriendsLobbyPage::OnShow()
{
    // With the table already on screen the old rows stay readable during the refresh, so the
    // overlay is asked for just when there is nothing to look at.
    if (Account())
        RequestFriends(!_table || !_table->_visible);
}

void _QNFriendsLobbyPage::RequestFriends(bool showOverlay)
{
    if (!g_QNNetworkClient)
        return;
    g_QNNetworkClient->Send(kPacketFriendsRequest, new _QNNetworkPacket(64));
    // The client refuses a second handler of this page, so repeated requests keep one.
    g_QNNetworkClient->AddHandler(kPacketFriendsList,
                                  new _QNPacketCallback<_QNFriendsLobbyPage>(this, &_QNFriendsLobbyPage::OnFriendsList));
    // No time-out: the overlay stays until the list arrives.
    if (showOverlay)
        ShowLoading(nullptr, nullptr, 60.0f);
}

// Takes over the packet and deletes it at the end, returning true. A null packet is refused with
// false before anything changes.
bool _QNFriendsLobbyPage::OnFriendsList(_QNNetworkPacket* packet)
{
    if (!packet)
        return false;
    _friends.clear();
    _QNMyPlayer* account = Account();
    std::vector<_QNOnlinePlayer*> online, offline;
    // The count is read before CappedCount runs, so the helper sees the packet at its first
    // record. It gets the record size to keep a false count from driving the loop past the data.
    const std::int64_t count = CappedCount(*packet, packet->ReadInt(), kFriendRecordBytes);
    for (std::int64_t i = 0; i < count; ++i)
    {
        // The fields are read in the order they were sent, and in full before the friend is looked
        // up: skipping an unknown id any earlier would leave the reader in the middle of a record
        // and garble the rest.
        const std::int32_t id = packet->ReadInt();
        const std::string name = ReadServerText(*packet);
        const std::string photo = ReadServerText(*packet);
        const int colour = packet->ReadByte();
        const bool isOnline = packet->ReadBool();
        const std::int32_t match = packet->ReadInt();
        // Ids the account does not know are dropped, so the list can update friends but not add
        // them. When signed out, every record is read and skipped, which leaves an empty list.
        _QNOnlinePlayer* mate = account ? account->FindFriend(id) : nullptr;
        if (!mate)
            continue;
        mate->SetName(name.c_str());
        mate->SetPhoto(photo.c_str());
        mate->SetColor(colour);
        mate->SetFlag(_QNOnlinePlayer::kFlagOnline, isOnline);
        // On a friend's entry the money field carries the match he plays.
        mate->SetMoney(match);
        (isOnline ? online : offline).push_back(mate);
    }
    const auto before = [](const _QNOnlinePlayer* a, const _QNOnlinePlayer* b) {
        return CompareNames(a->GetName(), b->GetName());
    };
    // Each group is sorted by itself and the online one is stored first. With Zoe online and Adam
    // offline, Zoe still stands above Adam.
    std::sort(online.begin(), online.end(), before);
    std::sort(offline.begin(), offline.end(), before);
    for (const auto* list : {&online, &offline})
        for (const _QNOnlinePlayer* mate : *list)
            _friends.push_back(static_cast<std::int32_t>(mate->GetId()));

    HideBusy();
    // Reloaded before the table is made visible, so that the fade does not begin with the rows of
    // an earlier list.
    Reload();
    if (_table)
    {
        _table->_visible = true;
        _table->FadeIn(nullptr, true, kFadeIn);
    }
    delete packet;
    return true;
}

// The order std::sort needs: true just when a belongs strictly before b. "adam" comes before "Bob"
// because the B is folded to b (98), which is above a (97); unfolded it would be 66 and come
// first. "Ann" and "ann" are equal, so both directions give false.
bool _QNFriendsLobbyPage::CompareNames(const char* a, const char* b)
{
    const std::vector<std::uint32_t> left = CodePoints(a);
    const std::vector<std::uint32_t> right = CodePoints(b);
    const std::size_t shorter = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < shorter; ++i)
        if (left[i] != right[i])
            return left[i] < right[i];
    // One name is the beginning of the other, and the shorter goes first: "Ana" before "Anabel".
    // Equal lengths give false, as a strict order requires.
    return left.size() < right.size();
}

void _QNFriendsLobbyPage::OnFriendsChanged(void*)
{
    _QNMyPlayer* account = Account();
    if (!account)
        return;
    // The entry of a removed friend is already out of the account and is released right after this
    // post: its row goes now, before the server's list comes.
    const std::size_t before = _friends.size();
    // remove_if moves the ids that are kept to the front and erase cuts off the rest, so the
    // sorted order of the remaining friends survives.
    _friends.erase(std::remove_if(_friends.begin(), _friends.end(),
                                  [account](std::int32_t id) { return account->FindFriend(id) == nullptr; }),
                   _friends.end());
    // Reloading is skipped when no id went, for example after a friend was added: the new row
    // comes with the server's answer.
    if (_friends.size() != before)
        Reload();
    // The overlay is asked for just when the account has no friends to show in the meantime.
    RequestFriends(account->GetFriends().empty());
}

// Hiding the table also makes the next OnShow ask for the overlay, since it tests this same flag.
// The ids stay in _friends until the next list replaces them.
void _QNFriendsLobbyPage::OnDisconnected(void*)
{
    if (_table)
        _table->_visible = false;
}

// Looks the tapped friend up afresh. The result is null when he was removed or the session ended
// while the menu was open, and the handlers then do nothing.
_QNOnlinePlayer* _QNFriendsLobbyPage::SelectedFriend() const
{
    _QNMyPlayer* account = Account();
    return account ? account->FindFriend(_selectedFriendId) : nullptr;
}

void _QNFriendsLobbyPage::Reload()
{
    if (_table)
        _table->ReloadData();
}

// ---- the table ----

std::int32_t _QNFriendsLobbyPage::TableSections(_QNGUITable*)
{
    // Section 0 holds the friends, section 1 the single invitation cell below them.
    return 2;
}

std::int32_t _QNFriendsLobbyPage::TableHeaderHeight(_QNGUITable*, std::int32_t section)
{
    return section == 0 ? TabletOrPhone(69, 41) : 0;
}

_QNGUITableCell* _QNFriendsLobbyPage::TableHeader(_QNGUITable* table, std::int32_t section)
{
    if (section != 0 || table != _table)
        return nullptr;
    // Built once and handed out again on later calls, so changes made to it afterwards persist.
    if (_header)
        return _header;
    _header = table->CreateCell(kHeaderCell);
    _header->_enabled = true;
    _header->_touchable = true;
    _header->_swallowTouches = false;
    _header->SetSize(table->GetUsableWidth(), static_cast<float>(TableHeaderHeight(table, 0)));
    // A shade under the title, which would otherwise stand on the frame's light ornament.
    _header->SetBackgroundColor(0, 0, 0, 100);
    // The lines below expect the title's text box as subview 1 of the header. If AddTitle orders
    // its parts otherwise, the dynamic_cast yields null or finds another box.
    AddTitle(screens::Text("MyFriends"), _header);
    // The title's outline darkened: the pulsing shine behind it is at times nearly as light.
    if (auto* title = dynamic_cast<_QNGUITextBox*>(_header->GetSubview(1)))
        title->SetOutlineColor(0, 0, 0, 220);
    return _header;
}

std::int32_t _QNFriendsLobbyPage::TableRows(_QNGUITable*, std::int32_t section)
{
    if (section != 0)
        return 1;
    // An empty list still has one row, which carries the "FriendListIsEmpty" text: 0 friends give
    // 1 row, 3 friends give 3.
    return std::max<std::int32_t>(1, static_cast<std::int32_t>(_friends.size()));
}

// These heights are repeated in MakeInviteCell, MakeEmptyCell and MakeFriendCell and have to
// change together with them. The empty list's single row is taller than a friend's.
std::int32_t _QNFriendsLobbyPage::TableRowHeight(_QNGUITable*, std::int32_t section, std::int32_t)
{
    if (section != 0)
        return TabletOrPhone(217, 152);
    return _friends.empty() ? TabletOrPhone(100, 80) : TabletOrPhone(54, 38);
}

// Picks the cell kind by the same tests as TableRowHeight, so that height and content agree. The
// invitation and empty cells have fixed content and are reused as they are; a friend cell is
// filled anew each time.
_QNGUITableCell* _QNFriendsLobbyPage::TableCell(_QNGUITable* table, std::int32_t section, std::int32_t row)
{
    if (section != 0)
    {
        _QNGUITableCell* cell = table->DequeueReusableCell(kInviteCell);
        return cell ? cell : MakeInviteCell(table);
    }
    if (_friends.empty())
    {
        _QNGUITableCell* cell = table->DequeueReusableCell(kEmptyCell);
        return cell ? cell : MakeEmptyCell(table);
    }
    _QNGUITableCell* cell = table->DequeueReusableCell(kFriendCell);
    if (!cell)
        cell = MakeFriendCell(table);
    _QNMyPlayer* account = Account();
    // The row number is checked against _friends and the id against the account, because either
    // may have changed since the table last counted its rows.
    const _QNOnlinePlayer* mate = account && row >= 0 && row < static_cast<std::int32_t>(_friends.size())
                                      ? account->FindFriend(_friends[static_cast<std::size_t>(row)])
                                      : nullptr;
    if (mate)
        FillFriendCell(cell, *mate);
    // Set both ways, since a reused cell may have been hidden for an earlier row. A friend no
    // longer found leaves a blank row, not another friend's data.
    cell->_visible = mate != nullptr;
    return cell;
}

// Builds the row without a friend's data. FillFriendCell finds the parts by position, so the order
// in which marker, photo, name and eye are added is binding.
_QNGUITableCell* _QNFriendsLobbyPage::MakeFriendCell(_QNGUITable* table)
{
    _QNGUITableCell* cell = table->CreateCell(kFriendCell);
    cell->_enabled = true;
    cell->_touchable = true;
    cell->_swallowTouches = false;
    const float height = static_cast<float>(TabletOrPhone(54, 38));
    cell->SetSize(table->GetUsableWidth(), height);

    auto* row = new _QNGUIButton();
    row->_swallowTouches = false;
    row->_tag = 0;
    // 20 narrower than the cell and placed 10 from the left, which leaves 10 free on each side. At
    // 2 less than the cell's height, neighbouring rows stand 2 apart.
    row->SetSize(table->GetUsableWidth() - 20.0f, TabletOrPhone(52.0f, 36.0f));
    row->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNFriendsLobbyPage>(this, &_QNFriendsLobbyPage::OnFriendTapped));
    _QNButtonStateDescription frame;
    frame.SetName("button_glass.png", _QNGUIButton::kNormal);
    const float part = TabletOrPhone(17.0f, 9.0f);
    const float sizes[6] = {part, TabletOrPhone(9.0f, 5.0f), part, part, TabletOrPhone(9.0f, 5.0f), part};
    std::copy(std::begin(sizes), std::end(sizes), frame.frameSizes);
    frame.colorMode = _QNButtonStateDescription::kStateBrightness;
    // Darker glass, so that the names in every colour read on it.
    frame.brightness[_QNGUIButton::kNormal] = -0.8f;
    frame.brightness[_QNGUIButton::kPressed] = -0.6f;
    row->AddFrameState(frame);

    const float marker = TabletOrPhone(15.0f, 10.0f);
    auto* online = new _QNGUIImage();
    online->SetImage("marker_active_stroke.png");
    online->SetSize(marker, marker);
    row->AddSubview(online);
    online->SetAlignment(kLayoutLeft | kLayoutCenterY, TabletOrPhone(13.0f, 5.0f), 0.0f);
    online->_tag = kRowTag;

    const float side = TabletOrPhone(40.0f, 30.0f);
    auto* photo = new _QNPhoto();
    photo->SetSize(side, side);
    photo->SetLinearFiltering(true);
    photo->_spinnerEnabled = false;
    photo->_defaultWhileLoading = true;
    row->AddSubview(photo);
    // The photo starts after the marker: 13 + 15 + 5 = 33 on a tablet, 5 + 10 + 5 = 20 on a phone.
    // The name follows at 33 + 40 + 10 = 83 and 20 + 30 + 5 = 55.
    const float photoX = TabletOrPhone(13.0f, 5.0f) + marker + 5.0f;
    photo->SetAlignment(kLayoutLeft | kLayoutCenterY, photoX, 0.0f);

    auto* name = new _QNGUITextBox();
    name->SetFont("2", TabletOrPhone(21, 16));
    name->SetOutline(true);
    name->SetVerticalAlignment(1);
    name->SetSize(200.0f, row->GetHeight());
    row->AddSubview(name);
    name->SetAlignment(kLayoutLeft | kLayoutCenterY, photoX + side + TabletOrPhone(10.0f, 5.0f), 0.0f);

    auto* eye = new _QNGUIButton();
    _QNButtonStateDescription image;
    image.SetName("icon_eye.png", _QNGUIButton::kNormal);
    image.colorMode = _QNButtonStateDescription::kStateBrightness;
    eye->AddImageState(image);
    const float eyeSide = TabletOrPhone(22.0f, 19.0f);
    eye->SetSize(eyeSide, eyeSide);
    // The eye has its own handler, apart from the row's: a tap on it asks to watch the match, a
    // tap elsewhere on the row opens the menu.
    eye->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNFriendsLobbyPage>(this, &_QNFriendsLobbyPage::OnWatchTapped));
    row->AddSubview(eye);
    eye->SetAlignment(kLayoutRight | kLayoutCenterY, TabletOrPhone(10.0f, 5.0f), 0.0f);
    _QNGUIPulseAnimation* pulse = eye->Pulse();
    pulse->_period = 1.0f;
    pulse->_colorAmplitude = -0.7f;
    pulse->_pulseAlpha = true;
    pulse->SetDelay(0.3f);

    cell->AddSubview(row);
    row->SetAlignment(kLayoutLeft | kLayoutCenterY, 10.0f, 0.0f);
    return cell;
}

// Writes every part that differs between friends, because the cell may still show another one. The
// casts are unchecked and rely on the layout made by MakeFriendCell.
void _QNFriendsLobbyPage::FillFriendCell(_QNGUITableCell* cell, const _QNOnlinePlayer& player)
{
    auto* row = static_cast<_QNGUIButton*>(cell->GetSubview(0));
    // OnFriendTapped reads the friend's id back from this tag.
    row->_tag = static_cast<int>(player.GetId());
    // Children after the button's frame layer: marker, photo, name, eye.
    auto* online = row->GetSubview(1);
    auto* photo = static_cast<_QNPhoto*>(row->GetSubview(2));
    auto* name = static_cast<_QNGUITextBox*>(row->GetSubview(3));
    auto* eye = row->GetSubview(4);
    const std::array<float, 4> colour = _QNOnlinePlayer::GetColorRGBA(player.GetColor());
    // Opaque: the darkest colours (red) need every bit of contrast on the glass.
    name->SetColor(colour[0], colour[1], colour[2], 255.0f);
    name->SetText(player.GetName() ? player.GetName() : "");
    online->_visible = player.HasFlag(_QNOnlinePlayer::kFlagOnline);
    // OnFriendsList stored the match id in the money field, so this is the match that
    // OnWatchTapped sends. With 0 there is no match and the eye is hidden.
    eye->_tag = player.GetMoney();
    eye->_visible = player.GetMoney() > 0;
    const std::string picture = player.GetPhotoFileName(false, true);
    // An empty file name is passed as null, so that the photo is not told to load a picture
    // without a name. The call is made in either case, since a reused cell has to lose its former
    // picture.
    photo->SetPhoto(picture.empty() ? nullptr : picture.c_str(), _QNPhoto::kServerPhoto);
}

_QNGUITableCell* _QNFriendsLobbyPage::MakeEmptyCell(_QNGUITable* table)
{
    _QNGUITableCell* cell = table->CreateCell(kEmptyCell);
    cell->_enabled = true;
    cell->_touchable = true;
    cell->_swallowTouches = false;
    cell->SetSize(table->GetUsableWidth(), static_cast<float>(TabletOrPhone(100, 80)));
    auto* text = new _QNGUITextBox();
    text->SetFont("2", TabletOrPhone(18, 14));
    text->SetColor(255, 255, 255, 200);
    text->SetOutline(true);
    text->SetOutlineColor(0, 0, 0, 100);
    text->SetText(screens::Text("FriendListIsEmpty"));
    text->FitToWidth(9999.0f);
    cell->AddSubview(text);
    text->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0.0f, 0.0f);
    return cell;
}

_QNGUITableCell* _QNFriendsLobbyPage::MakeInviteCell(_QNGUITable* table)
{
    _QNGUITableCell* cell = table->CreateCell(kInviteCell);
    cell->_enabled = true;
    cell->_touchable = true;
    cell->_swallowTouches = false;
    const float width = table->GetUsableWidth();
    cell->SetSize(width, static_cast<float>(TabletOrPhone(217, 152)));

    auto* delimiter = new _QNGUIImage();
    delimiter->SetImage("deco_delimeter.png");
    // The image has to give the delimiter its size first: the frame below is placed from the
    // delimiter's height.
    delimiter->SizeToImage();
    cell->AddSubview(delimiter);
    const float delimiterTop = TabletOrPhone(20.0f, 15.0f);
    delimiter->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, delimiterTop);

    auto* frame = new _QNAlertPressedFrame();
    frame->SetSize(std::floor(width * TabletOrPhone(0.6f, 0.75f)), TabletOrPhone(180.0f, 120.0f));
    cell->AddSubview(frame);
    frame->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, delimiterTop + delimiter->GetHeight() + 5.0f);

    auto* text = new _QNGUITextBox();
    text->SetFont("2", TabletOrPhone(22, 14));
    text->SetColor(255, 255, 255, 200);
    text->SetOutline(true);
    text->SetOutlineColor(0, 0, 0, 100);
    text->SetText(screens::Text("InviteFriendAndPlayTogether"));
    text->FitToWidth(9999.0f);
    frame->AddSubview(text);
    text->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, 10.0f);

    auto* item = new _QNGUIImage();
    item->SetImage("item_2.png");
    item->SizeToImage();
    const float scale = TabletOrPhone(0.75f, 0.6f);
    // Scaling keeps the proportions, and rounding down keeps both sides whole: 101 wide at 0.75
    // becomes 75 and not 75.75.
    item->SetSize(std::floor(item->GetWidth() * scale), std::floor(item->GetHeight() * scale));
    frame->AddSubview(item);
    item->SetAlignment(kLayoutCenterX | kLayoutCenterY, 0.0f, 0.0f);

    auto* invite = new _QNGreenButton(kGreenFrame | kGreenStandard);
    invite->SetText(screens::Text("FriendInviteButton"), 1, 1);
    invite->SetTouchUpInsideCallback(
        new _QNDefaultTouchCallback<_QNFriendsLobbyPage>(this, &_QNFriendsLobbyPage::OnInviteTapped));
    frame->AddSubview(invite);
    invite->SetAlignment(kLayoutCenterX | kLayoutBottom, 0.0f, TabletOrPhone(8.0f, 2.0f));
    return cell;
}

// ---- taps and the menu ----

bool _QNFriendsLobbyPage::OnFriendTapped(_QNGUIComponent* row)
{
    if (!row)
        return true;
    if (_table)
    {
        // Scrolls a partly hidden row fully into view before the menu opens on it. With the table
        // from 100 to 500, a row from 480 to 534 gives a shift of 34, and one from 80 to 134 gives
        // -20. A row inside the table moves nothing.
        const float* rowBounds = row->GetBounds();
        const float* tableBounds = _table->GetBounds();
        float shift = 0.0f;
        if (rowBounds[1] < tableBounds[1])
            shift = rowBounds[1] - tableBounds[1];
        else if (rowBounds[3] > tableBounds[3])
            shift = rowBounds[3] - tableBounds[3];
        if (shift != 0.0f)
            _table->SetContentOffset(_table->GetOffsetX(), _table->GetOffsetY() + shift);
    }
    screens::PlaySound("button_sound");
    // Stored before the menu is made, because the menu's handlers ignore their argument and act on
    // this id.
    _selectedFriendId = row->_tag;

    auto* menu = new _QNPopupMenu();
    using Callback = _QNDefaultCallback<_QNFriendsLobbyPage>;
    menu->AddItem(screens::Text("Profile"), new Callback(this, &_QNFriendsLobbyPage::ShowFriendProfile));
    menu->AddItem(screens::Text("FriendlyMatch"), new Callback(this, &_QNFriendsLobbyPage::StartFriendlyMatch));
    menu->AddItem(screens::Text("WriteMessage"), new Callback(this, &_QNFriendsLobbyPage::WriteToFriend));
    menu->AddItem(screens::Text("TransferMoney"), new Callback(this, &_QNFriendsLobbyPage::TransferMoneyToFriend));
    menu->AddItem(screens::Text("Remove"), new Callback(this, &_QNFriendsLobbyPage::AskRemoveFriend));
    menu->_tag = _selectedFriendId;
    const float a = std::trunc(row->GetWidth() / 2.0f);
    const float b = std::trunc(row->GetHeight() / 2.0f);
    menu->ShowAt(row, 9, a, b, 1.0f - a, 1.0f - b);
    return true;
}

void _QNFriendsLobbyPage::ShowFriendProfile(void*)
{
    if (!Account())
        return;
    screens::PlaySound("button_sound");
    // Sends the stored id without looking the entry up, so the request works even if the friend
    // has just been removed.
    Send(kPacketProfile, _selectedFriendId, true);
}

void _QNFriendsLobbyPage::StartFriendlyMatch(void*)
{
    _QNOnlinePlayer* mate = SelectedFriend();
    if (!mate || !g_QNGUIManager)
        return;
    screens::PlaySound("button_sound");
    // A copy: the account may release the entry while the window is up (the window reads it at once).
    _QNOnlinePlayer copy;
    copy.SetId(mate->GetId());
    copy.SetName(mate->GetName());
    copy.SetPhoto(mate->GetPhoto());
    copy.SetColor(mate->GetColor());
    // The copy lives on the stack and ends with this method, so its address must not be kept by
    // the window.
    g_QNGUIManager->ShowAwaitingMatchWindow(1, &copy);
    if (g_QNEventBus)
        g_QNEventBus->Post(kEventAwaitingMatchOpened, nullptr);
}

void _QNFriendsLobbyPage::WriteToFriend(void*)
{
    _QNOnlinePlayer* mate = SelectedFriend();
    if (!mate || !g_QNGUIManager)
        return;
    screens::PlaySound("button_sound");
    // The menu screen opens that friend's conversation.
    auto* intent = new _QNIntent(kIntentFriendChat);
    // The id travels by value in the intent, so the friend's entry may be released before the
    // intent is handled.
    intent->_words[0] = static_cast<std::uint64_t>(mate->GetId());
    g_QNGUIManager->PostIntent(intent);
}

void _QNFriendsLobbyPage::TransferMoneyToFriend(void*)
{
    _QNMyPlayer* account = Account();
    _QNOnlinePlayer* mate = SelectedFriend();
    // A friend can be found just when there is an account, so this test also covers the account
    // pointer used below.
    if (!mate || !g_QNGUIManager)
        return;
    if (account->GetMoney() < kMinMoneyToGive)
    {
        g_QNGUIManager->ShowCannotDonateMoneyAlert();
        return;
    }
    // The window owns its opening record (and deletes one it cannot use): a copy of the friend's
    // id (whole, the window checks it fits its packet) and name, never the account's entry.
    auto* record = new _QNNetworkPacket(64);
    // The id goes in before the name, and the window has to read them in that order.
    record->WriteLong(mate->GetId());
    record->WriteString(mate->GetName() ? mate->GetName() : "");
    record->Build(kWindowTransferMoney, 0);
    g_QNGUIManager->OpenWindow(kWindowTransferMoney, record);
}

// Sends nothing itself: the request waits for OnRemoveFriendAnswer. The name is copied into the
// question, so the alert does not depend on the friend's entry.
void _QNFriendsLobbyPage::AskRemoveFriend(void*)
{
    _QNOnlinePlayer* mate = SelectedFriend();
    if (!mate || !g_QNGUIManager)
        return;
    screens::PlaySound("request");
    const std::string text = screens::Format("AlertFriendRemove", {mate->GetName() ? mate->GetName() : ""});
    g_QNGUIManager->ShowMessageAlert(screens::Text("AlertAttention"), text.c_str(), screens::Text("Cancel"),
                                     screens::Text("Yes"),
                                     new _QNDefaultCallback<_QNFriendsLobbyPage>(this, &_QNFriendsLobbyPage::OnRemoveFriendAnswer),
                                     0);
}

// Tag 1 belongs to the second button, "Yes". The other button, a null argument or a session that
// has ended leaves the friend in place.
void _QNFriendsLobbyPage::OnRemoveFriendAnswer(void* button)
{
    // The server's notice of the removal (114, then bus 13) updates the page.
    if (button && static_cast<_QNGUIComponent*>(button)->_tag == 1 && Account())
        Send(kPacketRemoveFriend, _selectedFriendId, true);
}

bool _QNFriendsLobbyPage::OnWatchTapped(_QNGUIComponent* eye)
{
    screens::PlaySound("button_sound");
    // The tag is the match id set by FillFriendCell, so 0 means there is nothing to watch.
    if (eye && eye->_tag != 0)
        Send(kPacketWatch, eye->_tag, true);
    return true;
}

bool _QNFriendsLobbyPage::OnInviteTapped(_QNGUIComponent*)
{
    screens::PlaySound("button_sound");
    if (!g_QNNetworkClient)
        return true;
    // The request has no payload; the answer comes to OnInviteOffer through the handler added
    // next.
    Send(kPacketInviteRequest, 0, false);
    g_QNNetworkClient->AddHandler(kPacketInviteOffer,
                                  new _QNPacketCallback<_QNFriendsLobbyPage>(this, &_QNFriendsLobbyPage::OnInviteOffer));
    return true;
}

bool _QNFriendsLobbyPage::OnInviteOffer(_QNNetworkPacket* packet)
{
    if (!packet)
        return false;
    // The model owns the packet from here on, so unlike OnFriendsList this method must not delete
    // it. Without a GUI manager, deleting the model releases the packet too.
    auto* model = new InviteOfferModel(packet);
    model->AddFlags(kInviteAlertFlags);
    if (g_QNGUIManager)
        g_QNGUIManager->EnqueueAlert(model);
    else
        delete model;
    screens::PlaySound("request");
    return true;
}
