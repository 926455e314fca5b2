/*
 * Turns a login answer that has already been read into the game's player object, and destroys that
 * object when the session ends. One shared copy step fills the account and its friends alike; the
 * account-only values follow. The caller receives a raw pointer and must give it back to
 * DeleteSession.
 */
#include "QNNetworkServices.h"

#include "QNMyPlayer.h"

namespace {

// What the account and each of its friends carry alike.
template <typename Record>
void FillPlayer(_QNOnlinePlayer& player, const Record& record)
{
    // Compiles only while both record structs name these fields identically.
    player.SetId(record.id);
    player.SetName(record.name.c_str());
    player.SetPhoto(record.photo.c_str());
    player.SetColor(record.colour);
    player.SetChatChannel(record.chatChannel);
    player.SetFlag(_QNOnlinePlayer::kFlagNotifications, record.notifications);
}

} // namespace

_QNMyPlayer* _QNNetworkServices::CreateSession(const _QNLoginAccount& account)
{
    // Held by a unique_ptr until the final release, so an exception while filling frees the
    // half-built account.
    auto player = std::make_unique<_QNMyPlayer>();
    FillPlayer(*player, account);
    player->SetLevel(account.level);
    player->SetServerValue(account.valueA);
    player->SetScore(account.valueB);
    player->SetMoney(account.money);
    for (int32_t id : account.blackList)
        player->AddToBlackList(id);
    player->SetChatExempt(account.valueC);
    for (const _QNLoginFriend& entry : account.friends) {
        auto friendPlayer = std::make_unique<_QNOnlinePlayer>();
        FillPlayer(*friendPlayer, entry);
        friendPlayer->SetFlag(_QNOnlinePlayer::kFlagFriend, true);
        player->AddFriend(std::move(friendPlayer));
    }
    // The equipped items arrive as dice, board, checkers; the account keeps them as dice, checkers, board.
    player->SetLoginValue(0, account.diceItem);
    player->SetLoginValue(2, account.boardItem);
    player->SetLoginValue(1, account.checkersItem);
    // With two emotes only counters 0 and 1 are set; the rest keep their initial values.
    for (size_t i = 0; i < account.emotes.size(); ++i)
        player->SetCounter(static_cast<int>(i), account.emotes[i]);
    player->SetLoginTime(account.loginTime);
    return player.release();
}

void _QNNetworkServices::DeleteSession(_QNMyPlayer* session)
{
    // Needs the full class from QNMyPlayer.h, since the services header only declares it; null is
    // harmless.
    delete session;
}
