// The rows of the chat's two tables: day groups of the shown channel, and the conversations.
#include "QNChat.h"

#include "QNCallback.h"
#include "QNCommunicationChannel.h"
#include "QNCommunicationManager.h"
#include "QNCommunicationMessage.h"
#include "QNContentCatalog.h"
#include "QNDevicePair.h"
#include "QNEmoteContentInfo.h"
#include "QNFormat.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUISkeletalAnimation.h"
#include "QNGUIStretchedImage.h"
#include "QNGUITable.h"
#include "QNGUITableCell.h"
#include "QNGUITextBox.h"
#include "QNGameServices.h"
#include "QNFont.h"
#include "QNBadge.h"
#include "QNGreenButton.h"
#include "QNInvitationMessage.h"
#include "QNLoading.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNPhoto.h"
#include "QNSkeletalAnimationDescription.h"
#include "QNStretchedImageDescription.h"
#include "QNText.h"
#include "QNTouchCallback.h"

#include <algorithm>
#include <string>

namespace {

// Pool ids of reusable cells. Cells under one id must have the same children in the same order,
// because they are later reached by index with an unchecked cast. Day headers use -1, and emote
// rows derive an id from their time.
enum RowReuse : int32_t
{
    kReuseLine = 0,
    kReuseInvitation = 1,
    kReuseText = 3,
};


// Null without a network client or session; the rows then treat no sender as the player himself
// and find no friends.
_QNMyPlayer* LocalPlayer()
{
    return g_QNNetworkClient != nullptr ? g_QNNetworkClient->_session : nullptr;
}

std::string Text(const char* key)
{
    const char* text = LookupText(key);
    return text != nullptr ? text : key;
}

// Word wrapping is set for multiline boxes. Size, and colour where it matters, are left to the
// caller, because they often depend on the row.
_QNGUITextBox* MakeText(const char* font, int size, bool multiline)
{
    auto* box = new _QNGUITextBox();
    box->SetFont(font, size);
    box->SetMultiline(multiline);
    if (multiline)
        box->SetLineBreakMode(kLineBreakWord);
    return box;
}

// The stretched glass of invitation cards and conversation rows.
_QNButtonStateDescription GlassFrame()
{
    _QNButtonStateDescription glass;
    glass.SetName("button_glass.png", 0);
    // Five of the six frame sizes are equal, 17 on a tablet and 9 on a phone; the second is
    // smaller, 9 or 5. The array must keep as many entries as glass.frameSizes can take.
    const float part = TabletOrPhone(17.0f, 9.0f);
    const float frameSizes[6] = {part, TabletOrPhone(9.0f, 5.0f), part, part, part, part};
    std::copy(std::begin(frameSizes), std::end(frameSizes), glass.frameSizes);
    glass.colorMode = _QNButtonStateDescription::kStateBrightness;
    return glass;
}

// The text column depends on this size: left margin, photo and gap make 10 + 40 + 5 = 55 on a
// tablet and 5 + 30 + 5 = 40 on a phone. MessageRowHeight and TextCell have 55 and 40 written out,
// so they must change along with it.
float PhotoSize()
{
    return TabletOrPhone(40.0f, 30.0f);
}

// Height of a text laid out in the row font and width.
float TextHeight(const char* text, float width)
{
    // A missing text, or a table that has no width yet, counts as height 0 and is not measured.
    if (text == nullptr || width <= 0.0f)
        return 0.0f;
    _QNFont* font = FindFont("1");
    _QNTextMetrics metrics;
    // Font, size and word wrapping must equal those of the body boxes made in TextCell and
    // LineCell. If they differ, the row height no longer fits the text drawn in it.
    _QNGUITextBox::MeasureText(metrics, text, font, TabletOrPhone(22, 16), kLineBreakWord, true, width, 9999.0f, 0.0f, 0.0f);
    return metrics.height;
}

// Gives null for a unit of another type and also for a null unit. ConversationCell relies on the
// second when a channel has no text yet.
const _QNCommunicationMessage* AsMessage(const _QNBaseCommunicationUnit* unit)
{
    return dynamic_cast<const _QNCommunicationMessage*>(unit);
}

// Parts of reused cells are found by their place among the cell's children: the tags of the
// touchable ones carry player, unit and channel ids.
template <class T>
T* Part(_QNGUIComponent* parent, int index)
{
    // The cast is unchecked, so index and type must follow the order in which the cell's children
    // were added.
    return static_cast<T*>(parent->GetSubview(index));
}

// Follows the order of the AddSubview calls in MakeSenderParts, with the two hit areas after the
// time. TextCell adds its body last, as child 6; in an emote row the cloud takes that place.
enum SenderIndex : int
{
    kAtPhoto = 0,
    kAtDot,
    kAtName,
    kAtTime,
    kAtPhotoHit,
    kAtNameHit,
    kAtBody,
};

// Null means the table has no spare cell under this id, and the caller then creates and fills a
// new one.
_QNGUITableCell* Take(_QNGUITable* table, int32_t reuseId)
{
    _QNGUITableCell* cell = table->DequeueReusableCell(reuseId);
    return cell != nullptr ? cell : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Message table

int32_t _QNChat::MessageSections(_QNGUITable*)
{
    return int32_t(_dayGroups.size());
}

int32_t _QNChat::MessageHeaderHeight(_QNGUITable*, int32_t section)
{
    // The first day gets 80 instead of 15. MessageHeader places the date from the bottom edge, so
    // the extra height becomes free space above it.
    return section == 0 ? 80 : 15;
}

// Shows the date in the middle with a thin line on either side. Colours and children are set up
// once for a new cell; text, sizes and positions are worked out each time, since a reused cell may
// come from another day or table width.
_QNGUITableCell* _QNChat::MessageHeader(_QNGUITable* table, int32_t section)
{
    if (section < 0 || size_t(section) >= _dayGroups.size())
        return nullptr;
    _QNGUITableCell* cell = table->DequeueReusableCell(-1);
    _QNGUITextBox* date = nullptr;
    _QNGUIComponent* lines[2] = {nullptr, nullptr};
    if (cell == nullptr) {
        cell = table->CreateCell(-1);
        date = MakeText("2", 15, false);
        date->SetColor(255, 255, 255, 130);
        date->SetHorizontalAlignment(1);
        cell->AddSubview(date);
        for (int i = 0; i < 2; ++i) {
            lines[i] = new _QNGUIComponent();
            lines[i]->SetBackgroundColor(255, 255, 255, 50);
            cell->AddSubview(lines[i]);
        }
    } else {
        date = Part<_QNGUITextBox>(cell, 0);
        lines[0] = cell->GetSubview(1);
        lines[1] = cell->GetSubview(2);
    }
    const float width = table->GetWidth();
    const float height = float(MessageHeaderHeight(table, section));
    cell->SetSize(width, height);
    date->SetText(_dayGroups[size_t(section)].date.c_str());
    const auto fitted = date->FitToWidth(width);
    date->SetSize(fitted.first, fitted.second);
    // Puts the lower edge of the date 7 above the bottom of the header. At height 80 a date 18
    // tall starts at 80 - 7 - 9 - 9 = 55 and ends at 73. In a header of 15 the result would be
    // negative and is raised to 0.
    date->SetPosition((width - fitted.first) / 2.0f, std::max(0.0f, height - 7.0f - fitted.second / 2.0f - fitted.second / 2.0f));
    const float lineY = date->GetMarginY() + fitted.second / 2.0f;
    // Leaves 10 at the table's edge and 5 beside the date. With a table 400 wide and a date of
    // 100, each line is 135 long: the left one runs from 10 to 145 and the date starts at 150. A
    // very wide date leaves lines of length 0.
    const float side = std::max(0.0f, (width - fitted.first) / 2.0f - 10.0f - 5.0f);
    lines[0]->SetSize(side, 1.0f);
    lines[0]->SetPosition(10.0f, lineY);
    lines[1]->SetSize(side, 1.0f);
    lines[1]->SetPosition(width - 10.0f - side, lineY);
    return cell;
}

int32_t _QNChat::MessageRows(_QNGUITable*, int32_t section)
{
    if (section < 0 || size_t(section) >= _dayGroups.size())
        return 0;
    return int32_t(_dayGroups[size_t(section)].units.size());
}

// Has to agree with what the cell methods lay out, since MessageCell gives the finished cell this
// height. Invitations and emotes have fixed heights; the others are measured from their text.
int32_t _QNChat::MessageRowHeight(_QNGUITable* table, int32_t section, int32_t row)
{
    if (section < 0 || size_t(section) >= _dayGroups.size() || row < 0 ||
        size_t(row) >= _dayGroups[size_t(section)].units.size())
        return 0;
    const _QNBaseCommunicationUnit* unit = _dayGroups[size_t(section)].units[size_t(row)];
    if (unit->GetKind() == _QNBaseCommunicationUnit::kInvitation)
        return TabletOrPhone(80, 55);
    if (unit->GetKind() == _QNBaseCommunicationUnit::kEmote)
        return TabletOrPhone(100, 67);
    const _QNCommunicationMessage* message = AsMessage(unit);
    const char* text = message != nullptr ? message->GetText() : nullptr;
    const float width = table->GetWidth();
    // The width is the one TextCell uses. On a tablet its text starts at y 25, so adding 30 leaves
    // 5 below; on a phone it starts at 17 and 19 leaves 2.
    if (message != nullptr && message->GetSender() != 0)
        return int32_t(TextHeight(text, width - TabletOrPhone(55.0f, 40.0f) - 10.0f) + TabletOrPhone(30.0f, 19.0f));
    // A line without a sender has no photo or name above it, so its height is that of the text
    // alone, measured at the width LineCell uses.
    return int32_t(std::max(0.0f, TextHeight(text, width - TabletOrPhone(10.0f, 5.0f) - 10.0f)));
}

// Picks the cell method by the kind of unit and, for the rest, by whether there is a sender. These
// tests must stay in step with MessageRowHeight, or a row gets the height of a different layout.
_QNGUITableCell* _QNChat::MessageCell(_QNGUITable* table, int32_t section, int32_t row)
{
    if (section < 0 || size_t(section) >= _dayGroups.size() || row < 0 ||
        size_t(row) >= _dayGroups[size_t(section)].units.size())
        return nullptr;
    _QNBaseCommunicationUnit* unit = _dayGroups[size_t(section)].units[size_t(row)];
    _QNGUITableCell* cell = nullptr;
    if (unit->GetKind() == _QNBaseCommunicationUnit::kInvitation)
        cell = InvitationCell(table, unit);
    else if (unit->GetKind() == _QNBaseCommunicationUnit::kEmote)
        cell = EmoteCell(table, unit);
    else if (AsMessage(unit) != nullptr && AsMessage(unit)->GetSender() != 0)
        cell = TextCell(table, unit);
    else
        cell = LineCell(table, unit);
    // Applied last, so the height from MessageRowHeight replaces whatever height the cell had from
    // its earlier use.
    if (cell != nullptr)
        cell->SetSize(table->GetWidth(), float(MessageRowHeight(table, section, row)));
    return cell;
}

namespace {

// Photo, presence dot, name and time of a sender's row; hit areas over photo and name carry the
// sender's id and the touch callbacks.
void MakeSenderParts(_QNGUITableCell* cell)
{
    // Sets what is the same for every sender; FillSenderParts adds what depends on the message.
    // The children must be added in the order of SenderIndex and to a cell that is still empty.
    auto* photo = new _QNPhoto();
    photo->_spinnerEnabled = false;
    photo->SetSize(PhotoSize(), PhotoSize());
    photo->SetPosition(TabletOrPhone(10.0f, 5.0f), TabletOrPhone(5.0f, 2.0f));
    cell->AddSubview(photo);
    auto* dot = new _QNGUIImage();
    dot->SetImage("round_white.png");
    const float dotSize = TabletOrPhone(8.0f, 6.0f);
    dot->SetSize(dotSize, dotSize);
    // Puts the dot into the lower right corner of the photo. On a tablet that is x 10 + 40 - 8 =
    // 42 and y 5 + 40 - 8 = 37.
    dot->SetPosition(photo->GetMarginX() + PhotoSize() - dotSize, photo->GetMarginY() + PhotoSize() - dotSize);
    cell->AddSubview(dot);
    _QNGUITextBox* name = MakeText("2", TabletOrPhone(20, 16), false);
    name->SetColor(252, 230, 163, 255);
    cell->AddSubview(name);
    _QNGUITextBox* time = MakeText("1", TabletOrPhone(18, 16), false);
    time->SetColor(255, 255, 255, 130);
    cell->AddSubview(time);
    for (int i = 0; i < 2; ++i) {
        auto* hit = new _QNGUIComponent();
        hit->_enabled = true;
        hit->_touchable = true;
        hit->_swallowTouches = false;
        cell->AddSubview(hit);
    }
}

// Runs for new and reused cells alike, so it has to overwrite all that a previous message left
// behind. The cell needs its width beforehand, because the name is limited to half of it.
void FillSenderParts(_QNGUITableCell* cell, const _QNCommunicationMessage& message, _QNChat* chat,
                     bool (_QNChat::*touched)(_QNGUIComponent*), bool (_QNChat::*tapped)(_QNGUIComponent*),
                     bool (_QNChat::*held)(_QNGUIComponent*))
{
    const _QNMyPlayer* me = LocalPlayer();
    const _QNCommunicationChannel* channel = message.GetChannel();
    const _QNOnlinePlayer* sender = nullptr;
    // The player's own messages take name and photo from the session, so they do not depend on his
    // being in the list of participants.
    if (me != nullptr && message.GetSender() == int32_t(me->GetId()))
        sender = me;
    else if (channel != nullptr)
        sender = channel->FindParticipant(message.GetSender());
    auto* photo = Part<_QNPhoto>(cell, kAtPhoto);
    auto* dot = cell->GetSubview(kAtDot);
    auto* name = Part<_QNGUITextBox>(cell, kAtName);
    auto* time = Part<_QNGUITextBox>(cell, kAtTime);
    // A sender who is no participant (left the room, or never known): the default avatar, no name.
    const char* photoName = sender != nullptr ? sender->GetPhoto() : nullptr;
    const std::string file = photoName != nullptr ? _QNOnlinePlayer::MakePhotoFileName(photoName, false, false) : std::string();
    photo->SetPhoto(file.empty() ? nullptr : file.c_str(), _QNPhoto::kServerPhoto);
    // Hidden first, as a reused cell may still show the dot of another sender. If both flags are
    // set, the second state wins over online.
    dot->_visible = false;
    if (sender != nullptr && sender->HasFlag(_QNCommunicationChannel::kParticipantSecondState)) {
        dot->_visible = true;
        dot->SetColor(219, 221, 45, 255);
    } else if (sender != nullptr && sender->HasFlag(_QNCommunicationChannel::kParticipantOnline)) {
        dot->_visible = true;
        dot->SetColor(49, 221, 45, 255);
    }
    const float left = photo->GetMarginX() + PhotoSize() + 5.0f;
    name->SetText(sender != nullptr && sender->GetName() != nullptr ? sender->GetName() : "");
    const auto nameSize = name->FitToWidth(cell->GetWidth() / 2.0f);
    name->SetSize(nameSize.first, nameSize.second);
    name->SetPosition(left, photo->GetMarginY());
    const QNOwnedText clock = FormatClockTime(message.GetTime(), true);
    time->SetText(clock ? clock.get() : "");
    const auto timeSize = time->FitToWidth(200.0f);
    time->SetSize(timeSize.first, timeSize.second);
    time->SetPosition(left + nameSize.first + 5.0f, photo->GetMarginY() + TabletOrPhone(2.0f, 0.0f));
    // A time of 0 counts as unknown, and its clock text is not shown.
    time->_visible = message.GetTime() != 0;
    // Touch areas over the photo and the name.
    for (auto [index, over] : {std::pair{int(kAtPhotoHit), static_cast<_QNGUIComponent*>(photo)},
                               std::pair{int(kAtNameHit), static_cast<_QNGUIComponent*>(name)}}) {
        _QNGUIComponent* hit = cell->GetSubview(index);
        // OnPlayerTouched copies this id into _touchedPlayer on touch down, before the tap or the
        // hold handler needs it.
        hit->_tag = message.GetSender();
        hit->SetTouchDownCallback(new _QNDefaultTouchCallback<_QNChat>(chat, touched));
        hit->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNChat>(chat, tapped));
        hit->SetTimerCallback(new _QNDefaultTouchCallback<_QNChat>(chat, held), _QNChat::kHoldSeconds, true);
        // The hit areas copy position and size from the photo and the name, so this loop must come
        // after both have been laid out.
        hit->SetPosition(over->GetMarginX(), over->GetMarginY());
        // At least 1 by 1, since an empty name can measure as nothing.
        hit->SetSize(std::max(over->GetWidth(), 1.0f), std::max(over->GetHeight(), 1.0f));
        // With an unknown sender there is no player to open or to mention, so the hit areas are
        // hidden.
        hit->_visible = sender != nullptr;
    }
}

}  // namespace

// The message is used without a null test: MessageCell comes here after checking that the unit is
// a message with a sender.
_QNGUITableCell* _QNChat::TextCell(_QNGUITable* table, _QNBaseCommunicationUnit* unit)
{
    const auto* message = AsMessage(unit);
    _QNGUITableCell* cell = Take(table, kReuseText);
    if (cell == nullptr) {
        cell = table->CreateCell(kReuseText);
        cell->_enabled = true;
        MakeSenderParts(cell);
        cell->AddSubview(MakeText("1", TabletOrPhone(22, 16), true));
    }
    // The width must be right before FillSenderParts measures the name against it. The old height
    // is kept for now, and MessageCell replaces it.
    cell->SetSize(table->GetWidth(), cell->GetHeight());
    FillSenderParts(cell, *message, this, &_QNChat::OnPlayerTouched, &_QNChat::OnPlayerTapped, &_QNChat::OnPlayerHeld);
    auto* text = Part<_QNGUITextBox>(cell, kAtBody);
    // The extra value holds the colour as 0xRRGGBB: 0xFF8000 is split into 255, 128 and 0.
    const int32_t rgb = message->GetExtra();
    text->SetColor(float((rgb >> 16) & 0xFF), float((rgb >> 8) & 0xFF), float(rgb & 0xFF), 255);
    text->SetText(message->GetText() != nullptr ? message->GetText() : "");
    const float left = TabletOrPhone(10.0f, 5.0f) + PhotoSize() + 5.0f;
    const float width = table->GetWidth() - TabletOrPhone(55.0f, 40.0f) - 10.0f;
    const auto size = text->FitToWidth(width);
    text->SetSize(width, size.second);
    // The text begins level with the middle of the photo, under the name: 5 + 20 = 25 on a tablet,
    // 2 + 15 = 17 on a phone. The margin added in MessageRowHeight is based on these numbers.
    text->SetPosition(left, TabletOrPhone(5.0f, 2.0f) + PhotoSize() / 2.0f);
    return cell;
}

// Shows a looping emote in a cloud next to the sender. The message is used without a null test, so
// units of the emote kind have to be _QNCommunicationMessage objects.
_QNGUITableCell* _QNChat::EmoteCell(_QNGUITable* table, _QNBaseCommunicationUnit* unit)
{
    const auto* message = AsMessage(unit);
    // Each emote row keeps a cell of its own, so its animation is not reloaded while scrolling.
    const int32_t reuseId = int32_t(uint32_t(uint64_t(unit->GetTime()) & 0xFFFFFFFFu));
    _QNGUITableCell* cell = Take(table, reuseId);
    // The tag holds the emote id the cell was built for. If it matches, the cloud and the running
    // animation are kept and just the sender's parts are filled in again.
    if (cell != nullptr && cell->_tag == int(message->GetExtra())) {
        FillSenderParts(cell, *message, this, &_QNChat::OnPlayerTouched, &_QNChat::OnPlayerTapped, &_QNChat::OnPlayerHeld);
        return cell;
    }
    if (cell == nullptr)
        cell = table->CreateCell(reuseId);
    else
        cell->RemoveAllSubviews(true);
    cell->_enabled = true;
    cell->_tag = message->GetExtra();
    cell->SetSize(table->GetWidth(), float(TabletOrPhone(100, 67)));
    MakeSenderParts(cell);
    FillSenderParts(cell, *message, this, &_QNChat::OnPlayerTouched, &_QNChat::OnPlayerTapped, &_QNChat::OnPlayerHeld);
    auto* cloud = new _QNGUIStretchedImage();
    _QNStretchedImageDescription frame;
    frame.SetImage("frame_grit_cloud.png");
    const float border = TabletOrPhone(33.0f, 17.0f);
    frame.leftWidth = frame.rightWidth = frame.topHeight = frame.bottomHeight = border;
    frame.middleWidth = frame.middleHeight = 2.0f;
    cloud->Apply(frame);
    cloud->SetSize(TabletOrPhone(116.0f, 80.0f), TabletOrPhone(96.0f, 56.0f));
    // The cloud is placed relative to the middle of the photo: on a tablet that is 25, less 10, so
    // its top is at 15; on a phone 17 less 3 gives 14.
    const float photoMiddle = TabletOrPhone(5.0f, 2.0f) + PhotoSize() / 2.0f;
    cloud->SetPosition(TabletOrPhone(10.0f, 5.0f) + PhotoSize() + 5.0f, photoMiddle - TabletOrPhone(10.0f, 3.0f));
    cell->AddSubview(cloud);
    // The cast is null if there is no catalog, if the id is unknown or if the entry is no emote.
    // The row then shows an empty cloud.
    const auto* item = dynamic_cast<const _QNEmoteContentInfo*>(
        g_QNContentCatalog != nullptr ? g_QNContentCatalog->FindContent(message->GetExtra()) : nullptr);
    if (item != nullptr && !item->_source.empty()) {
        // The holder is twice as tall as the cloud and tied to its bottom, so it reaches above the
        // cloud's upper edge. The emote is anchored at its own bottom centre and stands on the
        // holder's lower edge.
        auto* holder = new _QNGUIComponent();
        holder->SetSize(TabletOrPhone(140.0f, 80.0f), 2.0f * cloud->GetHeight());
        holder->SetAlignment(kLayoutCenterX | kLayoutBottom, 0.0f, -TabletOrPhone(17.0f, 8.5f));
        cloud->AddSubview(holder);
        auto* emote = new _QNGUISkeletalAnimation();
        emote->SetAnchor(0.5f, 1.0f);
        emote->SetScale(TabletOrPhone(0.76f, 0.52f));
        emote->SetAlignment(kLayoutCenterX | kLayoutBottom, 0.0f, 0.0f);
        emote->Load(item->_source.c_str(), "atlas_emotes");
        _QNSkeletalAnimationDescription play(item->_source.c_str());
        play.loop = true;
        emote->Play(play);
        holder->AddSubview(emote);
    }
    return cell;
}

// Takes lines without a sender and also any unit that is no message, which is why the message may
// be null here. Such a unit becomes an empty white line.
_QNGUITableCell* _QNChat::LineCell(_QNGUITable* table, _QNBaseCommunicationUnit* unit)
{
    const auto* message = AsMessage(unit);
    _QNGUITableCell* cell = Take(table, kReuseLine);
    if (cell == nullptr) {
        cell = table->CreateCell(kReuseLine);
        // A room or server line is shown as written: braces and marks in it are no links.
        cell->AddSubview(MakeText("1", TabletOrPhone(22, 16), true));
    }
    auto* text = Part<_QNGUITextBox>(cell, 0);
    const int32_t rgb = message != nullptr ? message->GetExtra() : 0xFFFFFF;
    text->SetColor(float((rgb >> 16) & 0xFF), float((rgb >> 8) & 0xFF), float(rgb & 0xFF), 255);
    text->SetText(message != nullptr && message->GetText() != nullptr ? message->GetText() : "");
    const float x = TabletOrPhone(10.0f, 5.0f);
    // The same width as in MessageRowHeight, but never below 1, so the text can be laid out even
    // in a table that is still very narrow.
    const float width = std::max(1.0f, table->GetWidth() - x - 10.0f);
    const auto size = text->FitToWidth(width);
    text->SetSize(width, size.second);
    text->SetPosition(x, 0.0f);
    return cell;
}

_QNGUITableCell* _QNChat::InvitationCell(_QNGUITable* table, _QNBaseCommunicationUnit* unit)
{
    // Children: title, card (tag: the inviting player), photo, name, Accept (tag: the unit), busy.
    auto* invitation = dynamic_cast<_QNInvitationMessage*>(unit);
    _QNGUITableCell* cell = Take(table, kReuseInvitation);
    const float cardWidth = table->GetWidth() * TabletOrPhone(0.6f, 0.8f);
    const float cardHeight = TabletOrPhone(52.0f, 36.0f);
    // What is the same for all invitations is set once: styles, captions and callbacks. Everything
    // that depends on the player, the unit or the table width follows after this block and is
    // redone for reused cells.
    if (cell == nullptr) {
        cell = table->CreateCell(kReuseInvitation);
        cell->_enabled = true;
        _QNGUITextBox* title = MakeText("2", TabletOrPhone(16, 12), false);
        title->SetOutline(true);
        title->SetColor(113, 198, 57, 240);
        title->SetText(Text("ChatInvitation").c_str());
        cell->AddSubview(title);
        auto* card = new _QNGUIButton();
        card->_enabled = true;
        card->_touchable = true;
        card->SetTapThrottle(true);
        card->AddFrameState(GlassFrame());
        card->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNChat>(this, &_QNChat::OnCardTapped));
        cell->AddSubview(card);
        auto* photo = new _QNPhoto();
        photo->_spinnerEnabled = false;
        photo->SetSize(PhotoSize(), PhotoSize());
        cell->AddSubview(photo);
        _QNGUITextBox* name = MakeText("2", TabletOrPhone(21, 16), false);
        name->SetOutline(true);
        name->SetColor(255, 255, 255, 230);
        name->SetVerticalAlignment(1);
        cell->AddSubview(name);
        auto* accept = new _QNGreenButton(kGreenAlert);
        accept->SetText(Text("Accept").c_str(), 1, 1);
        accept->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNChat>(this, &_QNChat::OnAcceptTapped));
        cell->AddSubview(accept);
        cell->AddSubview(new _QNLoading());
    }
    cell->SetSize(table->GetWidth(), float(TabletOrPhone(80, 55)));
    auto* title = Part<_QNGUITextBox>(cell, 0);
    const auto titleSize = title->FitToWidth(table->GetWidth());
    title->SetSize(titleSize.first, titleSize.second);
    title->SetPosition((table->GetWidth() - titleSize.first) / 2.0f, 0.0f);
    auto* card = Part<_QNGUIButton>(cell, 1);
    // Centres the card: in a table 1000 wide a tablet's card takes 600 and starts at x 200. It
    // sits directly below the title, whose measured height is its y.
    const float cardX = (table->GetWidth() - cardWidth) / 2.0f;
    const float cardY = titleSize.second;
    card->SetSize(cardWidth, cardHeight);
    card->SetPosition(cardX, cardY);
    const _QNOnlinePlayer* player = invitation != nullptr ? invitation->GetPlayer() : nullptr;
    // The player id for OnCardTapped; 0 stands for no player and makes the tap do nothing.
    card->_tag = player != nullptr ? int(player->GetId()) : 0;
    auto* photo = Part<_QNPhoto>(cell, 2);
    const char* photoName = player != nullptr ? player->GetPhoto() : nullptr;
    const std::string file = photoName != nullptr ? _QNOnlinePlayer::MakePhotoFileName(photoName, false, false) : std::string();
    photo->SetPhoto(file.empty() ? nullptr : file.c_str(), _QNPhoto::kServerPhoto);
    photo->SetPosition(cardX + TabletOrPhone(13.0f, 5.0f), cardY + (cardHeight - PhotoSize()) / 2.0f);
    auto* name = Part<_QNGUITextBox>(cell, 3);
    name->SetText(player != nullptr && player->GetName() != nullptr ? player->GetName() : "");
    name->SetSize(200.0f, cardHeight);
    name->SetPosition(photo->GetMarginX() + PhotoSize() + TabletOrPhone(10.0f, 5.0f), cardY);
    auto* accept = Part<_QNGreenButton>(cell, 4);
    // Here the tag is the unit's id, not the player's. AcceptInvitation uses it to find the
    // invitation in the channel.
    accept->_tag = int(unit->GetId());
    // Leaves 10 between the button and the card's right edge. With a card at 200 that is 600 wide
    // and a button of 120, x is 670.
    accept->SetPosition(cardX + cardWidth - 10.0f - accept->GetWidth(), cardY + (cardHeight - accept->GetHeight()) / 2.0f);
    _QNGUIComponent* busy = cell->GetSubview(5);
    busy->SetSize(accept->GetWidth(), accept->GetHeight());
    busy->SetPosition(accept->GetMarginX(), accept->GetMarginY());
    // The button and the busy sign cover the same spot, so one of them is shown at a time. Both
    // are set on each pass because a reused cell may come from an invitation in the other state.
    const bool pending = player != nullptr && player->HasFlag(_QNInvitationMessage::kPlayerPending);
    accept->_visible = !pending;
    busy->_visible = pending;
    return cell;
}

// ---------------------------------------------------------------------------------------------
// Conversation table

int32_t _QNChat::ConversationSections(_QNGUITable*)
{
    return 1;
}

// The list is a single section without a title, hence height 0 here and no cell from
// ConversationHeader.
int32_t _QNChat::ConversationHeaderHeight(_QNGUITable*, int32_t)
{
    return 0;
}

_QNGUITableCell* _QNChat::ConversationHeader(_QNGUITable*, int32_t)
{
    return nullptr;
}

int32_t _QNChat::ConversationRows(_QNGUITable*, int32_t)
{
    return int32_t(_conversationList.size());
}

int32_t _QNChat::ConversationRowHeight(_QNGUITable*, int32_t, int32_t)
{
    // Two more than the height of the row button, 52 or 36, which leaves a small gap between
    // neighbouring rows.
    return TabletOrPhone(54, 38);
}

// Uses the same pool id as LineCell, but with its own table and different children. The two tables
// must not exchange cells, as the casts by index would then meet the wrong types.
_QNGUITableCell* _QNChat::ConversationCell(_QNGUITable* table, int32_t, int32_t row)
{
    if (row < 0 || size_t(row) >= _conversationList.size())
        return nullptr;
    const _QNCommunicationChannel* channel = _conversationList[size_t(row)];
    // The row button keeps a margin of 10 on either side.
    const float width = table->GetWidth() - 20.0f;
    const float height = TabletOrPhone(52.0f, 36.0f);
    // Children: the row button (tag: the channel id), photo, name, preview, badge.
    _QNGUITableCell* cell = Take(table, kReuseLine);
    if (cell == nullptr) {
        cell = table->CreateCell(kReuseLine);
        cell->_enabled = true;
        auto* button = new _QNGUIButton();
        button->_enabled = true;
        button->_touchable = true;
        button->SetTapThrottle(true);
        button->AddFrameState(GlassFrame());
        button->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNChat>(this, &_QNChat::OnConversationTapped));
        cell->AddSubview(button);
        auto* photo = new _QNPhoto();
        photo->_spinnerEnabled = false;
        photo->SetSize(PhotoSize(), PhotoSize());
        cell->AddSubview(photo);
        _QNGUITextBox* name = MakeText("2", TabletOrPhone(19, 16), false);
        name->SetOutline(true);
        cell->AddSubview(name);
        cell->AddSubview(MakeText("1", TabletOrPhone(19, 16), false));
        cell->AddSubview(new _QNBadge());
    }
    cell->SetSize(table->GetWidth(), float(TabletOrPhone(54, 38)));
    auto* button = Part<_QNGUIButton>(cell, 0);
    button->SetSize(width, height);
    button->SetPosition(10.0f, 0.0f);
    // OnConversationTapped passes this channel id on to OpenConversation.
    button->_tag = int(channel->GetId());
    const _QNMyPlayer* me = LocalPlayer();
    // A conversation is shown under the friend it belongs to, found by channel id; without a
    // session there is none.
    const _QNOnlinePlayer* mate = me != nullptr ? me->FindFriendByChannel(int(channel->GetId())) : nullptr;
    auto* photo = Part<_QNPhoto>(cell, 1);
    photo->SetPosition(20.0f, (height - PhotoSize()) / 2.0f);
    auto* name = Part<_QNGUITextBox>(cell, 2);
    const float left = 20.0f + PhotoSize() + TabletOrPhone(10.0f, 5.0f);
    if (mate != nullptr) {
        const char* photoName = mate->GetPhoto();
        const std::string file = photoName != nullptr ? _QNOnlinePlayer::MakePhotoFileName(photoName, false, false) : std::string();
        photo->SetPhoto(file.empty() ? nullptr : file.c_str(), _QNPhoto::kServerPhoto);
        const auto colour = _QNOnlinePlayer::GetColorRGBA(mate->GetColor());
        name->SetColor(colour[0], colour[1], colour[2], colour[3]);
        name->SetText(mate->GetName() != nullptr ? mate->GetName() : "");
    }
    // Keeps 60 free at the right for the badge. On a tablet with a table of 500, width is 480 and
    // left is 70, so names and previews get 350. The lower bound of 1 covers very narrow tables.
    const float textWidth = std::max(1.0f, width - left - 60.0f);
    const auto nameSize = name->FitToWidth(textWidth);
    name->SetSize(nameSize.first, nameSize.second);
    name->SetPosition(left, TabletOrPhone(7.0f, 3.0f) - 2.0f);
    auto* preview = Part<_QNGUITextBox>(cell, 3);
    // Looks for the last text, so a later emote or invitation does not change the preview.
    const auto* last = AsMessage(channel->FindLastUnitOfKind(_QNBaseCommunicationUnit::kText));
    if (last != nullptr && last->GetText() != nullptr) {
        // Shortens the preview to one line that ends in "..."; if no shortened text comes back,
        // the full one is used.
        const QNOwnedText cut = _QNGUITextBox::TruncateText(last->GetText(), preview->GetFont(), preview->GetFontSize(),
                                                            kLineBreakWord, false, "...", textWidth, 100.0f, 0.0f, 0.0f);
        preview->SetText(cut ? cut.get() : last->GetText());
        preview->SetColor(255, 255, 255, 255);
    } else {
        // The placeholder is drawn fainter than a real message. Both branches set the colour,
        // because a reused cell may have the other one.
        preview->SetText(Text("ConversationIsEmpty").c_str());
        preview->SetColor(255, 255, 255, 130);
    }
    const auto previewSize = preview->FitToWidth(textWidth);
    preview->SetSize(previewSize.first, previewSize.second);
    // Measured from the lower edge of the row button: on a tablet the preview ends at 52 - 7 + 2 =
    // 47, whatever its height.
    preview->SetPosition(left, height - TabletOrPhone(7.0f, 3.0f) - previewSize.second + 2.0f);
    auto* badge = Part<_QNBadge>(cell, 4);
    const int32_t unread = channel->GetUnreadCount();
    badge->SetCount(unread);
    // The width is read after SetCount, since it may change with the number. The badge ends 10
    // inside the button's right edge.
    badge->SetPosition(10.0f + width - 10.0f - badge->GetWidth(), (height - badge->GetHeight()) / 2.0f);
    // Unread units alone do not show the badge: there must also be a text message in the channel.
    badge->_visible = last != nullptr && unread != 0;
    return cell;
}

// The tag is the channel id from ConversationCell. Focus is given up before the view changes to
// the chosen conversation.
bool _QNChat::OnConversationTapped(_QNGUIComponent* sender)
{
    if (sender == nullptr)
        return true;
    GameServices().PlaySound("button_sound");
    DropFocus();
    OpenConversation(sender->_tag);
    return true;
}
