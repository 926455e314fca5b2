#pragma once

#include "QNGUIComponent.h"

class _QNCallback;
class _QNCheckCallback;
class _QNGUIImage;

// On or off, with an optional label beside it and a veto asked before a tap toggles it.
class _QNCheckBox : public _QNGUIComponent
{
public:
    _QNCheckBox();
    ~_QNCheckBox() override;

    void SetEnabled(bool on) override;

    // Shows the state; fires nothing.
    void SetChecked(bool checked);
    bool IsChecked() const { return _checked; }
    // Both owned (either may be null); the pair held before is deleted.
    void SetCallbacks(_QNCallback* changed, _QNCheckCallback* veto);
    // Beside the box, which grows to cover it; with font switching a text label is drawn in font
    // "2" while checked and "1" while not.
    void SetLabel(_QNGUIComponent* label, bool fontSwitching);
    void FitToLabel();

    _QNGUIImage* GetBox() const { return _box; }
    _QNGUIImage* GetMarker() const { return _marker; }
    _QNGUIComponent* GetLabel() const { return _label; }

private:
    bool OnTap(_QNGUIComponent* sender);

    _QNGUIImage* _box = nullptr;     // a child
    _QNGUIImage* _marker = nullptr;  // a child
    bool _checked = false;
    _QNCallback* _changed = nullptr;
    _QNCheckCallback* _veto = nullptr;
    _QNGUIComponent* _label = nullptr;  // a child once set
    bool _labelFontSwitching = false;
};
