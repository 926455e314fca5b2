#include "QNEngineServices.h"

#include "QNGame.h"
#include "QNLocalization.h"
#include "QNLog.h"
#include "QNMyPlayer.h"
#include "QNPackList.h"
#include "QNResourceManager.h"
#include "QNSettings.h"

#include <charconv>
#include <cstring>
#include <memory>

bool _QNEngineServices::GetGameServer(std::string& host, int& port)
{
    if (g_QNSettings == nullptr)
        return false;
    const char* name = g_QNSettings->GetValue(_QNSettings::kHosts, "GameServer", "host");
    const char* number = g_QNSettings->GetValue(_QNSettings::kHosts, "GameServer", "port");
    if (name == nullptr || number == nullptr)
        return false;
    // The whole attribute must be the number: "80x" is a broken setting, not port 80.
    int value = 0;
    const char* end = number + std::strlen(number);
    const auto [stop, error] = std::from_chars(number, end, value);
    if (error != std::errc() || stop != end || value <= 0 || value > 65535) {
        _QNLog::Instance().WriteFormat(_QNLog::Error, "The game server's port \"%s\" is not a port number", number);
        return false;
    }
    host = name;
    port = value;
    return true;
}

std::string _QNEngineServices::GetTestUrl()
{
    const char* path = g_QNSettings != nullptr ? g_QNSettings->GetValue(_QNSettings::kSources, "TestUrl", "path") : nullptr;
    return path != nullptr ? path : "";
}

int32_t _QNEngineServices::GetPackListVersion()
{
    const _QNPackList* list = g_QNResourceManager != nullptr ? g_QNResourceManager->GetPackList() : nullptr;
    return list != nullptr ? list->GetVersion() : 0;
}

void _QNEngineServices::CheckPackListVersion(int32_t version)
{
    if (g_QNResourceManager != nullptr)
        g_QNResourceManager->CheckVersion(version);
}

std::string _QNEngineServices::GetLanguageCode()
{
    return g_QNLocalization != nullptr ? g_QNLocalization->GetCode() : std::string();
}

int32_t _QNEngineServices::GetCurrentGameMode()
{
    return g_QNGame != nullptr ? g_QNGame->GetMode() : -1;
}

namespace {

// What the account and each of its friends carry alike.
template <typename Record>
void FillPlayer(_QNOnlinePlayer& player, const Record& record)
{
    player.SetId(record.id);
    player.SetName(record.name.c_str());
    player.SetPhoto(record.photo.c_str());
    player.SetColor(record.colour);
    player.SetChatChannel(record.chatChannel);
    player.SetFlag(_QNOnlinePlayer::kFlagNotifications, record.notifications);
}

}  // namespace

_QNMyPlayer* _QNEngineServices::CreateSession(const _QNLoginAccount& account)
{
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
    for (size_t i = 0; i < account.emotes.size(); ++i)
        player->SetCounter(static_cast<int>(i), account.emotes[i]);
    player->SetLoginTime(account.loginTime);
    return player.release();
}

void _QNEngineServices::DeleteSession(_QNMyPlayer* session)
{
    delete session;
}
