#pragma once

#include "QNBaseLobbyPage.h"

#include <cstdint>
#include <memory>
#include <vector>

class _QNGUITable;
class _QNGUITableCell;
class _QNPacket;
class _QNTournament;

// Lobby page 2: the tournaments the server announces, newest first, fed by the lobby state (31)
// and its updates (33, kind 1); "?" asks for the schedule (106, answered by window 13).
class _QNTournamentLobbyPage : public _QNBaseLobbyPage
{
public:
    static constexpr int kUpdateKind = 1;
    static constexpr int kPacketSchedule = 106;
    static constexpr int kPlaceholderTag = 1;
    // Reuse ids of the table's cells.
    static constexpr int32_t kHeaderCell = 0;
    static constexpr int32_t kRowCell = 1;

    using Token = std::shared_ptr<_QNTournamentLobbyPage*>;

    _QNTournamentLobbyPage();
    ~_QNTournamentLobbyPage() override;

    void Build() override;
    void OnLobbyState(_QNNetworkPacket* packet) override;
    bool OnLobbyUpdate(int kind, _QNNetworkPacket* packet) override;

    // One tournament image; the caller owns the record. Counted lists stop at the record's end.
    static _QNTournament* ReadTournament(_QNPacket& packet);
    void ClearTournaments();

    // The tournament of that id while it is listed; null otherwise.
    _QNTournament* FindTournament(int64_t id) const;
    // The answer to a row's confirmation: the packet goes out only while the tournament the
    // player tapped is still listed, in the state he was asked about and at the fee he agreed to.
    bool SendConfirmed(int64_t id, int packetType, int32_t fee);
    const Token& GetToken() const { return _token; }

    std::size_t GetTournamentCount() const { return _tournaments.size(); }
    _QNTournament* GetTournament(std::size_t row) const { return _tournaments[row].get(); }
    _QNGUITable* GetTable() const { return _table; }
    _QNGUIComponent* GetPlaceholder() const { return _placeholder; }
    _QNGUITableCell* GetHeader() const { return _header; }
    // The row tint of a record's state; odd rows 10 more alpha.
    static void RowTint(const _QNTournament& record, int row, float colour[4]);

private:
    friend class _QNBaseLobbyPage;  // binds the table members
    void Reload();
    void UpdatePlaceholder();
    void OnDisconnected(void* unused);
    bool OnScheduleTap(_QNGUIComponent* sender);

    std::int32_t TableSections(_QNGUITable* table);
    std::int32_t TableHeaderHeight(_QNGUITable* table, std::int32_t section);
    _QNGUITableCell* TableHeader(_QNGUITable* table, std::int32_t section);
    std::int32_t TableRows(_QNGUITable* table, std::int32_t section);
    std::int32_t TableRowHeight(_QNGUITable* table, std::int32_t section, std::int32_t row);
    _QNGUITableCell* TableCell(_QNGUITable* table, std::int32_t section, std::int32_t row);

    std::vector<std::unique_ptr<_QNTournament>> _tournaments;  // in display order
    _QNGUITable* _table = nullptr;
    _QNGUIComponent* _placeholder = nullptr;
    _QNGUITableCell* _header = nullptr;
    Token _token;
};
