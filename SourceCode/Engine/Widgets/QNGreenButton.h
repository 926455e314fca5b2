#pragma once

#include "QNGUIButton.h"

class _QNCallback;
class _QNGUIImage;

// Style bits of the green button, and its looks.
enum _QNGreenButtonStyle : int
{
    kGreenStandard = 0x2,
    kGreenAlert = 0x4,
    kGreenBuy = 0x8,
    kGreenTall = 0x10,
    kGreenMenu = 0x20,
    kGreenNewGame = 0x40,  // with a frame
    kGreenBonus = 0x1000,
    kGreenFrame = 0x2000,
    kGreenLookEnabled = 0x80,
    kGreenLookDisabled = 0x100,
    kGreenLookHighlighted = 0x200,
    kGreenLookDimmed = 0x400,
    kGreenLookPlain = 0x800,  // no shine and no sparkles
};

// The call-to-action button: a picture per style with a shine, sparkles drifting off it, a caption,
// an optional frame, looks for enabled, disabled, highlighted and dimmed, and a busy indicator.
class _QNGreenButton : public _QNGUIButton
{
public:
    static constexpr int kSparkleTag = 1000;
    static constexpr int kBusyTag = 999;

    explicit _QNGreenButton(int style);

    void SetLook(int look);
    // Disabled shows the grey look; the component's own grey colour is not used.
    void SetEnabled(bool on) override;
    // Disables the button and shows a loading indicator in place of the caption; the callback
    // (owned) fires when `seconds` pass first.
    void ShowBusy(_QNCallback* timeout, float seconds);
    void HideBusy();

    _QNGUIImage* GetShine() const { return _shine; }

private:
    _QNGUIImage* _shine = nullptr;
};
