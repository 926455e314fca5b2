/*
 * Builds and fills the widgets of the weekly rankings, and holds no state between calls.
 * ReadRankingEntry decodes a player from a server packet, and MakeRankingRow turns that player
 * into a tappable button whose tag RequestProfile later sends back to the server. The number boxes
 * and the winner's portrait work in two steps: an Add function creates them inside a parent and
 * hands out pointers, and the matching Show function fills them once data has come. Sizes come in
 * pairs, the tablet value first and the phone value second.
 */
#include "QNWeeklyParts.h"

#include "QNButtonStateDescription.h"
#include "QNDevicePair.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUIPulseAnimation.h"
#include "QNGUIStretchedImage.h"
#include "QNGUITextBox.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNOnlinePlayer.h"
#include "QNPacket.h"
#include "QNPhoto.h"
#include "QNScreensCommon.h"
#include "QNServerFields.h"
#include "QNStretchedImageDescription.h"
#include "QNTextFit.h"
#include "QNTouchCallback.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

// Shared by RankingRowHeight and MakeRankingRow, so that the rows which get a photo, indexes 0 to
// 4, are the ones made high enough for it.
constexpr int kTallRows = 5;

// Leaves text, size and parent to the caller: right-hand texts get them from PlaceRight, the rank
// and the name in MakeRankingRow itself.
_QNGUITextBox* RowText(int size, int alignment)
{
    auto* text = new _QNGUITextBox();
    text->SetFont("2", size);
    text->SetColor(255, 255, 255, 255);
    // A strong outline: the row's glass is light, and names come in every colour.
    text->SetOutline(true);
    text->SetOutlineColor(0, 0, 0, 230);
    text->SetHorizontalAlignment(alignment);
    text->SetVerticalAlignment(1);
    return text;
}

// Places a right-hand text at `right` from the row's right edge; its measured width.
float PlaceRight(_QNGUIButton* row, _QNGUITextBox* text, const char* value, float right)
{
    text->SetText(value);
    // The limit is far wider than a row, so it is the text itself that sets the width. The caller
    // adds the returned width to its running distance from the right edge.
    const float width = text->FitToWidth(9999.0f).first;
    text->SetSize(width, row->GetHeight());
    row->AddSubview(text);
    text->SetAlignment(kLayoutRight | kLayoutCenterY, right, 0.0f);
    return width;
}

}  // namespace

// The profile request.
constexpr int kPacketProfile = 21;

// The middle part gets the same inset as the borders, so one number describes the whole image. The
// caller still has to set the size and the parent.
_QNGUIStretchedImage* NinePart(const char* image, float inset)
{
    auto* frame = new _QNGUIStretchedImage();
    _QNStretchedImageDescription look;
    look.SetImage(image);
    look.leftWidth = look.rightWidth = look.topHeight = look.bottomHeight = inset;
    look.middleWidth = look.middleHeight = inset;
    frame->Apply(look);
    return frame;
}

_QNGUIStretchedImage* MakeAlertField()
{
    return NinePart("frame_textbox_alert.png", TabletOrPhone(8.0f, 4.0f));
}

void RequestProfile(const _QNGUIComponent* sender)
{
    // The sound comes before the check, so a tap is heard even when there is no client to send the
    // request.
    screens::PlaySound("button_sound");
    if (!sender || !g_QNNetworkClient)
        return;
    auto* packet = new _QNNetworkPacket(64);
    // The tag must hold a player id, as MakeRankingRow sets it on its rows.
    packet->WriteInt(sender->_tag);
    g_QNNetworkClient->Send(kPacketProfile, packet);
}

_QNGUITextBox* MakeGoldText(int size)
{
    auto* text = new _QNGUITextBox();
    text->SetFont("2", size);
    text->SetColor(252, 230, 163, 255);
    text->SetOutline(true);
    text->SetOutlineColor(0, 0, 0, 100);
    text->SetHorizontalAlignment(1);
    text->SetVerticalAlignment(1);
    return text;
}

// The reads follow the order of the fields in the packet, and each stands in its own statement to
// keep that order fixed. Swapping two of them would shift every later field and entry.
std::unique_ptr<_QNOnlinePlayer> ReadRankingEntry(_QNPacket& packet)
{
    auto entry = std::make_unique<_QNOnlinePlayer>();
    entry->SetId(packet.ReadInt());
    entry->SetName(ReadServerText(packet).c_str());
    entry->SetPhoto(ReadServerText(packet).c_str());
    entry->SetColor(packet.ReadByte());
    // The chests travel in a float field and MakeRankingRow casts them back to int; whole numbers
    // up to 16,777,216 survive that exactly.
    entry->SetScore(static_cast<float>(packet.ReadInt()));
    // A negative balance becomes 0: -5 is shown as 0.
    entry->SetMoney(std::max(0, packet.ReadInt()));
    // The watch id keeps its sign, which matters later: 0 gives no eye, a positive id a pulsing
    // eye and a negative one a still eye.
    entry->SetLevel(packet.ReadInt());
    return entry;
}

// Index 4 is the last tall row, 52 / 36 high; index 5 is the first low one, 36 / 20.
float RankingRowHeight(int index)
{
    return index < kTallRows ? TabletOrPhone(52.0f, 36.0f) : TabletOrPhone(36.0f, 20.0f);
}

// Fills the row from both ends. `left` grows with the rank and the photo, `right` with the eye,
// balance, chests and medal, and the name is placed last because it gets the room between them. A
// new item must advance its cursor, or the next one will overlap it.
_QNGUIButton* MakeRankingRow(const _QNOnlinePlayer& entry, int index, float width, const _QNRankingRowLook& look,
                             _QNTouchCallback* onTap, _QNTouchCallback* onWatch)
{
    const bool tall = index < kTallRows;
    const int size = tall ? TabletOrPhone(21, 16) : TabletOrPhone(17, 12);
    auto* row = new _QNGUIButton();
    row->_swallowTouches = false;
    row->SetSize(width, RankingRowHeight(index));
    // RequestProfile reads the player's id back from this tag when the row is tapped.
    row->_tag = static_cast<int>(entry.GetId());
    row->SetTouchUpInsideCallback(onTap);

    _QNButtonStateDescription frame;
    frame.SetName("button_glass.png", _QNGUIButton::kNormal);
    const float part = TabletOrPhone(17.0f, 9.0f);
    const float sizes[6] = {part, TabletOrPhone(9.0f, 5.0f), part, part, TabletOrPhone(9.0f, 5.0f), part};
    std::copy(std::begin(sizes), std::end(sizes), frame.frameSizes);
    frame.colorMode = _QNButtonStateDescription::kStateBrightness;
    // Darker glass, so that the pale rank and the coloured names read on it.
    frame.brightness[_QNGUIButton::kNormal] = -0.45f;
    frame.brightness[_QNGUIButton::kPressed] = -0.25f;
    row->AddFrameState(frame);

    // The highlight is added before the texts and the photo, which stand over it. It is 4 narrower
    // and 6 lower than the row and set in by 2 and 3, so the margins are equal on opposite sides.
    if (look.own)
    {
        auto* highlight = new _QNGUIStretchedImage();
        _QNStretchedImageDescription tint;
        tint.SetImage("frame_white.png");
        const float inset = TabletOrPhone(8.0f, 4.0f);
        tint.leftWidth = tint.rightWidth = tint.topHeight = tint.bottomHeight = inset;
        tint.middleWidth = tint.middleHeight = inset;
        tint.color[0] = 255;
        tint.color[1] = 234;
        tint.color[2] = 0;
        tint.color[3] = 60;
        highlight->Apply(tint);
        highlight->SetSize(width - 4.0f, row->GetHeight() - 6.0f);
        highlight->SetPosition(2.0f, 3.0f);
        row->AddSubview(highlight);
    }

    const float edge = TabletOrPhone(10.0f, 5.0f);
    _QNGUITextBox* rank = RowText(size, 0);
    // Paler than the name, yet readable on the own row's yellow.
    rank->SetColor(255, 255, 255, 190);
    char text[32];
    // Indexes count from 0 and ranks from 1: index 0 reads "1.".
    std::snprintf(text, sizeof text, "%d.", index + 1);
    rank->SetText(text);
    const float rankWidth = rank->FitToWidth(9999.0f).first;
    rank->SetSize(rankWidth, row->GetHeight());
    row->AddSubview(rank);
    rank->SetAlignment(kLayoutLeft | kLayoutCenterY, edge, 0.0f);
    // From here on `left` is the right end of what has been placed. On a tablet a rank 20 wide
    // gives 10 + 20 = 30, and a photo then moves it to 30 + 5 + 40 = 75.
    float left = edge + rankWidth;

    if (tall)
    {
        auto* photo = new _QNPhoto();
        const float side = TabletOrPhone(40.0f, 30.0f);
        photo->SetSize(side, side);
        row->AddSubview(photo);
        photo->SetAlignment(kLayoutLeft | kLayoutCenterY, left + 5.0f, 0.0f);
        photo->SetPhoto(entry.GetPhoto(), _QNPhoto::kServerPhoto);
        left += 5.0f + side;
    }

    // The right-hand items, from the edge inwards.
    float right = edge;
    // The level holds the watch id here, and 0 means there is nothing to watch.
    if (look.eye && entry.GetLevel() != 0)
    {
        auto* eye = new _QNGUIButton();
        _QNButtonStateDescription image;
        image.SetName("icon_eye.png", _QNGUIButton::kNormal);
        image.width = image.height = TabletOrPhone(22.0f, 19.0f);
        image.layoutFlags = kLayoutCenterX | kLayoutCenterY;
        image.colorMode = _QNButtonStateDescription::kStateBrightness;
        eye->AddImageState(image);
        eye->SetSize(TabletOrPhone(30.0f, 22.0f), TabletOrPhone(22.0f, 20.0f));
        // Kept with its sign, since the panel's OnWatchTap chooses between two ways to open the
        // room by it.
        eye->_tag = entry.GetLevel();
        eye->SetTapThrottle(true);
        eye->SetTouchUpInsideCallback(onWatch);
        // The eye holds the callback now. Clearing the pointer turns the delete below into a
        // no-op; without it the eye would be left with a freed callback.
        onWatch = nullptr;
        row->AddSubview(eye);
        eye->SetAlignment(kLayoutRight | kLayoutCenterY, edge, 0.0f);
        // Only a positive watch id makes the eye pulse.
        if (entry.GetLevel() > 0)
        {
            _QNGUIPulseAnimation* pulse = eye->Pulse();
            pulse->_period = 1.0f;
            pulse->_colorAmplitude = -0.7f;
            pulse->_pulseAlpha = true;
            // A row made 0.1 s after the ranking came waits another 0.2 s, and one made after 0.3
            // s or later starts at once, so eyes made at different times start together where they
            // can.
            pulse->SetDelay(std::max(0.0f, 0.3f - look.shownFor));
        }
        right = edge + eye->GetWidth() + 5.0f;
    }
    // Frees the callback when no eye took it, as the row owns it in either case.
    delete onWatch;

    std::snprintf(text, sizeof text, "⟲%d", entry.GetMoney());
    // PlaceRight gets the distance before this text and returns its width, so `right` ends at the
    // text's left side.
    right += PlaceRight(row, RowText(size, 2), text, right);
    const int chests = static_cast<int>(entry.GetScore());
    // Without chests both the number and the icon are left out, and the balance stands alone.
    if (chests != 0)
    {
        const int chestSize = tall ? TabletOrPhone(22, 16) : TabletOrPhone(18, 12);
        std::snprintf(text, sizeof text, "%d", chests);
        _QNGUITextBox* number = RowText(chestSize, 2);
        number->SetOutline(false);
        // The gap of 5 counts both in the position and in the sum. With `right` at 50 and a number
        // 15 wide, the number stands at 55 and `right` becomes 70; a tablet's 22 wide icon then
        // stands at 72 and moves it to 94.
        right += 5.0f + PlaceRight(row, number, text, right + 5.0f);
        auto* icon = new _QNGUIImage();
        icon->SetImage("icon_chest.png");
        icon->SetSize(static_cast<float>(chestSize), static_cast<float>(chestSize));
        row->AddSubview(icon);
        icon->SetAlignment(kLayoutRight | kLayoutCenterY, right + 2.0f, 1.0f);
        right += 2.0f + icon->GetWidth();
    }
    if (look.medal)
    {
        auto* medal = new _QNGUIImage();
        medal->SetImage("icon_medal_5.png");
        const float side = TabletOrPhone(33.0f, 22.0f);
        medal->SetSize(side, side);
        row->AddSubview(medal);
        // The top offset is 10 unless the medal would then reach below the row: a tall tablet row
        // leaves 52 - 33 = 19, so 10 holds, while a low one leaves 36 - 33 = 3.
        medal->SetAlignment(kLayoutRight | kLayoutTop, right + 5.0f, std::min(10.0f, row->GetHeight() - side));
        right += 5.0f + side;
    }

    _QNGUITextBox* name = RowText(size, 0);
    const std::array<float, 4> colour = _QNOnlinePlayer::GetColorRGBA(entry.GetColor());
    name->SetColor(colour[0], colour[1], colour[2], colour[3]);
    // The width is only a placeholder; the room for the name is worked out below and given to
    // ShowShortened.
    name->SetSize(1.0f, row->GetHeight());
    row->AddSubview(name);
    const float x = left + edge;
    name->SetAlignment(kLayoutLeft | kLayoutCenterY, x, 0.0f);
    // In a tablet row 600 wide with `left` at 75 and `right` at 94, x is 85 and the name gets 600
    // - 85 - 94 - 5 = 416. A null name is shown as an empty one.
    ShowShortened(name, entry.GetName() ? entry.GetName() : "", width - x - right - 5.0f);
    return row;
}

// `values` must have room for three pointers. The boxes stay children of their frames, and
// ShowLeaderboardValues needs them in this order.
void AddLeaderboardValues(_QNGUIComponent* parent, float left, float right, float top, float delimiterGap,
                          _QNGUITextBox* values[3])
{
    const float room = right - left;
    const float cornerW = TabletOrPhone(89.0f, 59.0f), cornerH = TabletOrPhone(85.0f, 56.0f);
    for (int side = 0; side < 2; ++side)
    {
        auto* corner = new _QNGUIImage();
        corner->SetImage("deco_corner.png");
        corner->SetSize(cornerW, cornerH);
        // The right corner is the left one mirrored, set in by the same 5 from its side.
        corner->SetFlipX(side == 1);
        corner->SetAlpha(150);
        parent->AddSubview(corner);
        corner->SetPosition(side == 0 ? left + 5.0f : right - cornerW - 5.0f, top);
    }
    const float valueW = TabletOrPhone(150.0f, 100.0f), valueH = TabletOrPhone(22.0f, 16.0f);
    // Rounded down to a whole coordinate: a column 401 wide gives 125 rather than 125.5 on a
    // tablet.
    const float x = left + std::floor((room - valueW) / 2.0f);
    float y = top + TabletOrPhone(45.0f, 27.0f);
    for (int i = 0; i < 3; ++i)
    {
        _QNGUITextBox* title = MakeGoldText(TabletOrPhone(16, 11));
        char key[40];
        std::snprintf(key, sizeof key, "WeeklyLeaderboardTitle%d", i + 1);
        title->SetText(screens::Text(key));
        title->SetSize(room, static_cast<float>(TabletOrPhone(18, 12)));
        // `y` is the top of the value's frame, and the title ends exactly there. On a tablet the
        // frames are 22 + 20 = 42 apart, which leaves 2 between a frame and the next title of 18;
        // on a phone 16 + 12 = 28 leaves 0.
        title->SetPosition(left, y - title->GetHeight());
        parent->AddSubview(title);
        _QNGUIStretchedImage* frame = MakeAlertField();
        frame->SetSize(valueW, valueH);
        frame->SetPosition(x, y);
        parent->AddSubview(frame);
        values[i] = MakeGoldText(TabletOrPhone(22, 16));
        values[i]->SetColor(255, 255, 255, 255);
        values[i]->SetOutline(false);
        // Stands until ShowLeaderboardValues brings the numbers.
        values[i]->SetText("-");
        frame->AddSubview(values[i]);
        values[i]->FillParent();
        y += valueH + TabletOrPhone(20.0f, 12.0f);
    }
    auto* delimiter = new _QNGUIImage();
    delimiter->SetImage("deco_delimeter.png");
    delimiter->SizeToImage();
    delimiter->SetSize(std::min(delimiter->GetWidth(), room - 10.0f), delimiter->GetHeight());
    parent->AddSubview(delimiter);
    // The loop has added one gap too many, so it is taken off again. On a tablet with `top` at 0,
    // y ends at 45 + 3 * 42 = 171, and 171 - 20 = 151 is the bottom of the third frame.
    delimiter->SetPosition(left + std::floor((room - delimiter->GetWidth()) / 2.0f),
                           y - TabletOrPhone(20.0f, 12.0f) + delimiterGap);
}

void ShowLeaderboardValues(_QNGUITextBox* values[3], int value1, int count, int percent, int value3)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d", value1);
    values[0]->SetText(text);
    // With no entries a share means nothing, so count and percent give way to one dash; 12 and 30
    // read "12 (30%)". The first value is shown even when it is 0.
    if (count == 0)
        std::snprintf(text, sizeof text, "-");
    else
        std::snprintf(text, sizeof text, "%d (%d%%)", count, percent);
    values[1]->SetText(text);
    if (value3 == 0)
        std::snprintf(text, sizeof text, "-");
    else
        std::snprintf(text, sizeof text, "%d", value3);
    values[2]->SetText(text);
}

float WinnerCrownRise()
{
    // Six tenths of the crown's height stand above the photo, rounded down: 39 on a tablet, 20 on
    // a phone. The crown size in AddWinnerPortrait must change together with this.
    return std::floor(TabletOrPhone(66.0f, 34.0f) * 0.6f);
}

// The card must have its width already, since the name box takes it from there. Photo and name
// stay empty until ShowWinner is given the returned photo and the box in `name`.
_QNPhoto* AddWinnerPortrait(_QNGUIComponent* card, float photoSide, float ringSide, float photoTop, _QNGUITextBox** name)
{
    auto* photo = new _QNPhoto();
    photo->SetSize(photoSide, photoSide);
    card->AddSubview(photo);
    photo->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, photoTop);
    auto* ring = new _QNGUIImage();
    ring->SetImage("frame_avatar.png");
    ring->SetSize(ringSide, ringSide);
    card->AddSubview(ring);
    // Half the difference in size goes above the photo, which centres the ring on it: sides of 145
    // and 128 give floor(8.5) = 8.
    ring->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, photoTop - std::floor((ringSide - photoSide) / 2.0f));
    auto* crown = new _QNGUIImage();
    crown->SetImage("art_winner_crown.png");
    crown->SetSize(TabletOrPhone(136.0f, 70.0f), TabletOrPhone(66.0f, 34.0f));
    card->AddSubview(crown);
    crown->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, photoTop - WinnerCrownRise());
    *name = MakeGoldText(TabletOrPhone(23, 16));
    // Over the photo's light lower edge the name needs a strong outline.
    (*name)->SetOutlineColor(0, 0, 0, 240);
    (*name)->SetSize(card->GetWidth() - 8.0f, static_cast<float>(TabletOrPhone(26, 18)));
    card->AddSubview(*name);
    (*name)->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, photoTop + photoSide - (*name)->GetHeight() / 2.0f);
    return photo;
}

void ShowWinner(_QNPhoto* photo, _QNGUITextBox* name, const _QNOnlinePlayer& player, float width)
{
    photo->SetPhoto(player.GetPhoto(), _QNPhoto::kServerPhoto);
    const std::array<float, 4> colour = _QNOnlinePlayer::GetColorRGBA(player.GetColor());
    name->SetColor(colour[0], colour[1], colour[2], colour[3]);
    // `width` should match the name box, which AddWinnerPortrait makes 8 narrower than the card.
    ShowShortened(name, player.GetName() ? player.GetName() : "", width);
}

float AddLeaderboardCaption(_QNGUIComponent* section)
{
    auto* caption = new _QNGUITextBox();
    caption->SetFont("2", TabletOrPhone(23, 16));
    caption->SetColor(255, 255, 255, 240);
    caption->SetOutline(true);
    caption->SetOutlineColor(0, 0, 0, 100);
    caption->SetHorizontalAlignment(1);
    caption->SetVerticalAlignment(1);
    caption->SetText(screens::Text("ChallengeLeaderboard"));
    caption->SetSize(section->GetWidth(), TabletOrPhone(40.0f, 25.0f));
    section->AddSubview(caption);
    auto* limiter = new _QNGUIImage();
    limiter->SetImage("menu_limiter_top.png");
    limiter->SetAlpha(170);
    limiter->SetSize(TabletOrPhone(189.0f, 126.0f), TabletOrPhone(9.0f, 6.0f));
    section->AddSubview(limiter);
    limiter->SetAlignment(kLayoutCenterX | kLayoutTop, 0.0f, caption->GetHeight() + 2.0f);
    // On a tablet that is 40 + 2 + 9 = 51, on a phone 25 + 2 + 6 = 33. Callers place the ranking
    // from here.
    return limiter->GetY() + limiter->GetHeight();
}
