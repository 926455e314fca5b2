#pragma once

#include "QNGUIBackgroundTextBox.h"

// A counter on a green three-piece frame: at most 999, never narrower than its minimum.
class _QNBadge : public _QNGUIBackgroundTextBox
{
public:
    _QNBadge();

    void SetCount(int count);
    int GetCount() const { return _count; }

private:
    int _count = 0;
    float _minimumSize[2];
};
