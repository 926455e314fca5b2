#pragma once

#include <memory>

class _QNGUIButton;
class _QNGUIComponent;
class _QNGUIStretchedImage;
class _QNGUITextBox;
class _QNOnlinePlayer;
class _QNPacket;
class _QNPhoto;
class _QNTouchCallback;

// The parts the weekly panel's standings and the challenge window share.

// Font "2" in the pale gold of captions, outlined, centred both ways.
_QNGUITextBox* MakeGoldText(int size);

// A stretched image of nine parts with the same inset on every side.
_QNGUIStretchedImage* NinePart(const char* image, float inset);
// The dark field the weekly numbers, the balance and the dates stand in.
_QNGUIStretchedImage* MakeAlertField();

// Asks the server for the profile of the player whose id is the sender's tag (packet 21).
void RequestProfile(const _QNGUIComponent* sender);

// One row of a weekly ranking: rank, photo (first five rows), name in its colour, balance and
// chests on the right, and what each place adds.
struct _QNRankingRowLook
{
    bool eye = false;    // the panel's watch eye, while the challenge runs (not for watch id 0)
    bool medal = false;  // the challenge window's leader
    bool own = false;    // the signed-in player's row
    // Seconds since the ranking came: a pulsing eye starts 0.3 s after it, whenever its row is made.
    float shownFor = 0.0f;
};

// The fewest bytes of a ranking entry: Int id, String name, String photo, Byte colour, Int chests,
// Int balance, Int watch id.
constexpr unsigned kRankingEntryBytes = 25;

// A ranking entry: the chests in the score, the balance (never negative) as the money and the
// watch id as the level.
std::unique_ptr<_QNOnlinePlayer> ReadRankingEntry(_QNPacket& packet);

// The height of row `index` (from 0) of a ranking: the first rows, with photos, are taller.
float RankingRowHeight(int index);

// Row `index` (from 0) of the ranking, `width` wide; the button's tag is the player's id. Taps go
// to `onTap`, the eye's to `onWatch` (both owned; the eye's may be null without an eye).
_QNGUIButton* MakeRankingRow(const _QNOnlinePlayer& entry, int index, float width, const _QNRankingRowLook& look,
                             _QNTouchCallback* onTap, _QNTouchCallback* onWatch);

// The three leaderboard numbers with their titles and two corner ornaments, in the column from
// `left` to `right` of `parent`, the first value `top` + 45 / 27 below the column's top; the
// delimiter under the third `delimiterGap` lower. The value boxes go to `values`.
void AddLeaderboardValues(_QNGUIComponent* parent, float left, float right, float top, float delimiterGap,
                          _QNGUITextBox* values[3]);
// "%d", "%d (%d%%)" (or "-" for no entries) and "%d" (or "-" for 0).
void ShowLeaderboardValues(_QNGUITextBox* values[3], int value1, int count, int percent, int value3);

// A winner's photo framed by its ring under a crown, and the name over the photo's lower edge,
// in `card`, the photo's top at `photoTop`. The name box goes to `name`.
// How far the crown's top stands above the photo's top.
float WinnerCrownRise();
_QNPhoto* AddWinnerPortrait(_QNGUIComponent* card, float photoSide, float ringSide, float photoTop, _QNGUITextBox** name);
// Shows the player's photo and name, in his colour, on a portrait.
void ShowWinner(_QNPhoto* photo, _QNGUITextBox* name, const _QNOnlinePlayer& player, float width);

// The ranking's caption and its limiter, as wide as the section; returns the y below the limiter.
float AddLeaderboardCaption(_QNGUIComponent* section);
