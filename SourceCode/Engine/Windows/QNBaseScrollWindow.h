#pragma once

#include "QNBaseWindow.h"

#include <string>

class _QNCallback;

// A window drawn as a sheet of paper (or an information board) that slides in from above the
// screen, with an exit button, an opening sound, a cascade offset when stacked and a busy
// indicator.
class _QNBaseScrollWindow : public _QNBaseWindow
{
public:
    enum Style : int
    {
        kRegistration = 0,  // fades in
        kLogin = 1,
        kInfoBoard = 2,
    };

    _QNBaseScrollWindow() = default;

    void BuildUI() override;
    void Show() override;
    // Closes with the animation; the manager destroys the window at its end.
    void Close() override;
    void Detach() override;
    void SetStackIndex(int index) override;
    void SetTitle(const char* text) override;
    bool OnKeyPress(int keyCode) override;
    void HideBusy();

    // The close animation with the callback (owned) at its end; a window already closing deletes it.
    void CloseAnimated(_QNCallback* callback);
    void ShowBusy(const char* caption, _QNCallback* callback, float seconds);

    int GetStyle() const { return _style; }
    const float* GetPaperPosition() const { return _paperPosition; }

    // Set by subclasses before BuildUI.
    int _style = kRegistration;
    std::string _openingSound = "wrap_scroll";

protected:
    bool OnCloseTapped(_QNGUIComponent* sender);
    void OnClosed(void* animation);
    void OnBusyTimeout(void* loading);

    float _paperSize[2] = {0.0f, 0.0f};
    float _paperPosition[2] = {0.0f, 0.0f};
};
