/*
 * Checks a new nickname locally and shows the grid for picking its colour. Judge fills the status
 * line's verdict and decides whether to ask the server, while IsAcceptable gives a plain yes or no
 * from the same two character tests. The grid is independent of both and reports taps through
 * callbacks its caller supplies.
 */
#include "QNNameRules.h"

#include "QNButtonStateDescription.h"
#include "QNFont.h"
#include "QNGUIButton.h"
#include "QNGUIImage.h"
#include "QNGUIManager.h"
#include "QNOnlinePlayer.h"
#include "QNPopover.h"
#include "QNText.h"
#include "QNTouchCallback.h"

namespace name_rules {

Verdict Judge(const char* text, const _QNFont* font)
{
    Verdict verdict;
    if (!text || !*text)
        return verdict;
    // Set ahead of the tests, so each early return below carries the error with askServer still
    // false.
    verdict.error = true;
    const int length = Utf8Length(text);
    if (length < 2)
    {
        verdict.status = "TooShortName";
        return verdict;
    }
    if ((font && !font->CanRender(text)) || !IsValidNickname(text))
    {
        verdict.status = "ForbiddenSymbols";
        return verdict;
    }
    // At 16 characters the error flag stays true and yet the server is asked; at 15 the status
    // stays null and the error is cleared.
    if (length >= kLongLength)
        verdict.status = "MaxNameLength";
    else
        verdict.error = false;
    verdict.askServer = true;
    return verdict;
}

bool IsAcceptable(const char* text, const _QNFont* font)
{
    return text && IsValidNickname(text) && (!font || font->CanRender(text));
}

_QNGUIComponent* ShowColourGrid(_QNGUIComponent* anchor, const std::function<_QNTouchCallback*()>& onPick)
{
    if (!g_QNGUIManager)
        return nullptr;
    auto* grid = new _QNGUIComponent();
    grid->_enabled = true;
    const float size = 32, gap = 10;
    // Five swatches of 32 and four gaps of 10 make 200 across; two rows and one gap make 74.
    grid->SetSize(5 * size + 4 * gap, 74);
    for (int index = 0; index < 10; ++index)
    {
        // Integer division gives the row: index 7 is column 2 of row 1, at x 84, y 42.
        const float x = (index % 5) * (size + gap), y = (index / 5) * (size + gap);
        // A soft ring behind each swatch.
        auto* ring = new _QNGUIImage();
        ring->SetImage("round_white.png");
        ring->SetSize(34, 34);
        ring->SetColor(0, 0, 0, 127);
        grid->AddSubview(ring);
        ring->SetPosition(x - 1, y);
        auto* swatch = new _QNGUIButton();
        swatch->_tag = index;
        swatch->SetSize(size, size);
        const auto rgba = _QNOnlinePlayer::GetColorRGBA(index);
        _QNButtonStateDescription disc;
        disc.SetName("round_white.png", _QNGUIButton::kNormal);
        disc.SetName("round_white.png", _QNGUIButton::kPressed);
        disc.SetColor(_QNGUIButton::kNormal, rgba[0], rgba[1], rgba[2], 255);
        disc.SetColor(_QNGUIButton::kPressed, rgba[0] / 2, rgba[1] / 2, rgba[2] / 2, 255);
        swatch->AddImageState(disc);
        // The factory runs once per swatch, ten times for one grid.
        swatch->SetTouchUpInsideCallback(onPick());
        grid->AddSubview(swatch);
        swatch->SetPosition(x, y);
    }
    _QNPopoverDescription description;
    description.kind = _QNPopoverDescription::kCloud;
    description.bubbleKind = 1;
    description.placement = 12;
    description.anchor = anchor;
    for (float& pad : description.padding)
        pad = 5;
    g_QNGUIManager->ShowPopover(grid, description);
    return grid;
}

}  // namespace name_rules
