/*
 * Draws the doubling cube by choosing one sixth of its picture: SetValue turns the value into a
 * cell, and ShowCell applies that cell to the image layer.
 */
#include "QNBoardCubeBet.h"

#include "QNBoardGeometry.h"
#include "QNGUIImage.h"
#include "QNGUIPulseAnimation.h"

#include <algorithm>

_QNBoardCubeBet::_QNBoardCubeBet()
{
    if (IsBoardTablet())
        SetSize(84.0f, 72.0f);
    else
        SetSize(42.0f, 36.0f);
    _QNButtonStateDescription face;
    face.colorMode = _QNButtonStateDescription::kStateBrightness;
    AddImageState(face);
    SetEnabled(true);
    _touchable = true;
}

void _QNBoardCubeBet::SetEnabled(bool on)
{
    _QNGUIButton::SetEnabled(on);
    SetAlpha(on ? 255.0f : 127.0f);
}

void _QNBoardCubeBet::SetImage(const char* name)
{
    _QNButtonStateDescription& face = GetStateDescription(_QNButtonStateDescription::kImage);
    face.names[kNormal] = name != nullptr ? name : "";
    ApplyState();
    // The cell is applied again so that the new picture shows one face and not the whole strip.
    ShowCell();
}

void _QNBoardCubeBet::SetValue(int value)
{
    int k = 0;
    while (k < 30 && (1 << (k + 1)) <= value)
        ++k;
    // k is the power of two: 8 gives k = 3 and cell 2, 1 gives k = 0 and cell 5, and values above
    // 64 stay on cell 5.
    _cell = k >= 1 ? std::min(k - 1, 5) : 5;
    ShowCell();
}

void _QNBoardCubeBet::ShowCell()
{
    if (_QNGUIImage* image = GetImageLayer())
        image->SetTextureCoords(static_cast<float>(_cell) / 6.0f, 0.0f, static_cast<float>(_cell + 1) / 6.0f, 1.0f);
}

void _QNBoardCubeBet::SetPulsing(bool on)
{
    _pulsing = on;
    if (!on) {
        StopPulse();
        return;
    }
    _QNGUIPulseAnimation* pulse = Pulse();
    pulse->_period = 1.0f;
    pulse->_pulseBrightness = true;
    pulse->_brightnessAmplitude = 0.7f;
    pulse->SetDelay(0.1f);
}
