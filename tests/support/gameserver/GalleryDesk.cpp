/*
 * Answers gallery packets for test accounts from in-memory maps keyed by account id. Take is the
 * entry: a request is counted and answered at once through the caller's send, while a save is
 * parsed, recorded whatever its shape, and copied into the collection only when well formed.
 * CollectionBody turns that same collection into the answer, so a good save shows up in the next
 * request.
 */
#include "GalleryDesk.h"

#include <stdexcept>

namespace {

constexpr int32_t kRequest = 180;
constexpr int32_t kCollection = 181;
constexpr int32_t kSave = 182;
constexpr int32_t kSetSize = 6;

}  // namespace

RecordBody GalleryDesk::CollectionBody(const Collection& collection)
{
    RecordBody body;
    body.Int(int32_t(collection.catalogue.size()));
    for (const auto& [id, rarity] : collection.catalogue)
        body.Int(id).Int(rarity);
    body.Int(int32_t(collection.owned.size()));
    for (int32_t id : collection.owned)
        body.Int(id);
    body.Int(collection.dice).Int(collection.board).Int(collection.checkers);
    body.Byte(int(collection.emotes.size()));
    for (int32_t id : collection.emotes)
        body.Int(id);
    return body;
}

bool GalleryDesk::Take(int32_t account, int32_t type, const Bytes& body, const Send& send)
{
    if (type == kRequest) {
        ++_requests[account];
        send(kCollection, CollectionBody(Of(account)));
        return true;
    }
    if (type != kSave)
        return false;
    // FrameReader starts after an 8-byte header, so the bare body is framed again first.
    FrameReader read(MakeFrame(type, 0, body), false);
    Save save;
    try {
        save.dice = read.Int();
        save.board = read.Int();
        save.checkers = read.Int();
        const int32_t count = read.Int();
        // Reading stops after seven ids, so a huge count cannot run the loop long; any count but
        // six is malformed anyway.
        for (int32_t i = 0; i < count && i < kSetSize + 1; ++i)
            save.emotes.push_back(read.Int());
        save.wellFormed = count == kSetSize && read.AtEnd();
    } catch (const std::out_of_range&) {
        // The fields read before the body ran out stay in the recorded save.
        save.wellFormed = false;
    }
    _saves[account].push_back(save);
    if (save.wellFormed) {
        Collection& collection = Of(account);
        collection.dice = save.dice;
        collection.board = save.board;
        collection.checkers = save.checkers;
        collection.emotes = save.emotes;
    }
    return true;
}

int GalleryDesk::Requests(int32_t account) const
{
    const auto found = _requests.find(account);
    return found == _requests.end() ? 0 : found->second;
}

const std::vector<GalleryDesk::Save>& GalleryDesk::Saves(int32_t account) const
{
    // The result is a reference, so an unknown account needs an empty list that outlives the call.
    static const std::vector<Save> none;
    const auto found = _saves.find(account);
    return found == _saves.end() ? none : found->second;
}
