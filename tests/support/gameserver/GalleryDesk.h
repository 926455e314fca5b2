#pragma once
// The game server's side of the gallery: each account keeps a collection (the catalogue with
// rarities, the copies it owns, the equipped dice, board and checkers and the emote set). A request
// (180) is answered with the collection (181) built from it; a save (182) is recorded and, when it
// is well formed (six emotes, nothing after them), becomes the account's equipped set.
// Install Take as a FakeGameRoom's takePacket, or call it from a road's own server.

#include "FakeGameServer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <utility>
#include <vector>

class GalleryDesk
{
public:
    struct Collection
    {
        std::vector<std::pair<int32_t, int32_t>> catalogue;  // id, rarity 0..3
        std::vector<int32_t> owned;                           // one entry per copy
        int32_t dice = 0;
        int32_t board = 0;
        int32_t checkers = 0;
        std::vector<int32_t> emotes;
    };
    struct Save
    {
        int32_t dice = 0;
        int32_t board = 0;
        int32_t checkers = 0;
        std::vector<int32_t> emotes;
        bool wellFormed = false;
    };
    using Send = std::function<void(int32_t type, const RecordBody& body)>;

    // The account's collection (an empty one until set).
    Collection& Of(int32_t account) { return _collections[account]; }
    // The body of 181 for a collection, in the client's reading order.
    static RecordBody CollectionBody(const Collection& collection);

    // Takes the account's 180 (answered through send) and 182; false for every other packet.
    bool Take(int32_t account, int32_t type, const Bytes& body, const Send& send);

    int Requests(int32_t account) const;
    // The saves the account sent, in order of arrival.
    const std::vector<Save>& Saves(int32_t account) const;

private:
    std::map<int32_t, Collection> _collections;
    std::map<int32_t, int> _requests;
    std::map<int32_t, std::vector<Save>> _saves;
};
