/*
 * Wraps one skeletal animation as a button layer and ties taps to its state. The button starts
 * untouchable; SetActive picks the looping animation and sets whether taps are taken, and
 * PlayAction adds the tap motion on track 1.
 */
#include "QNLampButton.h"

#include "QNGUISkeletalAnimation.h"
#include "QNScreensCommon.h"

using screens::ByDevice;

_QNLampButton::_QNLampButton()
{
    SetSize(ByDevice(60.0f, 120.0f), ByDevice(85.0f, 170.0f));
    _enabled = true;
    _touchable = false;
    _animation = new _QNGUISkeletalAnimation();
    _animation->_scaleFactor = ByDevice(0.5f, 1.0f);
    _animation->SetDefaultMix(0.2f);
    // Loaded before the layer is described, because the layer takes its width and height from the
    // animation.
    _animation->Load("anim_lamp_september", "atlas_ui_menu_anim");
    _QNButtonStateDescription layer;
    layer.layoutFlags = kLayoutCenterX | kLayoutBottom;
    layer.width = _animation->GetWidth();
    layer.height = _animation->GetHeight();
    layer.colorMode = _QNButtonStateDescription::kNoColor;
    AddComponentState(_animation, layer);
}

void _QNLampButton::SetActive(bool active)
{
    const char* name = active ? "active" : "inactive";
    // When the named animation is already found nothing changes, _touchable included, so repeated
    // calls do not restart the loop.
    if (_animation->FindAnimation(name))
        return;
    _QNSkeletalAnimationDescription play(name);
    play.loop = true;
    _animation->Play(play);
    _touchable = active;
}

void _QNLampButton::PlayAction()
{
    _QNSkeletalAnimationDescription action("action");
    action.track = 1;
    action.timeScale = 2.0f;
    _animation->Play(action);
}

void _QNLampButton::StopAnimations()
{
    _animation->ClearTracks();
}
