#pragma once

#include "QNBaseEntity.h"

#include <cstdint>

// Bits of an intent's code.
enum _QNIntentCode : std::uint64_t
{
    kIntentNeedsSignIn = 0x1,
    kIntentForMenu = 0x2,
    kIntentAskFirst = 0x4,
    kIntentConsumed = 0x8,
    kIntentLobby = 0x800,
    kIntentTournaments = 0x1000,
    kIntentShop = 0x2000,
    kIntentSignInPage = 0x4000,
    kIntentFreeCoins = 0x8000,
    kIntentRewardedVideo = 0x10000,
    kIntentGold = 0x20000,
    kIntentChest = 0x80000,
    kIntentContinueGame = 0x100000,
    kIntentFriendChat = 0x200000,
    kIntentInvitation = 0x400000,
    kIntentTournamentGame = 0x800000,
    kIntentStartGame = 0x1000000,
    kIntentGalleryItem = 0x2000000,
    kIntentReplay = 0x4000000,
    kIntentResourcesUpdated = 0x8000000,
};

// A navigation command: its code is the entity's flags word, its payload ten words whose meaning
// depends on the code. The payload is the poster's: whoever puts something owned into it gives the
// intent a release, which runs whenever the intent is deleted (dropped as a duplicate, consumed,
// emptied from the queue, left at shutdown), so nothing it carries is lost or leaked.
class _QNIntent : public _QNBaseEntity
{
public:
    static constexpr int kWords = 10;
    using Release = void (*)(_QNIntent& intent);

    explicit _QNIntent(std::uint64_t code, Release release = nullptr);
    ~_QNIntent() override;

    std::uint64_t GetCode() const { return GetFlags(); }
    // Marks it consumed: the dispatch deletes it.
    void Consume() { _flags |= kIntentConsumed; }
    bool IsConsumed() const { return HasFlag(kIntentConsumed); }

    std::uint64_t _words[kWords] = {};
    // Its payload holds a record (a match start's): never dropped as a duplicate of a queued code.
    bool _carriesRecord = false;

private:
    Release _release;
};
