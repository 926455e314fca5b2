#pragma once

#include "QNGUIStretchedImage.h"

class _QNGUIEditBox;

// The framed edit box of windows (kind 1, a scroll frame) and alerts (kind 0); other kinds have no
// frame. The owner reaches the edit box directly for text, callbacks, focus and keyboard settings.
class _QNTextInput : public _QNGUIStretchedImage
{
public:
    explicit _QNTextInput(int kind);

    void SetFont(const char* name, int size);
    // The width; the height holds the edit box's nominal font size and its top and bottom margins.
    void SetWidth(float width);
    _QNGUIEditBox* GetEditBox() const { return _editBox; }
    int GetKind() const { return _kind; }

private:
    int _kind;
    _QNGUIEditBox* _editBox = nullptr;
    float _insets[4] = {0, 0, 0, 0};  // the edit box's margins: left, top, right, bottom
};
