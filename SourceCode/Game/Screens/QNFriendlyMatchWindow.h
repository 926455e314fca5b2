#pragma once

#include "QNAwaitingMatchWindow.h"

#include <string>

class _QNCheckBox;
class _QNComboBox;
class _QNGreenButton;
class _QNSpinner;

// Inviting a friend to a match: a set-up page (length, variant, for money or not, the stake or the
// board), then, once "CreateNewGame" sent the invitation (packet 120), the waiting view of the
// search window for at most two minutes.
class _QNFriendlyMatchWindow : public _QNAwaitingMatchWindow
{
public:
    static constexpr int kLengthCount = 6;
    static constexpr int FriendlyLengths[kLengthCount] = {1, 3, 5, 9, 15, 999};
    static constexpr int kEndlessLength = 999;
    static constexpr int kPacketInvite = 120;
    static constexpr int kWaitSeconds = 120;

    _QNFriendlyMatchWindow();

    void BuildUI() override;
    // The friend (a _QNOnlinePlayer): his id and name are copied, since a friend may be removed
    // from the list while the window is open.
    void SetData(void* data) override;
    bool OnCreateGame(_QNGUIComponent* sender);

    int GetFriendId() const { return _friendId; }
    const std::string& GetFriendName() const { return _friendName; }
    _QNGUIComponent* GetSetup() const { return _setup; }
    _QNCheckBox* GetLengthBox(int tag) const { return _lengthBoxes[tag]; }
    _QNComboBox* GetVariantBox() const { return _variantBox; }
    _QNCheckBox* GetMoneyBox() const { return _moneyBox; }
    _QNSpinner* GetTileSpinner() const { return _tiles; }
    _QNGreenButton* GetCreateButton() const { return _createButton; }

protected:
    void OnClosing() override;
    std::vector<int> TipCandidates() const override;

private:
    void BuildSetup();
    void RebuildChoices();
    _QNGUITextBox* AddCaption(const char* key, float y);
    bool MayToggleLength(_QNCheckBox* box);
    void OnLengthChanged(void* box);
    void OnVariantChanged(void* row);
    void OnMoneyChanged(void* box);
    void OnTileChanged(void* spinner);

    int _friendId = 0;
    std::string _friendName;
    _QNGUIComponent* _setup = nullptr;
    _QNCheckBox* _lengthBoxes[kLengthCount] = {};
    _QNComboBox* _variantBox = nullptr;
    _QNCheckBox* _moneyBox = nullptr;
    _QNSpinner* _tiles = nullptr;
    _QNGreenButton* _createButton = nullptr;
    float _captionX = 0.0f;
};
