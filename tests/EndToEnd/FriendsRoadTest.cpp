// The friends and profile road: a signed-in player (the fake game server) opens the lobby's friends
// tab, taps a friend's row and "Profile" (window 7), closes it, goes back to the menu, opens the own
// profile from the profile panel's name, types a new name and pays for it (160); in this process
// the player then picks a new photo, which the desktop's chooser (here a stand-in fed a fixture
// path) hands over, and which is prepared, uploaded to the loopback "UploadFile" address and
// confirmed (23 / 24). The same road without the photo is written as a script and played once more
// by the real program in a window of a virtual X server, by xdotool.

#include "AppDelegate.h"
#include "FileChooser.h"
#include "ImageCodec.h"
#include "ImagePicker.h"
#include "KeyboardController.h"
#include "LoopbackHttpServer.h"
#include "QNCore.h"
#include "QNFriendsLobbyPage.h"
#include "QNGUIEditBox.h"
#include "QNGUIManager.h"
#include "QNGUITable.h"
#include "QNGUITableCell.h"
#include "QNGreenButton.h"
#include "QNLobby.h"
#include "QNMenuProfile.h"
#include "QNMenuScreen.h"
#include "QNMyPlayer.h"
#include "QNPlayButton.h"
#include "QNProfile.h"
#include "QNSelectPhoto.h"
#include "QNTextInput.h"
#include "RoadGameServer.h"
#include "XdotoolRoad.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

constexpr int32_t kPlayer = 42;
constexpr int32_t kFriend = 77;
const std::string kPhotoName(32, 'f');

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

// The server's side of the road: the login as player 42 with friend 77, and the answers of its
// requests; every frame the client wrote is kept (type, body).
class FriendsServer
{
public:
    explicit FriendsServer(RoadGameServer& server) : _server(server) {}

    void Serve()
    {
        _server.Serve([this](const Bytes& frame, int32_t type) { Answer(frame, type); });
    }
    void Answer(const Bytes& frame, int32_t type)
    {
        const Bytes body(frame.begin() + std::min<std::size_t>(frame.size(), 12), frame.end());
        written.emplace_back(type, body);
        if (type == 1)
            _server.Send(2, Login());
        else if (type == 110)
            _server.Send(111, RecordBody().Int(1).Int(kFriend).String("Bob").String("").Byte(2).Bool(true).Int(0));
        else if (type == 21 && body.size() >= 4)
        {
            const int32_t id = body[0] | body[1] << 8 | body[2] << 16 | body[3] << 24;
            _server.Send(22, id == kPlayer ? Profile(kPlayer, "Player", 3, "") : Profile(kFriend, "Bob", 2, ""));
        }
        else if (type == 166)
            _server.Send(167, RecordBody().Bool(true));
        else if (type == 160)
            _server.Send(161, RecordBody().String("Ann"));
        else if (type == 23)
            _server.Send(24, RecordBody());
    }
    // The bodies of the frames of that type the client wrote.
    std::vector<Bytes> Sent(int32_t type) const
    {
        std::vector<Bytes> bodies;
        for (const auto& [kind, body] : written)
            if (kind == type)
                bodies.push_back(body);
        return bodies;
    }

    std::vector<std::pair<int32_t, Bytes>> written;

private:
    static RecordBody Login() { return LoginWithOneFriend(kPlayer, kFriend, 900); }

    RoadGameServer& _server;
};

// The waits for the server's answers are sync points of the script ("until STATE"), so the program
// in a window, whose frames and server answers come at a pace of their own, replays it; the other
// waits count frames, with room to spare.
class FriendsRoad : public ServedRoad
{
public:
    FriendsRoad(AppDelegate& app, FakeGameServer& server, bool photo)
        : ServedRoad(app, "", server), answers(_server), _photo(photo)
    {
    }

    FriendsServer answers;

private:
    bool Walk() override
    {
        Comment("signed in on the fake game server, on the menu");
        if (!WaitSignedIn() || !WaitReady("menu"))
            return false;
        Frames(30);

        Comment("the play button, the online section and the friends tab");
        if (!Tap(FindTop<_QNPlayButton>(), "the play button") || !WaitReady("text=Online"))
            return false;
        Frames(30);
        if (!Tap(Lobby()->GetOnlineSection(), "the online section"))
            return false;
        Frames(30);
        if (!Tap(Lobby()->GetTab(_QNLobby::kFriends), "the friends tab") || !WaitReady("text=Bob"))
            return false;
        Frames(30);

        Comment("the friend's row, its menu and Profile: window 7");
        if (!Tap(FriendRow(), "the friend's row") || !WaitReady("text=Profile"))
            return false;
        Frames(20);
        if (!Tap(FindText("Profile"), "Profile") || !WaitReady("window=7"))
            return false;
        if (!Window() || Window()->IsEditable())
            return Fail("no friend's profile, or an editable one");
        Frames(40);
        Key("escape");
        if (!WaitUntil([] { return Window() == nullptr; }, "the profile to close"))
            return false;
        Frames(20);

        Comment("back on the menu, the profile panel's name: the own profile (21 and 22 of the own id)");
        Key("escape");
        if (!WaitReady("menu"))
            return false;
        Frames(30);
        auto* panel = dynamic_cast<_QNMenuProfile*>(g_QNGUIManager->GetMenuProfile());
        if (!panel || !Tap(panel->GetTab(), "the profile tab") ||
            !WaitUntil([panel] { return panel->GetState() == _QNMenuProfile::kExpanded; }, "the panel to open"))
            return false;
        Frames(60);
        if (!Tap(panel->GetNameButton(), "the name") || !WaitReady("button=Change_name"))
            return false;
        if (!Window() || !Window()->IsEditable())
            return Fail("the own profile on the menu is not editable");
        Frames(40);

        Comment("the rename: a new name typed, Continue, Yes");
        if (!Tap(Window()->GetChangeNameButton(), "ChangeName") || !WaitReady("button=Cancel"))
            return false;
        Frames(20);
        if (!Tap(Window()->GetNameInput(), "the name input") ||
            !WaitUntil([] { return Window()->GetNameInput()->GetEditBox()->IsFocused(); }, "the keyboard"))
            return false;
        // A key the field ignores: the window's program announces it only once the field has the
        // keyboard, and the player there types after it.
        Key("right");
        Comment("type: Ann");
        KeyboardController::sharedInstance()->typeText("Ann");
        // The name check goes out after half a second of quiet; the program in a window counts the
        // frames of this wait, with room for its own pace.
        if (!WaitUntil([] { return FindText("The nickname is free") != nullptr; }, "the name check"))
            return false;
        Frames(60);
        if (!Tap(FindButton("Continue"), "Continue") || !WaitReady("button=Yes"))
            return false;
        Frames(30);
        if (!Tap(FindButton("Yes"), "Yes") || !WaitReady("button=Change_name"))
            return false;
        Frames(30);
        if (!_photo)
            return true;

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

    void Answer(const Bytes& frame, int32_t type) override { answers.Answer(frame, type); }

    bool _photo;
};

TEST(FriendsRoad, AFriendsProfileThenTheOwnRenameAndPhoto)
{
    FakeGameServer game;
    LoopbackHttpServer web;
    web.Serve("/upload", kPhotoName);

    RoadWorld world("friends", game.Port());
    // The upload address on loopback.
    world.SetSource("UploadFile", web.Url("/upload"));
    // The picture the player picks: a landscape PNG.
    const std::string picture = world.home + "/holiday.png";
    std::vector<std::uint8_t> rgba(640 * 400 * 4, 200);
    ASSERT_TRUE(ImageCodec::WritePng(picture, rgba.data(), 640, 400));

    std::vector<std::unique_ptr<FileChooser>> choosers;
    choosers.push_back(std::make_unique<FixtureChooser>(picture));
    ImagePicker::sharedInstance()->SetChoosers(std::move(choosers));

    AppDelegate app;
    FriendsRoad road(app, game, true);
    EXPECT_EQ(RunInProcess(app, road, world.home, 7), 0) << road.Failure();
    if (!road.Failure().empty())
        ADD_FAILURE() << WhyItFailed(web);
    EXPECT_TRUE(road.Failure().empty()) << road.Failure();

    const auto sent = [&road](int32_t type) { return road.answers.Sent(type); };
    EXPECT_FALSE(sent(110).empty());
    EXPECT_EQ(sent(21), (std::vector<Bytes>{{kFriend, 0, 0, 0}, {kPlayer, 0, 0, 0}}));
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
}

}  // namespace

namespace {

// The road without the photo, written in this process, then played by the real program in a window
// of a virtual X server: xdotool brings every press, release and key the program announces, and
// types the new name; the same fake server answers.
TEST(FriendsRoad, InAWindowByXdotoolTheFriendsProfileThenTheRename)
{
    ASSERT_TRUE(OnPath("Xvfb") && OnPath("xdotool")) << "needs Xvfb and xdotool (scripts/packages.txt)";
    FakeGameServer game;
    std::string script;
    {
        RoadWorld world("friends_writer", game.Port());
        AppDelegate app;
        FriendsRoad writer(app, game, false);
        ASSERT_EQ(RunInProcess(app, writer, world.home, 7), 0) << writer.Failure();
        ASSERT_TRUE(writer.Failure().empty()) << writer.Failure() << "\nengine log:\n" << _QNLog::Instance().Dump();
        script = "# Written by FriendsRoad.InAWindowByXdotoolTheFriendsProfileThenTheRename (seed 7)\n" + writer.Script();
    }

    RoadWorld world("friends_window", game.Port());
    const std::string work = world.home + "/run";
    std::filesystem::create_directories(work);
    std::ofstream(work + "/friends.script") << script;
    XvfbDisplay display;
    ASSERT_TRUE(display.Start(work)) << "Xvfb did not start: " << Contents(work + "/xvfb.txt");
    Child program;
    ASSERT_TRUE(program.Start({VELMORA_PROGRAM, "--device", "phone", "--scale", "1", "--seed", "7", "--script",
                               work + "/friends.script"},
                              {"DISPLAY=" + display.Name(), "HOME=" + world.home, "XDG_DATA_HOME=", "XDG_CACHE_HOME=",
                               "VELMORA_DATA_DIR=", "VELMORA_CACHE_DIR=", "ALSOFT_DRIVERS=null", "SDL_VIDEODRIVER=x11"},
                              work, work + "/out.txt"));
    RoadGameServer served(game);
    FriendsServer answers(served);
    AnnouncedStepsPlayer player(display.Name(), work + "/out.txt", script);
    // A bound for a stuck run only: the program goes at its own pace, every step waits for it.
    const auto started = std::chrono::steady_clock::now();
    int status = -1;
    while ((status = program.Poll()) < 0 && player() && std::chrono::steady_clock::now() - started < std::chrono::minutes(12))
    {
        answers.Serve();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(player.Failure().empty()) << player.Failure();
    EXPECT_EQ(status, 0) << "steps played: " << player.Played() << "\n" << Contents(work + "/out.txt");
    EXPECT_EQ(answers.Sent(21), (std::vector<Bytes>{{kFriend, 0, 0, 0}, {kPlayer, 0, 0, 0}}));
    EXPECT_EQ(answers.Sent(160), (std::vector<Bytes>{{3, 0, 0, 0, 'A', 'n', 'n', 3}}));
}

}  // namespace
