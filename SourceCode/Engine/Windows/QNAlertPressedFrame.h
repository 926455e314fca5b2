#pragma once

#include "QNGUIStretchedImage.h"

// A nine-part frame ("frame_textbox_alert.png") wrapped around one component with margins, as the
// alert-like panels frame their text fields and lists.
class _QNAlertPressedFrame : public _QNGUIStretchedImage
{
public:
    static constexpr float kMinContent = 16.0f;

    _QNAlertPressedFrame();

    // A new frame around the component (see SetContent).
    static _QNAlertPressedFrame* Wrap(_QNGUIComponent* component, float left, float top, float right, float bottom);

    // A left margin above 0 replaces the four margins. The component is stretched inside the frame
    // and becomes its child; a component with a size sizes the frame around it.
    void SetContent(_QNGUIComponent* component, float left, float top, float right, float bottom);
    // The frame's size for content of this size (each side at least kMinContent).
    void FitSize(float width, float height);

    _QNGUIComponent* GetContent() const { return _content; }
    const float* GetFrameMargins() const { return _frameMargins; }

private:
    _QNGUIComponent* _content = nullptr;
    float _frameMargins[4];
};
