#pragma once

#include "QNGUIStretchedImage.h"

// Arrow sides of a cloud: where the arrow sits on the frame; the bubble lies on the other side.
enum _QNArrowFlags : int
{
    kArrowLeft = 1,
    kArrowTop = 2,
    kArrowRight = 4,
    kArrowBottom = 8,
};

// A speech bubble: a nine-part frame around one content component, with an arrow on one corner.
// The art has its arrow at the right and bottom; the other corners mirror it.
class _QNCloud : public _QNGUIStretchedImage
{
public:
    enum Kind : int
    {
        kPlane = 0,
        kGrit = 1,
        kAnim = 2,
    };

    explicit _QNCloud(int frameKind);

    // Replaces (and deletes) the previous content; the cloud grows around the new one.
    void SetContent(_QNGUIComponent* content);
    void FitToContent();
    void SetArrow(int flags);
    // Places the cloud so that its arrow tip lands on (x, y).
    void PointAt(float x, float y);
    void SetPadding(float left, float top, float right, float bottom);

    _QNGUIComponent* GetContent() const { return _content; }
    int GetArrow() const { return _arrowFlags; }
    int GetFrameKind() const { return _frameKind; }

private:
    _QNGUIComponent* _content = nullptr;  // a child
    int _arrowFlags = kArrowRight | kArrowBottom;
    int _frameKind;
    float _arrowOffset[2] = {0.0f, 0.0f};
    float _padding[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float _minimum = 0.0f;
    float _extra[2] = {0.0f, 0.0f};
};
