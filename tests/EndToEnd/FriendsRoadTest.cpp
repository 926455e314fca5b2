// The friends and profile road, the whole program in this process: a signed-in player (the fake
// game server) opens the lobby's friends tab, taps a friend's row and "Profile" (window 7), closes it,
// then on the menu gets the own profile, types a new name and pays for it (160), and picks a new
// photo, which the desktop's chooser (here a stand-in fed a fixture path) hands over, and which is
// prepared, uploaded to the loopback "UploadFile" address and confirmed (23 / 24).

#include "AppDelegate.h"
#include "DeviceIdentity.h"
#include "FakeGameServer.h"
#include "FileChooser.h"
#include "ImageCodec.h"
#include "ImagePicker.h"
#include "KeyboardController.h"
#include "KeychainWrapper.h"
#include "LoopbackAssets.h"
#include "LoopbackHttpServer.h"
#include "QNCore.h"
#include "QNCoreRoot.h"
#include "QNFriendsLobbyPage.h"
#include "QNGUIEditBox.h"
#include "QNGUIManager.h"
#include "QNGUITable.h"
#include "QNGUITableCell.h"
#include "QNLobby.h"
#include "QNLog.h"
#include "QNMenuScreen.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNPlayButton.h"
#include "QNProfile.h"
#include "QNScreenFactory.h"
#include "QNSelectPhoto.h"
#include "QNTextInput.h"
#include "ScriptWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

constexpr int32_t kPlayer = 42;
constexpr int32_t kFriend = 77;
constexpr const char* kDeviceId = "0123456789abcdef-0123-4567-89ab-cdef";
const std::string kPhotoName(32, 'f');

std::string FreshFolder(const std::string& name)
{
    std::string pattern = ::testing::TempDir() + "/velmora_friends_" + name + "_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no temporary folder: " + pattern);
    return pattern;
}

// The desktop's chooser, as the player would answer it: this file.
class FixtureChooser : public FileChooser
{
public:
    explicit FixtureChooser(std::string path) : _path(std::move(path)) {}
    const char* Name() const override { return "fixture"; }
    Result Choose(const std::string&, std::string& path) override
    {
        path = _path;
        return kChosen;
    }
    void Abandon() override {}

private:
    std::string _path;
};

RecordBody Profile(int32_t id, const std::string& name, int colour, const std::string& photo)
{
    RecordBody body;
    body.Int(id).String(name).Byte(colour).Long(1767225600 - 30 * 86400).Byte(0).Int(0).Int(0).Float(1500.0f);
    body.Int(50).String(photo).Int(90).Byte(id == kPlayer ? 0 : 1).Int(0).Int(3).Int(0).Int(0);
    return body;
}

class FriendsRoad : public ScriptWriter
{
public:
    FriendsRoad(AppDelegate& app, FakeGameServer& server) : ScriptWriter(app, ""), _server(server) {}

    std::vector<std::pair<int32_t, Bytes>> _written;

private:
    bool Walk() override
    {
        Comment("signed in on the fake game server, on the menu");
        if (!WaitScreen(kScreenMenu) ||
            !WaitUntil([] { return g_QNNetworkClient && g_QNNetworkClient->_session; }, "the sign-in") ||
            !WaitUntil([] { return !g_QNGUIManager->IsAuthorizationShown(); }, "the sign-in panel to go"))
            return false;
        Frames(30);

        Comment("the play button, the online section and the friends tab");
        if (!Tap(FindTop<_QNPlayButton>(), "the play button") ||
            !WaitUntil([] { return Lobby() && Lobby()->GetOnlineSection()->TakesPartInInput(); }, "the lobby"))
            return false;
        Frames(30);
        if (!Tap(Lobby()->GetOnlineSection(), "the online section"))
            return false;
        Frames(30);
        if (!Tap(Lobby()->GetTab(_QNLobby::kFriends), "the friends tab") ||
            !WaitUntil([] { return FriendRow() != nullptr; }, "the friend's row"))
            return false;
        Frames(30);

        Comment("the friend's row, its menu and Profile: window 7");
        if (!Tap(FriendRow(), "the friend's row") || !WaitUntil([] { return FindText("Profile") != nullptr; }, "the menu"))
            return false;
        Frames(20);
        if (!Tap(FindText("Profile"), "Profile") || !WaitUntil([] { return Window() != nullptr; }, "the friend's profile"))
            return false;
        Frames(40);
        if (Window()->IsEditable())
            return Fail("a friend's profile is editable");
        Key("escape");
        if (!WaitUntil([] { return Window() == nullptr; }, "the profile to close"))
            return false;
        Frames(20);

        Comment("the own profile (packet 22 of the own id), editable on the menu screen");
        _server.SendFrame(22, ++_sequence, Profile(kPlayer, "Player", 3, ""));
        if (!WaitUntil([] { return Window() != nullptr && Window()->IsEditable(); }, "the own profile"))
            return false;
        Frames(40);

        Comment("the rename: a new name typed, Continue, Yes");
        if (!Tap(Window()->GetChangeNameButton(), "ChangeName") || !WaitUntil([] { return Window()->GetPage() == 1; }, "page 1"))
            return false;
        Frames(20);
        if (!Tap(Window()->GetNameInput(), "the name input") ||
            !WaitUntil([] { return Window()->GetNameInput()->GetEditBox()->IsFocused(); }, "the keyboard"))
            return false;
        KeyboardController::sharedInstance()->typeText("Ann");
        Frames(40);
        if (!Tap(FindButton("Continue"), "Continue") || !WaitUntil([] { return FindButton("Yes") != nullptr; }, "the question"))
            return false;
        Frames(30);
        if (!Tap(FindButton("Yes"), "Yes") || !WaitUntil([] { return Window()->GetPage() == 0; }, "the answer 161"))
            return false;
        Frames(30);

        Comment("the photo: a tap, the desktop's chooser, the upload and the server's yes");
        if (!Tap(Window()->GetPhotoButton(), "the photo") ||
            !WaitUntil([] {
                const _QNMyPlayer* me = g_QNNetworkClient->_session;
                return me && me->GetPhoto() && me->GetPhoto() == kPhotoName;
            }, "the new photo on the account", 120))
            return false;
        Frames(30);
        return true;
    }

    static _QNLobby* Lobby()
    {
        _QNMenuScreen* menu = GetMenuScreen();
        return menu ? menu->GetLobby() : nullptr;
    }
    static _QNProfile* Window()
    {
        return dynamic_cast<_QNProfile*>(g_QNGUIManager->FindWindow(_QNProfile::kWindowProfile));
    }
    static _QNGUIComponent* FriendRow()
    {
        auto* page = Lobby() ? dynamic_cast<_QNFriendsLobbyPage*>(Lobby()->GetPage(_QNLobby::kFriends)) : nullptr;
        if (!page || !page->GetTable() || !page->GetTable()->_visible)
            return nullptr;
        for (_QNGUITableCell* cell : page->GetTable()->GetPool())
            if (cell->GetParent() && cell->GetSubviewCount() > 0 && cell->GetSubview(0)->_tag == kFriend)
                return cell->GetSubview(0);
        return nullptr;
    }

    // The server's side: the hello, the login as player 42 with friend 77, pongs, and the answers of
    // this road's requests.
    void AfterFrame() override
    {
        _server.Poll(0);
        if (_server.Connections() > _greeted && _server.HasClient())
        {
            _greeted = _server.Connections();
            _sequence = 0;
            _server.SendFrame(1000, 0, RecordBody().String("S1"));
        }
        while (_server.PendingFrames() > 0)
        {
            const Bytes frame = _server.NextFrame([] {}, 0);
            FrameReader reader(frame, false);
            const int32_t type = reader.Type();
            _written.emplace_back(type, Bytes(frame.begin() + std::min<std::size_t>(frame.size(), 12), frame.end()));
            if (type == 1)
                _server.SendFrame(2, ++_sequence, Login());
            else if (type == 1010)
                _server.SendFrame(1011, 0, RecordBody().Byte(reader.Byte()).Int(0).Int(_sequence).Int(0));
            else if (type == 110)
                _server.SendFrame(111, ++_sequence,
                                  RecordBody().Int(1).Int(kFriend).String("Bob").String("").Byte(2).Bool(true).Int(0));
            else if (type == 21)
                _server.SendFrame(22, ++_sequence, Profile(kFriend, "Bob", 2, ""));
            else if (type == 166)
                _server.SendFrame(167, ++_sequence, RecordBody().Bool(true));
            else if (type == 160)
                _server.SendFrame(161, ++_sequence, RecordBody().String("Ann"));
            else if (type == 23)
                _server.SendFrame(24, ++_sequence, RecordBody());
        }
    }

    static RecordBody Login()
    {
        RecordBody body;
        body.Int(1).Int(1700000000).Int(kPlayer).String("Player").String("").Byte(3).Byte(0);
        body.Int(77).Int(1500).Int(900).Int(31).Bool(true);
        body.Int(0);  // black list
        body.Byte(1);
        body.Int(1).Int(kFriend).String("Bob").String("").Byte(2).Int(56).Bool(false);
        body.Int(3001).Int(2002).Int(17);
        body.Byte(0);
        return body;
    }

    FakeGameServer& _server;
    int _greeted = 0;
    int32_t _sequence = 0;
};

TEST(FriendsRoad, AFriendsProfileThenTheOwnRenameAndPhoto)
{
    FakeGameServer game;
    LoopbackHttpServer web;
    web.Serve("/upload", kPhotoName);

    const std::string home = FreshFolder("home");
    const std::string assets = LoopbackAssets(FreshFolder("assets"), game.Port());
    // The upload address on loopback.
    fs::remove(assets + "/sources.xml");
    std::ifstream original(std::string(std::getenv("VELMORA_ASSET_DIR")) + "/sources.xml");
    std::string sources((std::istreambuf_iterator<char>(original)), std::istreambuf_iterator<char>());
    sources = std::regex_replace(sources, std::regex("name=\"UploadFile\" path=\"[^\"]*\""),
                                 "name=\"UploadFile\" path=\"" + web.Url("/upload") + "\"");
    std::ofstream(assets + "/sources.xml") << sources;
    // The picture the player picks: a landscape PNG.
    const std::string picture = home + "/holiday.png";
    std::vector<std::uint8_t> rgba(640 * 400 * 4, 200);
    ASSERT_TRUE(ImageCodec::WritePng(picture, rgba.data(), 640, 400));

    setenv("HOME", home.c_str(), 1);
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "VELMORA_DATA_DIR", "VELMORA_CACHE_DIR"})
        unsetenv(name);
    setenv("VELMORA_KEYCHAIN_DIR", (home + "/keychain").c_str(), 1);
    setenv("VELMORA_ASSET_DIR", assets.c_str(), 1);
    setenv("ALSOFT_DRIVERS", "null", 1);
    KeychainWrapper::Reset();
    StoreDeviceId(kDeviceId);
    std::vector<std::unique_ptr<FileChooser>> choosers;
    choosers.push_back(std::make_unique<FixtureChooser>(picture));
    ImagePicker::sharedInstance()->SetChoosers(std::move(choosers));

    RegisterGameScreens([] {
        if (g_QNCore)
            g_QNCore->ArmFinishInit();
    });
    AppDelegate app;
    FriendsRoad road(app, game);
    AppDelegate::Options options;
    options.headless = true;
    options.seeded = true;
    options.seed = 7;
    options.driver = &road;
    options.device = "phone";
    options.scale = 1;
    EXPECT_EQ(app.Run(options, &_QNCoreRoot::Create), 0) << road.Failure();
    if (!road.Failure().empty())
        ADD_FAILURE() << "engine log:\n" << _QNLog::Instance().Dump();
    EXPECT_TRUE(road.Failure().empty()) << road.Failure();

    const auto sent = [&road](int32_t type) {
        std::vector<Bytes> bodies;
        for (const auto& [written, body] : road._written)
            if (written == type)
                bodies.push_back(body);
        return bodies;
    };
    EXPECT_FALSE(sent(110).empty());
    EXPECT_EQ(sent(21), (std::vector<Bytes>{{kFriend, 0, 0, 0}}));
    EXPECT_EQ(sent(160), (std::vector<Bytes>{{3, 0, 0, 0, 'A', 'n', 'n', 3}}));
    EXPECT_EQ(sent(23), std::vector<Bytes>{RecordBody().String(kPhotoName).GetBytes()});
    // The upload: "%09d" of the player's id, then the 512 x 512 JPEG.
    ASSERT_EQ(web.Hits("/upload"), 1);
    const std::string body = web.Requests().back().body;
    ASSERT_GT(body.size(), 13u);
    EXPECT_EQ(body.substr(0, 9), "000000042");
    DecodedImage photo;
    ASSERT_TRUE(ImageCodec::Decode(reinterpret_cast<const std::uint8_t*>(body.data()) + 9, body.size() - 9, photo));
    EXPECT_EQ(photo.width, 512);
    EXPECT_EQ(photo.height, 512);
    std::error_code ignored;
    fs::remove_all(home, ignored);
    fs::remove_all(assets, ignored);
    KeychainWrapper::Reset();
}

}  // namespace
