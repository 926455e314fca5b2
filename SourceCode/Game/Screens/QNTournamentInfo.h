#pragma once

#include "QNBaseScrollWindow.h"

#include <memory>

class _QNGUIButton;
class _QNGUIComponent;
class _QNGUIVBox;
class _QNNetworkPacket;

// Window 12: one tournament as packet 105 describes it: number and name, date, players, status,
// the prizes of a finished one and every round's games, each game with an eye that shows it
// being played (37, answered by 52) or replays it once finished.
class _QNTournamentInfo : public _QNBaseScrollWindow
{
public:
    static constexpr int kPacketWatch = 37;
    static constexpr int kPacketRoom = 52;

    // Takes the packet.
    explicit _QNTournamentInfo(_QNNetworkPacket* packet);
    ~_QNTournamentInfo() override;

    static _QNBaseWindow* Make(_QNNetworkPacket* packet);
    static void Register();

    void BuildUI() override;

    bool OnEyeTap(_QNGUIComponent* sender);
    bool OnRoomAnswer(_QNNetworkPacket* packet);

    _QNGUIVBox* GetList() const { return _list; }

private:
    void BuildRows(_QNNetworkPacket& packet);
    // A full-width row under the others.
    _QNGUIComponent* AppendRow(float height);
    _QNGUIComponent* AddTextRow(const char* text);
    void AddHeaderRow(const char* text);
    void AddPrizeRow(const char* left, const char* right);
    void AddGameRow(const char* first, const char* second, const char* score, int32_t gameId);

    std::unique_ptr<_QNNetworkPacket> _packet;
    _QNGUIVBox* _list = nullptr;
    int _rowCount = 0;
    bool _watching = false;  // the 52 handler is registered
};
