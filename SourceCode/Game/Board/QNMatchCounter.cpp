/*
 * Shows the score of the current match in three columns: the local score, a caption above the
 * match length, and the opponent's score. The constructor builds the boxes and writes the length
 * once, so a counter belongs to the match that was current when it was made. Refresh rewrites just
 * the two scores and has to be called when they change.
 */
#include "QNMatchCounter.h"

#include "QNDevicePair.h"
#include "QNGUITextBox.h"
#include "QNGame.h"
#include "QNFormat.h"
#include "QNMatch.h"

#include <cmath>
#include <string>

namespace {

const _QNMatch* CurrentMatch()
{
    return g_QNGame ? g_QNGame->GetMatch() : nullptr;
}

_QNGUITextBox* MakeScore(float width, float height, int alignment, float r, float g, float b)
{
    auto* score = new _QNGUITextBox;
    score->SetFont("2", TabletOrPhone(40, 30));
    score->SetColor(r, g, b, 255);
    score->SetOutline(true);
    score->SetOutlineColor(0, 0, 0, 70);
    score->SetHorizontalAlignment(alignment);
    score->SetVerticalAlignment(1);
    // Two scores of 35% and a caption of at most 28% leave the columns apart: 63 + 50.4 + 63 is
    // 176.4 of the tablet's 180.
    score->SetSize(width * 0.35f, height);
    return score;
}

}  // namespace

_QNMatchCounter::_QNMatchCounter()
{
    SetSize(TabletOrPhone(180.0f, 105.0f), TabletOrPhone(70.0f, 40.0f));
    const float w = GetWidth(), h = GetHeight();

    _ownScore = MakeScore(w, h, 2, 120, 120, 255);
    AddSubview(_ownScore);

    _caption = new _QNGUITextBox;
    _caption->SetFont("2", TabletOrPhone(16, 11));
    _caption->SetMultiline(true);
    // Words are not cut: a caption too wide for its column gets a smaller font instead.
    _caption->SetLineBreakMode(kLineBreakWordOrStop);
    _caption->_autoShrink = true;
    _caption->_minFontSize = 7;
    _caption->SetHorizontalAlignment(1);
    _caption->SetColor(252, 230, 163, 255);
    _caption->SetText(LookupText("MatchToTitle"));
    _caption->SetOutline(true);
    _caption->SetOutlineColor(0, 0, 0, 100);
    // Only the width is a real limit here; the height is left practically free. The length is
    // placed below the caption's resulting height, so this must come first.
    _caption->FitToBox(w * 0.28f, 9999);
    _caption->SetAlignment(kLayoutTop | kLayoutCenterX, 0.0f, TabletOrPhone(5.0f, 0.0f));
    AddSubview(_caption);

    const _QNMatch* match = CurrentMatch();
    const int length = match ? match->_matchLength : 0;
    _length = new _QNGUITextBox;
    _length->SetFont("2", TabletOrPhone(30, 20));
    // kEndless is a marker and not a number of points, so it gets a symbol. The temporary string
    // lives until SetText returns.
    _length->SetText(length == kEndless ? "\xE2\x88\x9E" : std::to_string(length).c_str());
    _length->SetColor(255, 255, 255, 230);
    _length->SetOutline(true);
    _length->SetOutlineColor(0, 0, 0, 100);
    _length->FitToBox(9999, 9999);
    _length->SetAlignment(kLayoutTop | kLayoutCenterX, 0.0f,
                          _caption->GetMarginY() + _caption->GetHeight() + TabletOrPhone(3.0f, 0.0f));
    AddSubview(_length);

    _opponentScore = MakeScore(w, h, 0, 230, 120, 120);
    _opponentScore->SetAlignment(kLayoutRight | kLayoutTop, 0.0f, 0.0f);
    AddSubview(_opponentScore);

    Refresh();
}

// Without a game or match both scores read 0. Both boxes must exist, which is why the constructor
// calls this last.
void _QNMatchCounter::Refresh()
{
    const _QNMatch* match = CurrentMatch();
    _ownScore->SetText(std::to_string(match ? match->_scores[0] : 0).c_str());
    _opponentScore->SetText(std::to_string(match ? match->_scores[1] : 0).c_str());
}
