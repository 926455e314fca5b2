#pragma once

#include "QNGUITextBox.h"
#include "QNStretchedImageDescription.h"

class _QNGUIStretchedImage;

// A text on a stretched frame that sticks out of the box by the frame margins; the text lies over it.
class _QNGUIBackgroundTextBox : public _QNGUITextBox
{
public:
    _QNGUIBackgroundTextBox();

    void Draw() override;
    // Colours the frame's pieces; the box itself has no background quad.
    void SetBackgroundColor(float r, float g, float b, float a) override;
    void SetBackground(const _QNStretchedImageDescription& description);
    // Takes the component (a child, so it goes with the box); the one it replaces is deleted.
    void SetBackgroundComponent(_QNGUIStretchedImage* component);
    _QNGUIStretchedImage* GetBackground() const { return _background; }

protected:
    _QNGUIStretchedImage* _background = nullptr;
    float _frameMargins[2];
};
