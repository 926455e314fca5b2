/*
 * Builds the panel that match notifications share: a framed box with a decoration above and below
 * it, and a plate for each player added. The constructor lays out the panel and subscribes to the
 * emote event; the destructor takes that subscription back. An arriving emote code goes by its
 * sign to one of the two plates. Plates stay null until AddPlayer creates them, so an emote for a
 * side without a plate is dropped.
 */
#include "QNGameNotification.h"

#include "QNAlertPressedFrame.h"
#include "QNCallback.h"
#include "QNDevicePair.h"
#include "QNEventBus.h"
#include "QNFormat.h"
#include "QNGUIColorAnimation.h"
#include "QNGUIImage.h"
#include "QNGUIMoveAnimation.h"
#include "QNGameBusEvent.h"
#include "QNPlayerStandard.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

_QNGUIImage* Decoration(const char* name)
{
    auto* image = new _QNGUIImage;
    image->SetImage(name);
    image->SizeToImage();
    return image;
}

}  // namespace

_QNBaseGameNotification::_QNBaseGameNotification()
{
    _centrePanel = new _QNGUIComponent;
    _centrePanel->SetSize(TabletOrPhone(237.0f, 118.0f), TabletOrPhone(220.0f, 160.0f));
    _centrePanel->SetPosition(TabletOrPhone(319.0f, 160.0f), TabletOrPhone(200.0f, 98.0f));
    _centrePanel->_enabled = true;
    _contentPanel->AddSubview(_centrePanel);

    _framedContent = new _QNGUIComponent;
    _framedContent->SetSize(TabletOrPhone(184.0f, 108.0f), TabletOrPhone(144.0f, 108.0f));
    _framedContent->_enabled = true;
    _QNAlertPressedFrame* frame = _QNAlertPressedFrame::Wrap(_framedContent, 0.0f, 0.0f, 0.0f, 0.0f);
    frame->SetSize(TabletOrPhone(200.0f, 115.0f), TabletOrPhone(166.0f, 116.0f));
    frame->SetAlignment(kLayoutTop | kLayoutCenterX, 0.0f, TabletOrPhone(25.0f, 14.0f));
    _centrePanel->AddSubview(frame);
    // The decorations below are placed from the frame's margin and height, so its layout has to be
    // worked out before these are read.
    frame->Layout();

    const float frameTop = frame->GetMarginY();
    const float frameBottom = frameTop + frame->GetHeight();
    _QNGUIImage* top = Decoration("deco_match_top.png");
    top->SetAlignment(kLayoutTop | kLayoutCenterX, 0.0f, frameTop - top->GetHeight());
    _centrePanel->AddSubview(top);
    _QNGUIImage* bottom = Decoration("deco_match_bottom.png");
    bottom->SetAlignment(kLayoutTop | kLayoutCenterX, 0.0f, frameBottom);
    _centrePanel->AddSubview(bottom);

    if (g_QNEventBus != nullptr)
        g_QNEventBus->Subscribe(kBusEmote,
                                new _QNDefaultCallback<_QNBaseGameNotification>(this, &_QNBaseGameNotification::OnEmote));
}

_QNBaseGameNotification::~_QNBaseGameNotification()
{
    if (g_QNEventBus != nullptr)
        g_QNEventBus->Unsubscribe(kBusEmote, this);
}

void _QNBaseGameNotification::OnEmote(void* argument)
{
    // The argument does not point to data: the signed code itself travels in the pointer value.
    const auto code = static_cast<int>(reinterpret_cast<std::intptr_t>(argument));
    _QNPlayerStandard* plate = _plates[code < 0 ? 1 : 0];
    if (plate == nullptr)
        return;
    // The sign has already chosen the plate, so only the size matters now. For example, -1003 goes
    // to plate 1 with the key "QuickPhrase3"; a size of 1000 or less shows nothing.
    const int m = std::abs(code);
    if (m >= 4001)
        plate->ShowEmote(m);
    else if (m >= 1001)
    {
        char key[32];
        std::snprintf(key, sizeof key, "QuickPhrase%d", m - 1000);
        plate->ShowPhrase(LookupText(key));
    }
}

void _QNBaseGameNotification::AddPlayer(int index, const _QNBasePlayer* player, int mode, bool slideIn)
{
    if (index != 0 && index != 1)
        return;
    auto* plate = new _QNPlayerStandard;
    _plates[index] = plate;
    plate->SetPlayer(index, player, mode, false);
    plate->SetScale(0.9f);
    // Anchors are plate centres, so half the plate, cut to a whole number, is taken off: anchor
    // 200 and width 101 give 150. The same sum serves plate 1, whose x is measured from the right.
    const float x = _plateAnchors[index][0] - std::trunc(plate->GetWidth() * 0.5f);
    const float y = _plateAnchors[index][1] - std::trunc(plate->GetHeight() * 0.5f);
    const int flags = index == 1 ? kLayoutRight | kLayoutTop : kLayoutLeft | kLayoutTop;
    _contentPanel->AddSubview(plate);
    if (slideIn)
    {
        // Starts one plate height above the panel's top edge, then springs down to y.
        plate->SetAlignment(flags, x, -plate->GetHeight());
        _QNGUIMoveAnimation* move = plate->MoveTo(nullptr, x, y, 1.0f);
        move->_easing = kEasingSpring;
        move->_p1 = 0.1f;
        move->_p2 = 30.0f;
    }
    else
    {
        plate->SetAlignment(flags, x, y);
        plate->FadeIn(nullptr, true, 0.15f);
    }
}
