#pragma once

#include "QNBaseLobbyPage.h"

#include <cstdint>
#include <vector>

class _QNGUIComponent;
class _QNGUITable;
class _QNGUITableCell;
class _QNMyPlayer;
class _QNOnlinePlayer;

// Lobby page 1: the signed-in player's friends, online ones first, each sorted by name, with a menu
// of actions per friend and an invitation block below. The friends are the account's entries; the
// page asks the server for their state (110 / 111) and writes it into them.
class _QNFriendsLobbyPage : public _QNBaseLobbyPage
{
public:
    static constexpr int kPacketFriendsRequest = 110;
    static constexpr int kPacketFriendsList = 111;
    static constexpr int kPacketProfile = 21;
    static constexpr int kPacketWatch = 37;
    static constexpr int kPacketRemoveFriend = 118;
    static constexpr int kPacketInviteRequest = 123;
    static constexpr int kPacketInviteOffer = 124;
    static constexpr int kWindowTransferMoney = 8;
    // Below this the player cannot give money away.
    static constexpr int kMinMoneyToGive = 10000;
    static constexpr std::uint64_t kInviteAlertFlags = 0x40084;
    // Reuse ids of the cells.
    static constexpr std::int32_t kFriendCell = 0;
    static constexpr std::int32_t kInviteCell = 1;
    static constexpr std::int32_t kEmptyCell = 2;
    static constexpr std::int32_t kHeaderCell = -1;
    // Tags inside a friend row.
    static constexpr int kRowTag = 1;
    static constexpr int kEyeTag = 2;

    _QNFriendsLobbyPage();
    ~_QNFriendsLobbyPage() override;

    void Build() override;
    void OnShow() override;

    void RequestFriends(bool showOverlay);
    bool OnFriendsList(_QNNetworkPacket* packet);
    // True when a sorts before b: ASCII letters folded, then code point by code point, shorter first.
    static bool CompareNames(const char* a, const char* b);

    // The rows of section 0 in display order, by player id: a row looks its friend up each time,
    // so an entry the account has released is never reached through the page.
    const std::vector<std::int32_t>& GetFriendIds() const { return _friends; }
    int GetSelectedFriendId() const { return _selectedFriendId; }
    _QNGUITable* GetTable() const { return _table; }

    // The menu actions for the friend last tapped (public for the menu rows and for tests).
    void ShowFriendProfile(void* unused);
    void StartFriendlyMatch(void* unused);
    void WriteToFriend(void* unused);
    void TransferMoneyToFriend(void* unused);
    void AskRemoveFriend(void* unused);
    void OnRemoveFriendAnswer(void* button);
    bool OnFriendTapped(_QNGUIComponent* row);
    bool OnWatchTapped(_QNGUIComponent* eye);
    bool OnInviteTapped(_QNGUIComponent* button);

private:
    friend class _QNBaseLobbyPage;  // binds the table members
    bool OnInviteOffer(_QNNetworkPacket* packet);
    void OnFriendsChanged(void* player);
    void OnDisconnected(void* unused);
    _QNOnlinePlayer* SelectedFriend() const;
    void Reload();

    std::int32_t TableSections(_QNGUITable* table);
    std::int32_t TableHeaderHeight(_QNGUITable* table, std::int32_t section);
    _QNGUITableCell* TableHeader(_QNGUITable* table, std::int32_t section);
    std::int32_t TableRows(_QNGUITable* table, std::int32_t section);
    std::int32_t TableRowHeight(_QNGUITable* table, std::int32_t section, std::int32_t row);
    _QNGUITableCell* TableCell(_QNGUITable* table, std::int32_t section, std::int32_t row);
    _QNGUITableCell* MakeFriendCell(_QNGUITable* table);
    void FillFriendCell(_QNGUITableCell* cell, const _QNOnlinePlayer& player);
    _QNGUITableCell* MakeEmptyCell(_QNGUITable* table);
    _QNGUITableCell* MakeInviteCell(_QNGUITable* table);

    _QNGUITable* _table = nullptr;
    std::vector<std::int32_t> _friends;
    std::int32_t _selectedFriendId = 0;
    _QNGUITableCell* _header = nullptr;
};
