#pragma once

#include "QNGUIButton.h"

// The doubling cube as a button: its picture is a strip of six faces 2, 4, 8, 16, 32, 64.
class _QNBoardCubeBet : public _QNGUIButton
{
public:
    _QNBoardCubeBet();

    void SetEnabled(bool on) override;
    void SetImage(const char* name);
    // 1 (nobody doubled yet) shows the 64 face.
    void SetValue(int value);
    void SetPulsing(bool on);

    int GetCell() const { return _cell; }
    bool IsPulsing() const { return _pulsing; }

private:
    void ShowCell();

    int _cell = 5;
    bool _pulsing = false;
};
