/*
 * Checks what the engine's services object supplies around a login: the game server's address, a
 * player session built from the account data, the language code and the pack list version. The
 * tests run on the core fixture, so the answers come from the live globals of a started root, such
 * as g_QNSettings and g_QNResourceManager. A session from CreateSession() belongs to the caller
 * until it is given to DeleteSession().
 */
#include "CoreFixture.h"
#include "QNEngineServices.h"
#include "QNFileManager.h"
#include "QNLocalization.h"
#include "QNMyPlayer.h"
#include "QNPackList.h"
#include "QNResourceManager.h"
#include "QNSettings.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using EngineServicesTest = CoreTest;

TEST_F(EngineServicesTest, GameServerComesFromTheHostsSettings)
{
    _QNEngineServices services;
    std::string host;
    int port = 0;
    ASSERT_TRUE(services.GetGameServer(host, port));  // the packaged settings
    EXPECT_EQ(host, "127.0.0.1");
    EXPECT_EQ(port, 29810);
    EXPECT_EQ(services.GetTestUrl(), "http://127.0.0.1:29800/test.cfg");

    struct Case { const char* entry; bool valid; int port; };
    // A port counts from 1 to 65535 and must be a number to its last character: 65535 passes,
    // while 0, -1 and 70000 are out of range and 80x fails on the x. A missing port or an entry
    // with another name gives no server either.
    const Case cases[] = {
        {R"(<host name="GameServer" host="play.example" port="7000" />)", true, 7000},
        {R"(<host name="GameServer" host="play.example" port="65535" />)", true, 65535},
        {R"(<host name="GameServer" host="play.example" port="80x" />)", false, 0},
        {R"(<host name="GameServer" host="play.example" port="0" />)", false, 0},
        {R"(<host name="GameServer" host="play.example" port="70000" />)", false, 0},
        {R"(<host name="GameServer" host="play.example" port="-1" />)", false, 0},
        {R"(<host name="GameServer" host="play.example" />)", false, 0},
        {R"(<host name="Other" host="play.example" port="7000" />)", false, 0},
    };
    const QNOwnedText downloads = g_QNFileManager->GetDownloadsPath();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        WriteText(std::filesystem::path(downloads.get()) / "hosts.xml", std::string("<hosts>") + c.entry + "</hosts>");
        g_QNSettings->LoadDocument(_QNSettings::kHosts, _QNFileManager::kLocationDownloads);
        // Reset before the call, because a refused entry has to leave both empty: with port 70000
        // the host text itself is good, yet it is not handed out.
        host.clear();
        port = 0;
        EXPECT_EQ(services.GetGameServer(host, port), c.valid);
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(host, c.valid ? "play.example" : "");
    }
}

TEST_F(EngineServicesTest, SessionCarriesEveryValueOfTheLogin)
{
    _QNLoginAccount account;
    account.id = 4711;
    account.name = "Ilse";
    account.photo = "photo_4711";
    account.colour = 3;
    account.level = 12;
    // The account's valueA, valueB and valueC come out of the session as its server value, its
    // score and its chat exemption.
    account.valueA = 9;
    account.valueB = 1500.0f;
    account.money = 2500;
    account.chatChannel = 77;
    account.notifications = true;
    account.blackList = {5, 6};
    account.valueC = 1;
    // The fields are id, name, photo, colour, chat channel and notifications. Bo lacks the photo
    // and the notifications that Ann has, so a value given to both alike would show.
    account.friends = {{21, "Ann", "photo_0021", 2, 101, true}, {22, "Bo", "", 4, 102, false}};
    account.diceItem = 301;
    account.boardItem = 302;
    account.checkersItem = 303;
    account.emotes = {4001, 4002, 4003, 4004, 4005, 4006};
    account.loginTime = 12.5f;

    _QNEngineServices services;
    std::unique_ptr<_QNMyPlayer> player(services.CreateSession(account));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetId(), 4711);
    EXPECT_STREQ(player->GetName(), "Ilse");
    EXPECT_STREQ(player->GetPhoto(), "photo_4711");
    EXPECT_EQ(player->GetColor(), 3);
    EXPECT_EQ(player->GetLevel(), 12);
    EXPECT_EQ(player->GetServerValue(), 9);
    EXPECT_EQ(player->GetScore(), 1500.0f);
    EXPECT_EQ(player->GetMoney(), 2500);
    EXPECT_EQ(player->GetChatChannel(), 77);
    EXPECT_TRUE(player->HasFlag(_QNOnlinePlayer::kFlagNotifications));
    EXPECT_EQ(player->GetBlackList(), (std::set<int>{5, 6}));
    EXPECT_EQ(player->GetChatExempt(), 1);
    EXPECT_EQ(player->GetLoginValue(0), 301);  // dice
    // The slots do not follow the order of the account's fields: the board goes to slot 2 and the
    // checkers to slot 1.
    EXPECT_EQ(player->GetLoginValue(2), 302);  // board
    EXPECT_EQ(player->GetLoginValue(1), 303);  // checkers
    // The emotes fill the counters in order; the rising numbers from 4001 reveal a swap or a
    // shift.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(player->GetCounter(i), 4001 + i);
    EXPECT_EQ(player->GetLoginTime(), 12.5f);

    ASSERT_EQ(player->GetFriends().size(), 2u);
    const _QNOnlinePlayer* ann = player->FindFriendByChannel(101);
    ASSERT_NE(ann, nullptr);
    // Searching by chat channel and by player id must lead to the same object, not to two copies.
    EXPECT_EQ(ann, player->FindFriend(21));
    EXPECT_STREQ(ann->GetName(), "Ann");
    EXPECT_STREQ(ann->GetPhoto(), "photo_0021");
    EXPECT_EQ(ann->GetColor(), 2);
    EXPECT_TRUE(ann->HasFlag(_QNOnlinePlayer::kFlagNotifications));
    EXPECT_TRUE(ann->HasFlag(_QNOnlinePlayer::kFlagFriend));
    const _QNOnlinePlayer* bo = player->FindFriend(22);
    ASSERT_NE(bo, nullptr);
    // An empty photo text comes back as a null pointer, so callers have to test it before using it
    // as a string.
    EXPECT_EQ(bo->GetPhoto(), nullptr);
    EXPECT_FALSE(bo->HasFlag(_QNOnlinePlayer::kFlagNotifications));
    EXPECT_TRUE(bo->HasFlag(_QNOnlinePlayer::kFlagFriend));
    // The unique_ptr lets go first; otherwise it would delete the session a second time.
    services.DeleteSession(player.release());
}

TEST_F(EngineServicesTest, LoginSpeaksTheLanguageAndPackListOfTheEngine)
{
    DeviceLanguage device("de");
    // The language is chosen at the start, so the root has to start again on the German device.
    core.reset();
    Start();
    _QNEngineServices services;
    EXPECT_EQ(services.GetLanguageCode(), "de");
    EXPECT_EQ(services.GetPackListVersion(), g_QNResourceManager->GetPackList()->GetVersion());
    EXPECT_GT(services.GetPackListVersion(), 0);  // the packaged list
}

}  // namespace
