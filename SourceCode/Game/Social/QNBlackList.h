#pragma once

#include "QNBaseScrollWindow.h"

#include <cstdint>
#include <memory>
#include <vector>

class _QNGUIButton;
class _QNGUITable;
class _QNGUITableCell;
class _QNGUITextBox;
class _QNNetworkPacket;
class _QNOnlinePlayer;
class _QNQuestionMark;

// A numbered list of players on the scroll paper, with an edit mode whose rows offer "Remove",
// the empty state and a help mark. Only its subclasses are opened.
class _QNFriendList : public _QNBaseScrollWindow
{
public:
    ~_QNFriendList() override;
    void BuildUI() override;

    // Releases the entry and reloads; the empty state when none is left.
    void RemoveEntry(int index);
    // Hides the table and the edit button, shows the text and the help mark; null does nothing.
    void ShowEmpty(const char* text);
    void ToggleEditMode();

    _QNGUITable* GetTable() const { return _table; }
    _QNGUITextBox* GetEmptyText() const { return _emptyText; }
    _QNQuestionMark* GetHelpMark() const { return _helpMark; }
    _QNGUIButton* GetEditButton() const { return _editButton; }
    bool IsEditMode() const { return _editMode; }
    const std::vector<std::unique_ptr<_QNOnlinePlayer>>& GetEntries() const { return _entries; }

protected:
    bool OnEditTapped(_QNGUIComponent* sender);

    _QNGUITable* _table = nullptr;
    _QNGUITextBox* _emptyText = nullptr;
    _QNQuestionMark* _helpMark = nullptr;
    std::vector<std::unique_ptr<_QNOnlinePlayer>> _entries;
    _QNGUIButton* _editButton = nullptr;
    bool _editMode = false;
};

// Window 19: the players the signed-in player black-listed (packets 112 and 113); removing one
// sends 119, updates the account and posts bus event 76.
class _QNBlackList : public _QNFriendList
{
public:
    static constexpr int32_t kPacketRequest = 112;
    static constexpr int32_t kPacketList = 113;
    static constexpr int32_t kPacketRemove = 119;
    static constexpr int32_t kPacketProfile = 21;

    _QNBlackList();
    ~_QNBlackList() override;

    static _QNBaseWindow* Make(_QNNetworkPacket* packet);
    static void Register();

    void BuildUI() override;
    void RequestBlackList();
    bool OnBlackList(_QNNetworkPacket* packet);
    bool OnRowTapped(_QNGUIComponent* cell);
    bool OnRemoveTapped(_QNGUIComponent* button);

private:
    int32_t Sections(_QNGUITable* table);
    int32_t HeaderHeight(_QNGUITable* table, int32_t section);
    _QNGUITableCell* Header(_QNGUITable* table, int32_t section);
    int32_t Rows(_QNGUITable* table, int32_t section);
    int32_t RowHeight(_QNGUITable* table, int32_t section, int32_t row);
    _QNGUITableCell* Cell(_QNGUITable* table, int32_t section, int32_t row);
};
