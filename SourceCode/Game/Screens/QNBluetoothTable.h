#pragma once

#include "QNBaseScrollWindow.h"
#include "QNBluetoothGame.h"
#include "QNTimer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class _QNGUIComponent;
class _QNGUITable;
class _QNGUITableCell;

// Window 17: the nearby devices found while it is open, each with a "Connect" button (or
// "Connecting..." once invited), and the searching row under them. The link reports here only
// while the window exists; closing it stops the search.
class _QNBluetoothTable : public _QNBaseScrollWindow, public _QNNearbySearchView
{
public:
    // Reuse ids of the cells.
    enum CellKind : std::int32_t { kPeerCell = 0, kConnectingCell = 1, kSearchingCell = 2 };

    struct Peer {
        std::optional<std::string> name;  // absent when the link reported an empty name
        int state = 0;                    // 0 not connected, else connecting
    };

    _QNBluetoothTable();
    ~_QNBluetoothTable() override;

    static _QNBaseWindow* Make(_QNNetworkPacket* packet);
    static void Register();

    void BuildUI() override;
    void OnWillClose() override;

    void AddPeer(const char* name) override;
    void RemovePeer(const char* name) override;
    void SetPeerState(const char* name, int state) override;
    void ShowInvitation() override;

    const std::vector<Peer>& GetPeers() const { return _peers; }
    _QNGUITable* GetTable() const { return _table; }
    bool IsRefreshPending() const { return _refresh.IsActive(); }

    // The table's data source.
    std::int32_t TableSections(_QNGUITable* table);
    std::int32_t TableHeaderHeight(_QNGUITable* table, std::int32_t section);
    _QNGUITableCell* TableHeader(_QNGUITable* table, std::int32_t section);
    std::int32_t TableRows(_QNGUITable* table, std::int32_t section);
    std::int32_t TableRowHeight(_QNGUITable* table, std::int32_t section, std::int32_t row);
    _QNGUITableCell* TableCell(_QNGUITable* table, std::int32_t section, std::int32_t row);

private:
    void ScheduleRefresh();
    void OnRefresh(void* argument);
    bool OnConnectTapped(_QNGUIComponent* sender);
    std::vector<Peer>::iterator Find(const char* name);
    _QNGUITableCell* MakePeerCell(_QNGUITable* table, std::int32_t kind);
    _QNGUITableCell* MakeSearchingCell(_QNGUITable* table);
    void FillPeerCell(_QNGUITableCell* cell, std::int32_t row);

    _QNGUITable* _table = nullptr;
    _QNTimer _refresh;
    std::vector<Peer> _peers;
    _QNGUITableCell* _header = nullptr;
};
