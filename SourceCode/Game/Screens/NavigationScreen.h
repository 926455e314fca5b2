#pragma once

#include "QNGUIComponent.h"

#include <string>

class NavigationController;
class _QNBlueButton;
class _QNGUIButton;
class _QNGUITextBox;

// One full-screen page of the help and ticket stack: a navigation bar (back button, title, right
// button) at the top, a toolbar (a flexible space, then one button) at the bottom that is hidden
// unless a page shows it, and the page's own content between them.
class NavigationScreen : public _QNGUIComponent
{
public:
    // The background of every page.
    static constexpr float kBackground[3] = {223.0f, 224.0f, 226.0f};
    // Dark text on the light pages, and the grey of secondary texts on them.
    static constexpr float kText[3] = {30.0f, 30.0f, 30.0f};
    static constexpr float kSecondaryText[3] = {80.0f, 84.0f, 89.0f};
    // "System font 17".
    static constexpr const char* kSystemFont = "1";
    static constexpr int kSystemFontSize = 17;

    explicit NavigationScreen(const char* title);
    ~NavigationScreen() override;

    // Called by the navigation controller as the page comes on top, after it came, and as it goes
    // away from the top (covered or popped).
    virtual void viewWillAppear() {}
    virtual void viewDidAppear() {}
    virtual void viewWillDisappear() {}
    // Return pressed while the page is on top; true when it used the key.
    virtual bool OnReturnKey() { return false; }

    // "Close": back to the game.
    bool onCloseButtonClick(_QNGUIComponent* sender);

    void SetNavigationController(NavigationController* controller) { _navigationController = controller; }
    NavigationController* GetNavigationController() const { return _navigationController; }

    void SetTitle(const char* title);
    const std::string& GetTitle() const { return _title; }
    // A caption button at the right of the bar; the tap callback is owned. Replaces the one before.
    _QNGUIButton* SetRightButton(const char* caption, _QNTouchCallback* callback);
    void SetBackButtonVisible(bool visible);
    // The toolbar's one button (the primary look or the secondary one); the callback is owned.
    _QNGUIButton* SetToolbarButton(const char* caption, _QNTouchCallback* callback, bool primary);
    void SetToolbarHidden(bool hidden);
    bool IsToolbarHidden() const;

    _QNGUIComponent* GetNavigationBar() const { return _navigationBar; }
    _QNGUIComponent* GetToolbar() const { return _toolbar; }
    _QNGUIComponent* GetContent() const { return _content; }
    _QNGUITextBox* GetTitleLabel() const { return _titleLabel; }
    _QNGUIButton* GetBackButton() const { return _backButton; }
    _QNGUIButton* GetRightButton() const { return _rightButton; }
    _QNGUIButton* GetToolbarButton() const { return _toolbarButton; }

    // Bar heights and the margin of texts from the page's sides, by device.
    static float BarHeight();
    static float Inset();
    // A text box in the page's colours; multi-line texts wrap at words.
    static _QNGUITextBox* MakeLabel(const char* font, int size, const float colour[3], bool multiline);
    // The height of a text laid out in that width, rounded up.
    static float MeasureHeight(const char* text, const char* font, int size, float width);

protected:
    // The content area's size changed (the toolbar came or went).
    virtual void LayoutContent() {}

private:
    bool OnBack(_QNGUIComponent* sender);
    void PlaceContent();
    _QNBlueButton* MakeButton(const char* caption, _QNTouchCallback* callback, bool primary);
    // Replaces the slot's button with a new one at the bar's right end.
    _QNGUIButton* PlaceButton(_QNGUIButton*& slot, _QNGUIComponent* bar, const char* caption,
                              _QNTouchCallback* callback, bool primary);

    NavigationController* _navigationController = nullptr;
    std::string _title;
    _QNGUIComponent* _navigationBar = nullptr;
    _QNGUIComponent* _toolbar = nullptr;
    _QNGUIComponent* _content = nullptr;
    _QNGUITextBox* _titleLabel = nullptr;
    _QNGUIButton* _backButton = nullptr;
    _QNGUIButton* _rightButton = nullptr;
    _QNGUIButton* _toolbarButton = nullptr;
};
