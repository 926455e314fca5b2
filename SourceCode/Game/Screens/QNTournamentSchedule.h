#pragma once

#include "QNBaseScrollWindow.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class _QNGUIVBox;
class _QNNetworkPacket;
class _QNPacket;

// Window 13: the coming tournaments of packet 107, earliest first.
class _QNTournamentSchedule : public _QNBaseScrollWindow
{
public:
    // Takes the packet.
    explicit _QNTournamentSchedule(_QNNetworkPacket* packet);
    ~_QNTournamentSchedule() override;

    static _QNBaseWindow* Make(_QNNetworkPacket* packet);
    static void Register();

    // The entries (name key, start time) sorted by time; the count stops at the record's end.
    static std::vector<std::pair<std::string, int64_t>> ReadEntries(_QNPacket& packet);

    void BuildUI() override;

    _QNGUIVBox* GetList() const { return _list; }

private:
    std::unique_ptr<_QNNetworkPacket> _packet;
    _QNGUIVBox* _list = nullptr;
};
