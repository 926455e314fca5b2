#pragma once

#include "QNBaseAlertWindow.h"

#include <vector>

class _QNCheckBox;
class _QNGUIButton;
class _QNGUITextBox;
class _QNNetworkPacket;

// The online game settings (window type 10): which of the variants the server offers the player
// accepts for a quick game, in which order of preference, and the bet lock. Every change is saved
// at once; a change of the variants is announced on bus 59.
class _QNInternetPrefsWindow : public _QNBaseAlertWindow
{
public:
    static constexpr int kNarde = 0;
    static constexpr int kBackgammon = 1;
    static constexpr int kNardegammon = 5;

    _QNInternetPrefsWindow();

    // The window factory's entry for type 10 (the packet is not used).
    static _QNBaseWindow* Make(_QNNetworkPacket* packet);
    static void Register();

    void BuildUI() override;

    // One row per offered variant, in the order they show.
    std::vector<_QNGUIComponent*> GetRows() const;
    _QNCheckBox* GetCheckBox(const _QNGUIComponent* row) const;
    _QNGUIButton* GetUpButton(const _QNGUIComponent* row) const;
    _QNCheckBox* GetBetLockBox() const { return _betLockBox; }
    // The offered variant a row stands for (its tag is its place in the offered list).
    int VariantOf(const _QNGUIComponent* row) const;

private:
    _QNGUIComponent* MakeRow(int index, int variant, const std::vector<int>& enabled);
    void LayoutRows();
    void StorePreferences();
    bool MayToggleVariant(_QNCheckBox* box);
    void OnVariantToggled(void* box);
    bool OnMoveUp(_QNGUIComponent* button);
    void OnBetLockToggled(void* box);
    bool OnBackTapped(_QNGUIComponent* sender);
    _QNGUITextBox* MakeText(const char* key, const char* font, int size, int alpha, bool outlined);

    std::vector<int> _offered;               // the offered list as the window was built
    _QNGUIComponent* _list = nullptr;        // the rows, a child of the content
    _QNCheckBox* _betLockBox = nullptr;
};
