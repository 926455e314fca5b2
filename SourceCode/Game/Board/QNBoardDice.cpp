/*
 * Draws one die as a sixth of its picture; SetSkin and SetValue both set the texture rectangle
 * from _face, so either may be called first.
 */
#include "QNBoardDice.h"

#include "QNBoardGeometry.h"
#include "QNContentCatalog.h"
#include "QNDiceContentInfo.h"
#include "QNRandom.h"

_QNBoardDice::_QNBoardDice()
{
    SetAlpha(0.0f);
    if (IsBoardTablet())
        SetSize(74.0f, 60.0f);
    else
        SetSize(38.0f, 31.0f);
}

void _QNBoardDice::SetSkin(int32_t contentId)
{
    _skin = contentId;
    const auto* item = g_QNContentCatalog != nullptr
                           ? dynamic_cast<const _QNDiceContentInfo*>(g_QNContentCatalog->FindContent(contentId))
                           : nullptr;
    // The id is already stored, so GetSkin reports it even when no dice item was found.
    if (item == nullptr)
        return;
    if (!item->_source.empty())
        SetImage((item->_source + ".png").c_str());
    SetBrightness(item->_brightness);
    SetContrast(item->_contrast);
    SetSaturation(item->_saturation);
    _hue = item->_hue;
    _shaderPending = true;
    // A new picture resets the texture rectangle: show the face again.
    SetTextureCoords(static_cast<float>(_face) / 6.0f, 0.0f, static_cast<float>(_face + 1) / 6.0f, 1.0f);
}

void _QNBoardDice::SetValue(int value)
{
    _value = value;
    const int face = value == 0 ? static_cast<int>(RandomUInt() % 6) + 1 : value;
    // Value 4 gives face 3, the strip from 3/6 to 4/6; a value outside 1 to 6 falls back to the
    // first face.
    _face = face >= 1 && face <= 6 ? face - 1 : 0;
    SetTextureCoords(static_cast<float>(_face) / 6.0f, 0.0f, static_cast<float>(_face + 1) / 6.0f, 1.0f);
}
