/*
 * Builds a small help button and, on a tap, turns its stored text into a box inside a cloud
 * popover. The constructor picks image, size and colours from the style and binds OnTap.
 * MakeHelpBox reads the text and the public options anew at each tap, so a change to them shows at
 * the next tap. The box is measured against the button's place on the screen at that moment, then
 * handed to the GUI manager.
 */
#include "QNQuestionMark.h"

#include "QNDevicePair.h"
#include "QNGUI.h"
#include "QNGUIHyperTextBox.h"
#include "QNGUIManager.h"
#include "QNPopover.h"

#include <algorithm>
#include <cmath>
#include <memory>

_QNQuestionMark::_QNQuestionMark(int style) : _style(style)
{
    _QNButtonStateDescription mark;
    if (style <= 1)
    {
        mark.SetName("question_white.png", kNormal);
        mark.width = mark.height = 19;
        mark.layoutFlags = kLayoutCenterX | kLayoutCenterY;
        if (style == 1)
        {
            // The press shows as alpha rising from 170 to 255; style 0 has no normal tint and
            // turns grey instead.
            mark.SetColor(kNormal, 120, 59, 29, 170);
            mark.SetColor(kPressed, 120, 59, 29, 255);
        }
        else
            mark.SetColor(kPressed, 180, 180, 180, 255);
        SetSize(25, 25);
    }
    else
    {
        mark.SetName("question_white2.png", kNormal);
        mark.colorMode = _QNButtonStateDescription::kStateBrightness;
        SetSize(32, 32);
    }
    AddImageState(mark);
    SetSwallowTouches(false);
    SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNQuestionMark>(this, &_QNQuestionMark::OnTap));
}

void _QNQuestionMark::SetHelpText(const char* text)
{
    _helpText = text ? text : "";
}

_QNGUITextBox* _QNQuestionMark::MakeHelpBox() const
{
    if (_helpText.empty())
        return nullptr;
    // As wide as fits on the roomier side of the button, at most the maximum.
    const float centre = GetQuad()[0].x + std::trunc(GetWidth() * 0.5f);
    const float screen = g_QNGUI ? g_QNGUI->GetScreenWidth() : ScreenWidth();
    const float room = std::max(centre, screen - centre);
    // A button 25 wide at x 150 on a screen of 320 has its centre at 162 and room 162, so the box
    // gets 137; on a screen of 1000 the maximum of 260 applies.
    const float width = std::min(_maxTextWidth, std::trunc(room - GetWidth()));

    // Hyper text: a help text may link to a page or a mail address.
    auto* box = new _QNGUIHyperTextBox;
    box->SetLineBreakMode(_lineBreakMode);
    box->SetMultiline(true);
    box->_enabled = _textTakesTouches;
    box->SetLinkColor(37, 106, 8, 255);
    box->SetFont("1", TabletOrPhone(18, 16));
    box->SetColor(66, 44, 43, 255);
    box->SetHorizontalAlignment(0);
    box->SetVerticalAlignment(1);
    box->SetText(_helpText.c_str());
    // Line break mode 0 gets a width too large to matter, so the text is not held to the computed
    // one.
    box->FitToWidth(_lineBreakMode == 0 ? 9999.0f : width);
    // A second tap on the same mark finds the popover by this tag and hides it.
    box->_tag = static_cast<int>(std::trunc(GetQuad()[0].y));
    return box;
}

bool _QNQuestionMark::OnTap(_QNGUIComponent*)
{
    // Frees the box on the early return without a manager; release below gives up ownership only
    // when there is one to take it.
    std::unique_ptr<_QNGUITextBox> box(MakeHelpBox());
    if (!box || !g_QNGUIManager)
        return true;
    _QNPopoverDescription description;
    description.kind = _QNPopoverDescription::kCloud;
    description.bubbleKind = 1;
    description.placement = _QNPopoverDescription::kPreferAbove | _QNPopoverDescription::kPreferLeft;
    description.anchor = this;
    description.offsets[1] = _style >= 2 ? -4.0f : 0.0f;
    for (float& side : description.padding)
        side = 3.0f;
    g_QNGUIManager->ShowPopover(box.release(), description);
    return true;
}
