#pragma once

#include "QNBaseWindow.h"

#include <map>

class _QNCallback;

enum _QNAlertWindowStyle : int
{
    kAlertLarge = 0,         // slides down
    kAlertSmall = 1,         // slides down
    kAlertNotification = 2,  // pops with a spring
    kAlertFrameless = 3,     // pops with a spring
};

// The dialog window: a framed panel in the middle of the screen with a styled title, show and
// close animations that report their end, and an optional column of tabs with a page each.
class _QNBaseAlertWindow : public _QNBaseWindow
{
public:
    _QNBaseAlertWindow() = default;
    ~_QNBaseAlertWindow() override;

    void BuildUI() override;
    void Show() override;
    void Close() override;
    void Detach() override;
    void SetTitle(const char* text) override;
    void OnWillShow() override;
    bool OnKeyPress(int keyCode) override;
    void HideBusy();

    // The show animation ended.
    virtual void OnShown() {}
    // The close animation of Close ended: the manager destroys the window.
    virtual void OnClosed();
    virtual _QNGUIButton* AddTab(int id, const char* image);
    virtual _QNGUIComponent* AddPage(int id);
    virtual void SelectTab(int id);
    virtual void UpdateTabs();
    virtual void ShowCurrentPage();

    // The close animation with the callback (owned) at its end; a window already closing deletes it.
    void CloseWith(_QNCallback* callback);

    int GetCurrentTab() const { return _currentTab; }
    _QNGUIButton* GetTab(int id) const;
    _QNGUIComponent* GetPage(int id) const;

    // Set by subclasses before BuildUI.
    int _style = kAlertNotification;

protected:
    bool OnCloseTapped(_QNGUIComponent* sender);
    bool OnTabTapped(_QNGUIComponent* sender);
    void OnShowEnded(void* animation);
    void OnCloseEnded(void* animation);

    std::map<int, _QNGUIButton*> _tabs;      // owned
    std::map<int, _QNGUIComponent*> _pages;  // owned
    int _currentTab = 0;
};
