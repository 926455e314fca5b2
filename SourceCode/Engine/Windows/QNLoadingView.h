#pragma once

#include "QNGUIComponent.h"

class _QNGUIImage;

// The full-screen cover laid over the screen while the GUI manager switches screens: black, the
// panda in the middle and the loading caption. It takes every touch that reaches it.
class _QNLoadingView : public _QNGUIComponent
{
public:
    // Sized to the GUI root's screen.
    _QNLoadingView();

    // Shows or hides the picture and the caption (a plain black cover when hidden).
    void SetContentVisible(bool visible);

    _QNGUIImage* GetPicture() const { return _picture; }

private:
    _QNGUIImage* _picture = nullptr;  // a child
};
