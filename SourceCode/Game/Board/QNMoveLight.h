#pragma once

#include "QNGUIComponent.h"

class _QNGUIImage;

// The glowing column over a point a picked checker can reach: two halos and three rays.
class _QNMoveLight : public _QNGUIComponent
{
public:
    _QNMoveLight();

    // Faces the bottom or the top row and fades in; the pulses start the first time only.
    void Show(bool bottom, int side);
    // Fades out, then stops every pulse and hides.
    void Hide();

    bool IsPulsing() const { return _pulsing; }

private:
    void OnHidden(void* animation);

    _QNGUIImage* _haloBottom = nullptr;
    _QNGUIImage* _halo = nullptr;
    _QNGUIComponent* _rays = nullptr;
    _QNGUIImage* _ray[3] = {nullptr, nullptr, nullptr};
    bool _pulsing = false;
};
