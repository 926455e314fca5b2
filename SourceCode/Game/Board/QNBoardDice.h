#pragma once

#include "QNGUIImage.h"

#include <cstdint>

// One die drawn from a strip of six faces (1 to 6 from the left) in the skin of a dice item.
class _QNBoardDice : public _QNGUIImage
{
public:
    _QNBoardDice();

    // Looks the dice item up; without it the die keeps its picture.
    void SetSkin(int32_t contentId);
    // 0 shows a random face but keeps reporting 0.
    void SetValue(int value);

    int GetValue() const { return _value; }
    int GetFace() const { return _face; }
    int32_t GetSkin() const { return _skin; }

private:
    int32_t _skin = 0;
    int _value = 0;
    int _face = 0;  // 0..5
};
