/*
 * Extends the picture alert with a third button that offers a rewarded video when one can be
 * watched now. Register hands Make to the GUI manager, which can then build this view for the
 * begging flag. BuildUI lets the base class lay out the ordinary alert first and then rearranges
 * it, so it depends on the base's picture, message and buttons being in place.
 */
#include "QNBeggingAlert.h"

#include "QNBaseAlertObject.h"
#include "QNBaseSignal.h"
#include "QNGUIManager.h"
#include "QNGUIImage.h"
#include "QNGUITextBox.h"
#include "QNGreenButton.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNRewardVideoSignal.h"
#include "QNScreensCommon.h"
#include "QNServerManager.h"
#include "QNTouchCallback.h"

#include <cmath>

using namespace screens;

namespace {

// The reward video that may be watched now, or null.
const _QNRewardVideoSignal* VideoReady()
{
    _QNBaseSignal* signal = g_QNServerManager ? g_QNServerManager->FindSignal(_QNBaseSignal::kSignalRewardVideo) : nullptr;
    const auto* offer = dynamic_cast<const _QNRewardVideoSignal*>(signal);
    // Zero or fewer seconds left means ready. A missing server manager, a missing signal or one of
    // another type all end as null, since a dynamic_cast of null is null.
    return offer && offer->GetSecondsUntilBonus() < 1 ? offer : nullptr;
}

}  // namespace

_QNBeggingAlert::_QNBeggingAlert(_QNBaseAlertObject* model) : _QNMediaAlert(model)
{
    if (_model)
        _model->SetLeftButtonText(Text("Cancel"))->SetRightButtonText(Text("Buy"));
}

_QNBaseAlert* _QNBeggingAlert::Make(_QNBaseAlertObject* model)
{
    return new _QNBeggingAlert(model);
}

void _QNBeggingAlert::Register()
{
    _QNGUIManager::SetAlertViewFactory(kAlertBegging, &_QNBeggingAlert::Make);
}

void _QNBeggingAlert::BuildUI()
{
    _QNMediaAlert::BuildUI();
    // The message clear of the picture: its first line may be as wide as the box.
    const float messageX = _picture->GetMarginX() + _picture->GetWidth() + 5;
    _message->SetLayout(kLayoutFill, messageX, _message->GetMarginY(), 5, MessageBottom());
    const _QNRewardVideoSignal* video = VideoReady();
    // Without a video the two-button row stays as the base placed it, and the watch button and its
    // text remain null.
    if (!video || !_leftButton || !_rightButton)
        return;
    _watchButton = new _QNGreenButton(kGreenAlert);
    _watchButton->SetText(Text("Watch"), 1, 1);
    // All the buttons share the base's Answer handler, so the tag is what tells this one apart.
    _watchButton->_tag = kWatchTag;
    _watchButton->SetTouchUpInsideCallback(new _QNDefaultTouchCallback<_QNBaseAlert>(this, &_QNBaseAlert::Answer));
    AddContent(_watchButton);
    // Left, watch, right: one centred row.
    const float gap = ByDevice(10.0f, 15.0f);
    const float row = _leftButton->GetWidth() + _watchButton->GetWidth() + _rightButton->GetWidth() + 2 * gap;
    // Three buttons of 80 with gaps of 10 make a row of 260; in a content width of 400 they start
    // at 70, 160 and 250.
    const float left = std::trunc((_content->GetWidth() - row) / 2);
    const float bottom = _leftButton->GetMarginY();
    _leftButton->SetAlignment(kLayoutLeft | kLayoutBottom, left, bottom);
    _watchButton->SetAlignment(kLayoutLeft | kLayoutBottom, left + _leftButton->GetWidth() + gap, bottom);
    _rightButton->SetAlignment(kLayoutLeft | kLayoutBottom,
                               _watchButton->GetMarginX() + _watchButton->GetWidth() + gap, bottom);

    const _QNMyPlayer* player = g_QNNetworkClient ? g_QNNetworkClient->_session : nullptr;
    // The coins shown double below level 10: a reward of 50 reads 100 at level 9 and 50 at level
    // 10, or when there is no player.
    const int reward = video->GetVideoReward() * (player && player->GetLevel() < kDoubledBelowLevel ? 2 : 1);
    _watchText = new _QNGUITextBox();
    _watchText->SetFont("2", ByDevice(11, 16));
    _watchText->SetColor(252, 230, 163, 255);
    _watchText->SetOutline(true);
    _watchText->SetOutlineColor(0, 0, 0, 100);
    _watchText->SetHorizontalAlignment(1);
    _watchText->SetText(FormatCount("WatchingAds", reward, {reward}).c_str());
    _watchText->FitToWidth(_content->GetWidth());
    AddContent(_watchText);
    const float centre = _watchButton->GetMarginX() + _watchButton->GetWidth() / 2;
    _watchText->SetAlignment(kLayoutLeft | kLayoutBottom, std::trunc(centre - _watchText->GetWidth() / 2),
                             bottom + _watchButton->GetHeight() + 1);
    // The message is laid out a second time with a higher bottom edge, so that it ends above the
    // new text.
    _message->SetLayout(kLayoutFill, messageX, _message->GetMarginY(), 5,
                        _watchText->GetMarginY() + _watchText->GetHeight() + 2);
}
