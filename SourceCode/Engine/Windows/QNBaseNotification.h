#pragma once

#include "QNGUIComponent.h"

class _QNGUIImage;
class _QNGUITextBox;

// The full-screen panel the in-game start and finish notifications are built on: a dim layer
// with a shade, the notification background with its strips, a content panel and a title. It
// swallows the close key; its subclasses fill BuildUI, Show and Hide.
class _QNBaseNotification : public _QNGUIComponent
{
public:
    _QNBaseNotification();

    bool OnKeyPress(int keyCode) override;
    virtual void BuildUI() {}
    virtual void Show() {}
    virtual void Hide() {}

    // The title on one line, centred near the top of the content panel.
    void SetTitle(const char* text);

    _QNGUIComponent* GetDim() const { return _dim; }
    // The full-screen dimming of notifications and the presenter: black at alpha 127 with a
    // gradient from transparent to alpha 170 at the bottom. Added to the parent and filling it.
    static _QNGUIComponent* AddDimLayer(_QNGUIComponent* parent);
    _QNGUIImage* GetBackground() const { return _background; }
    _QNGUIComponent* GetContentPanel() const { return _contentPanel; }
    _QNGUITextBox* GetTitle() const { return _title; }

protected:
    _QNGUIComponent* _dim = nullptr;
    _QNGUIImage* _background = nullptr;
    _QNGUIComponent* _contentPanel = nullptr;
    _QNGUITextBox* _title = nullptr;
};
