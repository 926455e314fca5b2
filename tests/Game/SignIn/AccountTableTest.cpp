// The social-network account table, the simulated sign-in of the development configuration and
// the option that asks for it.

#include "AppDelegate.h"
#include "KeychainWrapper.h"
#include "MainLoop.h"
#include "QNCallback.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNSocialNetworkManager.h"
#include "SocialSignIn.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A back end that records what the table asks of it.
class RecordingController : public SocialSignInController
{
public:
    // The list belongs to the test and is shared by its controllers, which makes the order across
    // networks visible. It is a local that is gone before TearDown drops the controllers, so only
    // LogIn and LogOut may touch it, not a destructor.
    RecordingController(int network, std::vector<std::string>* calls) : _network(network), _calls(calls) {}
    void LogIn() override { _calls->push_back("in " + std::to_string(_network)); }
    void LogOut() override { _calls->push_back("out " + std::to_string(_network)); }
    // Only network 4 claims to be signed in, so a true answer tells which controller was asked.
    bool IsLoggedIn() const override { return _network == 4; }

private:
    int _network;
    std::vector<std::string>* _calls;
};

class AccountTable : public ::testing::Test
{
public:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-social-XXXXXX").string();
        // mkdtemp replaces the six X in place, so it needs the string's own writable buffer, and
        // the folder's name is known only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        setenv("VELMORA_KEYCHAIN_DIR", (folder + "/keychain").c_str(), 1);
        // The controllers keep user defaults in the data folder: never the player's own.
        setenv("VELMORA_DATA_DIR", folder.c_str(), 1);
        // Comes after the variables are set, so that whatever the wrapper looks up from here on
        // lies in this test's folder.
        KeychainWrapper::Reset();
        g_QNEventBus = new _QNEventBus();
        g_QNEventBus->Subscribe(kEventSocialSignIn, new _QNDefaultCallback<AccountTable>(this, &AccountTable::OnResult));
        table = std::make_unique<_QNSocialNetworkManager>();
    }
    void TearDown() override
    {
        table.reset();
        ResetSocialControllers();
        // Results are posted to a later turn of the loop. These turns run what is still queued
        // while the bus exists, so that nothing is left for the next test.
        for (int i = 0; i < 3; ++i)
            MainLoop::sharedInstance()->RunOnce(0);
        MainLoop::dispose();
        delete g_QNEventBus;
        g_QNEventBus = nullptr;
        unsetenv("VELMORA_KEYCHAIN_DIR");
        unsetenv("VELMORA_DATA_DIR");
        KeychainWrapper::Reset();
        std::error_code ignored;
        // With the error_code this overload reports a failed removal there instead of throwing out
        // of TearDown.
        std::filesystem::remove_all(folder, ignored);
    }
    // The result travels as a number in the pointer itself; it is not an address and must not be
    // dereferenced.
    void OnResult(void* argument) { results.push_back(static_cast<int>(reinterpret_cast<intptr_t>(argument))); }
    void Deliver()
    {
        for (int i = 0; i < 3; ++i)
            MainLoop::sharedInstance()->RunOnce(0);
    }
    std::string WriteIdentities(const std::string& json)
    {
        const std::string path = folder + "/dev_identities.json";
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the path is returned. Each call overwrites the same file.
        std::ofstream(path) << json;
        return path;
    }

    std::string folder;
    std::unique_ptr<_QNSocialNetworkManager> table;
    std::vector<int> results;
};

TEST_F(AccountTable, StoresNonEmptyTextsOfTheFourNetworksOnly)
{
    // The table registers itself as the global one when it is constructed.
    EXPECT_EQ(g_QNSocialNetworkManager, table.get());
    table->SetAccount(2, "id2", "", nullptr);
    EXPECT_STREQ(table->GetUserId(2), "id2");
    // An empty text and a null one are stored alike and read back as null, never as "".
    EXPECT_EQ(table->GetUserName(2), nullptr);
    EXPECT_EQ(table->GetEmail(2), nullptr);
    table->SetAccount(4, "g1", "Ann", "a@b.c");
    EXPECT_STREQ(table->GetUserName(4), "Ann");
    EXPECT_STREQ(table->GetEmail(4), "a@b.c");
    // A later call replaces all three.
    table->SetAccount(4, "g2", nullptr, nullptr);
    EXPECT_STREQ(table->GetUserId(4), "g2");
    EXPECT_EQ(table->GetUserName(4), nullptr);
    for (int network : {0, 5, -1})
    {
        table->SetAccount(network, "x", "y", "z");
        EXPECT_EQ(table->GetUserId(network), nullptr) << network;
        EXPECT_EQ(table->GetUserName(network), nullptr) << network;
    }
}

TEST_F(AccountTable, LogOutAllClearsEveryEntryAndAsksTheBackEndsInOrder)
{
    std::vector<std::string> calls;
    for (int network = 1; network <= 4; ++network)
    {
        SetSocialController(network, std::make_unique<RecordingController>(network, &calls));
        table->SetAccount(network, "id", "name", "mail");
    }
    table->LogOutAll();
    // The back ends are asked in this fixed order, not by number.
    EXPECT_EQ(calls, (std::vector<std::string>{"out 1", "out 4", "out 2", "out 3"}));
    // The recording controllers do nothing to the table, so it must have cleared the entries
    // itself.
    for (int network = 1; network <= 4; ++network)
        EXPECT_EQ(table->GetUserId(network), nullptr) << network;

    calls.clear();
    table->LogIn(3);
    table->LogIn(0);
    table->LogIn(7);
    // LogIn ignores the numbers 0 and 7, unlike IsLoggedIn, which answers for a number out of
    // range.
    EXPECT_EQ(calls, std::vector<std::string>{"in 3"});
    // Out of range asks Google.
    EXPECT_TRUE(table->IsLoggedIn(9));
    EXPECT_FALSE(table->IsLoggedIn(1));
}

TEST_F(AccountTable, WithoutABackEndASignInFailsAtOnce)
{
    table->LogIn(4);
    table->LogIn(1);
    // There is no Deliver here, since these failures are reported within the call. A result is a
    // base plus the network: 32 for a failure, so 32 + 4 and 32 + 1. Further down, 8 is a success,
    // 16 a sign-out, 64 a cancel and 128 a timeout.
    EXPECT_EQ(results, (std::vector<int>{36, 33}));
    EXPECT_FALSE(table->IsLoggedIn(4));
    _QNSocialNetworkManager::PostSignInResult(66);
    EXPECT_EQ(results.back(), 66);
}

TEST_F(AccountTable, SimulatedSignInDeliversTheDeveloperIdentityLater)
{
    const std::string file = WriteIdentities(R"({"google": {"id": "g1", "name": "Ann G", "email": "a@b.c"},
                                                 "facebook": {"id": "f7", "name": "Fay"}, "vk": 12})");
    SimulatedSocialSignIn::InstallAll(file);
    EXPECT_TRUE(table->IsSimulated(4));
    table->LogIn(4);
    EXPECT_TRUE(results.empty());  // as from the network's page: on a later turn
    Deliver();
    // 8 + 4, a success of network 4. The malformed "vk" entry does not spoil the others in the
    // file.
    EXPECT_EQ(results, std::vector<int>{12});
    EXPECT_STREQ(table->GetUserId(4), "g1");
    EXPECT_STREQ(table->GetUserName(4), "Ann G");
    EXPECT_STREQ(table->GetEmail(4), "a@b.c");
    EXPECT_TRUE(table->IsLoggedIn(4));

    // Google reports its sign-out; the entry is cleared first.
    table->LogOut(4);
    Deliver();
    // 16 + 4, the sign-out of network 4.
    EXPECT_EQ(results.back(), 20);
    EXPECT_EQ(table->GetUserId(4), nullptr);

    // A network without an identity in the file fails; a malformed entry counts as none.
    table->LogIn(2);
    Deliver();
    EXPECT_EQ(results.back(), 34);
}

TEST_F(AccountTable, ScriptedOutcomesAndTheKeptFacebookSession)
{
    const std::string file = WriteIdentities(R"({"facebook": {"id": "f7", "name": "Fay"},
                                                 "google": {"id": "g1"}})");
    SimulatedSocialSignIn::InstallAll(file);
    auto* facebook = static_cast<SimulatedSocialSignIn*>(GetSocialController(1));
    auto* google = static_cast<SimulatedSocialSignIn*>(GetSocialController(4));
    // An outcome is taken when LogIn is called, not when the result is delivered: both Facebook
    // attempts are pending at once and still end differently. It serves one sign-in only, so the
    // later LogIn(1) succeeds again.
    facebook->SetNextOutcome(SimulatedSocialSignIn::kCancelled);
    table->LogIn(1);
    facebook->SetNextOutcome(SimulatedSocialSignIn::kTimedOut);
    table->LogIn(1);
    google->SetNextOutcome(SimulatedSocialSignIn::kCancelled);  // Google has no cancel: a failure
    table->LogIn(4);
    Deliver();
    EXPECT_EQ(results, (std::vector<int>{65, 129, 36}));

    // The one secret kept: the simulated Facebook session, in the secret store only.
    table->LogIn(1);
    Deliver();
    EXPECT_EQ(results.back(), 9);
    EXPECT_TRUE(KeychainWrapper::GetPassword("facebook_access_token", "vlm", "Q7RT3M8XZ2.com.orvane.vlm").has_value());
    // A new object without an identity stands for the next start of the program: it can know of
    // the session only from the secret store.
    SimulatedSocialSignIn again(1, std::nullopt);
    EXPECT_TRUE(again.IsLoggedIn());
    table->LogOut(1);
    // No Deliver comes first, so the secret must be gone as soon as LogOut returns, before any
    // result is posted.
    EXPECT_FALSE(KeychainWrapper::GetPassword("facebook_access_token", "vlm", "Q7RT3M8XZ2.com.orvane.vlm").has_value());
}

TEST_F(AccountTable, BrokenIdentityFilesGiveNoIdentity)
{
    EXPECT_FALSE(SimulatedSocialSignIn::LoadIdentity(WriteIdentities("{not json"), 4));
    EXPECT_FALSE(SimulatedSocialSignIn::LoadIdentity(WriteIdentities("[1, 2]"), 4));
    // The id is the one field an identity can't do without; "g1" alone is enough in the test
    // above.
    EXPECT_FALSE(SimulatedSocialSignIn::LoadIdentity(WriteIdentities(R"({"google": {"name": "no id"}})"), 4));
    EXPECT_FALSE(SimulatedSocialSignIn::LoadIdentity(folder, 4));  // a folder
    EXPECT_FALSE(SimulatedSocialSignIn::LoadIdentity(folder + "/missing.json", 4));
    // The entry itself is good this time; it is network 0 that has none.
    EXPECT_FALSE(SimulatedSocialSignIn::LoadIdentity(WriteIdentities(R"({"google": {"id": "g"}})"), 0));
}

TEST(DevelopmentConfiguration, AskedForOnTheCommandLineAndOnlyForLoopbackServers)
{
    const char* argv[] = {"velmora", "--dev", "--headless"};
    AppDelegate::Options options;
    std::string error;
    ASSERT_TRUE(AppDelegate::ParseArguments(3, argv, options, error)) << error;
    EXPECT_TRUE(options.dev);
    AppDelegate::Options plain;
    // A count of 1 passes just the program's name, which shows the default without options.
    ASSERT_TRUE(AppDelegate::ParseArguments(1, argv, plain, error));
    EXPECT_FALSE(plain.dev);
    EXPECT_NE(AppDelegate::Help().find("--dev"), std::string::npos);

    // The whole 127 block counts as loopback, not just 127.0.0.1.
    for (const char* host : {"127.0.0.1", "127.8.9.10", "localhost", "::1"})
        EXPECT_TRUE(IsLoopbackHost(host)) << host;
    for (const char* host : {"10.0.0.1", "game.example.com", "128.0.0.1", "", "::2", "127.0.0.1.example.com"})
        EXPECT_FALSE(IsLoopbackHost(host)) << host;
}

}  // namespace
