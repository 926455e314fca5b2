// The profile window on the fake game server: what packet 22 shows, who may edit, the rows, the
// large photo, the rename with its name checks, and the own photo's pick and upload.

#include "FriendsScene.h"

#include "EnglishTexts.h"
#include "HTTPClient.h"
#include "LoopbackHttpServer.h"
#include "QNBaseAlert.h"
#include "QNGUIEditBox.h"
#include "QNAtlasSprite.h"
#include "QNGUIImage.h"
#include "QNLoading.h"
#include "QNGUIVBox.h"
#include "QNHTTPManager.h"
#include "QNMessageAlertObject.h"
#include "QNPhoto.h"
#include "QNPlayerStandard.h"
#include "QNQuestionMark.h"
#include "QNSelectPhoto.h"
#include "QNSettings.h"
#include "QNTextInput.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <random>

namespace {

// Exercises the profile window from both ends: packets go in through the fake server, and the
// tests read the window's parts, the account and the frames written back. A rename runs from
// typing through the local check, question 166 and its answer 167 to request 160 and its answer
// 161, which changes the account. A photo runs from the pick through the HTTP upload to packet 23
// and its answer 24. Time matters throughout, since the typing pause, the overlay's limit and the
// picker's delay pass only while Run advances the scene. This id is the signed-in account's, which
// makes a profile the player's own.
constexpr int32_t kMe = 4242;

class Profile : public FriendsScene
{
protected:
    // Colour 3 is the starting value that a cancelled rename has to bring back.
    ProfileState Own() const
    {
        ProfileState state;
        state.id = kMe;
        state.name = "Player";
        state.colour = 3;
        return state;
    }

    // The own profile on the menu screen.
    _QNProfile* OpenOwnProfile(ProfileState state)
    {
        // The screen is switched before the packet goes out, because the window is editable only
        // if it opens on the menu.
        ui.manager->SwitchScreen(kScreenMenu);
        Run(1.0);
        return OpenProfile(state);
    }

    // Replaces the whole text at once and runs a single 0.05 s step, so the local status is up
    // while most of the typing pause is still to come.
    void Type(_QNProfile& window, const char* text)
    {
        window.GetNameInput()->GetEditBox()->SetText(text);
        Run(0.05);
    }
    // A hidden status box reads as "", so text left in it from an earlier check does not count as
    // shown.
    std::string Status(const _QNProfile& window) const
    {
        const _QNGUITextBox* status = window.GetNameStatus();
        return status->_visible && status->GetText() ? status->GetText() : "";
    }
    // A row's caption is its first child. A row without one still adds "", so that the list has
    // one entry per row and the indexes agree with the rows.
    std::vector<std::string> RowCaptions(const _QNProfile& window) const
    {
        std::vector<std::string> captions;
        const _QNGUIVBox* stats = window.GetStats();
        for (int i = 0; i < stats->GetSubviewCount(); ++i)
        {
            const auto* caption = dynamic_cast<const _QNGUITextBox*>(stats->GetSubview(i)->GetSubview(0));
            captions.emplace_back(caption && caption->GetText() ? caption->GetText() : "");
        }
        return captions;
    }
    // Null both when no alert is up and when the alert's model is of another type.
    const _QNMessageAlertObject* AlertShown()
    {
        return Manager().GetAlert() ? dynamic_cast<const _QNMessageAlertObject*>(Manager().GetAlert()->GetModel())
                                    : nullptr;
    }
};

// The units in the form of their counts, from the game's English table (the Russian forms are the
// localisation's tests').
TEST(ProfileTexts, RowsReadAsThePlayerExpects)
{
    SetTextLookup(&LookupEnglish);
    // Hours are whole and rounded down: 59 minutes is not yet one, 60 is exactly one, and 125
    // gives 2.
    EXPECT_EQ(_QNProfile::GameTimeText(59), "< 1 hour");
    EXPECT_EQ(_QNProfile::GameTimeText(60), "1 hour");
    EXPECT_EQ(_QNProfile::GameTimeText(125), "2 hours");
    const int64_t now = 1800000000;
    // Days are rounded up: 86401 seconds is one second over a day and counts as 2, while 86400 is
    // still 1.
    EXPECT_EQ(_QNProfile::JoinDays(now - 86401, now), 2);
    EXPECT_EQ(_QNProfile::JoinDays(now - 86400, now), 1);
    EXPECT_EQ(_QNProfile::JoinDays(now + 86400, now), 1) << "a join time ahead counts the same";
    EXPECT_EQ(_QNProfile::JoinDaysText(1), "1 day");
    EXPECT_EQ(_QNProfile::JoinDaysText(2), "2 days");
    EXPECT_EQ(_QNProfile::JoinDaysText(0), "0 days");
    // From here on texts come back as their keys, which is why the help below reads
    // "ClassicTournament". It also keeps the English table from leaking into later tests.
    SetTextLookup(nullptr);
    // Each further case changes one argument of an earlier one and gets a different picture, so
    // all three arguments count.
    EXPECT_STREQ(_QNProfile::MedalImage(0, 2, 5), "icon_medal_3.png");
    EXPECT_STREQ(_QNProfile::MedalImage(1, 2, 5), "icon_medal_5.png");
    EXPECT_STREQ(_QNProfile::MedalImage(0, 0, 5), "icon_medal_4.png");
    EXPECT_STREQ(_QNProfile::MedalImage(0, 0, 0), "icon_medal_2.png");
    // Tournaments with a count of 0 get no line: 0, 5, 0, 2 leaves the second and the fourth.
    EXPECT_EQ(_QNProfile::TournamentHelp(0, 5, 0, 2), "⟶ClassicTournament - 5\n⟵CustomTournament - 2\n");
}

TEST_F(Profile, AnotherPlayersProfileIsReadOnlyAndClosesOnATapOutside)
{
    ProfileState state;
    state.relation = 1;
    Me().SetChatExempt(0);  // not a privileged viewer
    _QNProfile* window = OpenProfile(state);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsEditable());
    EXPECT_EQ(window->GetPlate()->GetSide(), 1);
    EXPECT_EQ(window->GetChangeNameButton(), nullptr);
    ASSERT_NE(window->GetLabel(), nullptr);
    EXPECT_STREQ(window->GetLabel()->GetText(), "YourFriend");
    // Four rows, as the default state has no tournament points; points would add a fifth.
    EXPECT_EQ(RowCaptions(*window), (std::vector<std::string>{"eloScore", "winCount", "GameTime", "JoinDate"}));

    // The photo grows to 256 wide; on phones it keeps 10 from the screen's left and top.
    ui.TapOn(window->GetPlate()->GetTouchArea());
    Run(0.5);
    _QNGUIComponent* cover = window->FindSubviewByTag(_QNProfile::kLargePhotoTag);
    ASSERT_NE(cover, nullptr);
    ASSERT_TRUE(cover->_visible);
    const float* bounds = cover->GetSubview(0)->GetBounds();
    EXPECT_NEAR(bounds[2] - bounds[0], 256.0f, 1.0f);
    // Half a unit of slack under the margin of 10 absorbs rounding in the layout.
    EXPECT_GE(bounds[0], 9.5f);
    EXPECT_GE(bounds[1], 9.5f);
    ui.TapOn(cover);
    Run(0.5);
    // Closing hides the cover but leaves it in the window, so the pointer found above can still be
    // read. The window itself must outlive this tap for the next one to close it.
    EXPECT_FALSE(cover->_visible);

    ui.Tap(2.0f, 2.0f);  // outside the panel
    Run(1.0);
    EXPECT_EQ(Manager().FindWindow(_QNProfile::kWindowProfile), nullptr);
}

TEST_F(Profile, TheLabelShowsTheRelationOrTheIdToPrivilegedViewers)
{
    struct Case
    {
        int relation;
        int privilege;
        const char* label;  // null: none
    };
    // For privilege 0 the relation decides: 1 is a friend, 3 the black list, and 0 gives no label
    // at all. With privilege 1 or 2 the id takes its place, even where there is no relation to
    // show.
    for (const Case& c : {Case{1, 0, "YourFriend"}, Case{3, 0, "InBlackList"}, Case{0, 0, nullptr},
                          Case{1, 2, "ID: 900"}, Case{0, 1, "ID: 900"}})
    {
        Me().SetChatExempt(c.privilege);
        ProfileState state;
        state.relation = c.relation;
        _QNProfile* window = OpenProfile(state);
        ASSERT_NE(window, nullptr);
        if (c.label)
        {
            ASSERT_NE(window->GetLabel(), nullptr) << c.label;
            EXPECT_STREQ(window->GetLabel()->GetText(), c.label);
        }
        else
            EXPECT_EQ(window->GetLabel(), nullptr);
        // Each case needs a new window, since the label under test belongs to the state the window
        // was opened with.
        Manager().DestroyWindow(_QNProfile::kWindowProfile);
        Run(0.3);
    }
}

TEST_F(Profile, OnlyTheOwnProfileOnTheMenuIsEditable)
{
    _QNProfile* window = OpenOwnProfile(Own());
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->IsEditable());
    EXPECT_EQ(window->GetPlate()->GetSide(), 0);
    EXPECT_NE(window->GetChangeNameButton(), nullptr);
    EXPECT_STREQ(window->GetLabel()->GetText(), "ID: 4242");
    // The same spot closes another player's profile, so the tap does land outside the panel.
    ui.Tap(2.0f, 2.0f);
    Run(1.0);
    EXPECT_NE(Manager().FindWindow(_QNProfile::kWindowProfile), nullptr) << "not closed by a tap outside";
    Manager().DestroyWindow(_QNProfile::kWindowProfile);
    Run(0.5);
    // The same profile while a game is shown.
    Manager()._currentKind = kScreenBoard;
    window = OpenProfile(Own());
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->IsEditable());
    EXPECT_EQ(window->GetChangeNameButton(), nullptr);
    Manager().DestroyWindow(_QNProfile::kWindowProfile);
    // The kind was overwritten by hand without switching screens, so it is put back to agree with
    // the menu that is really there.
    Manager()._currentKind = kScreenMenu;
}

TEST_F(Profile, TournamentPointsShowOnlyWhenThereAreAny)
{
    ProfileState state;
    state.points[1] = 5;  // classic
    state.points[3] = 2;  // custom
    _QNProfile* window = OpenProfile(state);
    ASSERT_NE(window, nullptr);
    const std::vector<std::string> captions = RowCaptions(*window);
    // Stops the test here if the row is missing, as index 4 is used below.
    ASSERT_EQ(captions.size(), 5u);
    EXPECT_EQ(captions[4], "TournamentPoints");
    _QNGUIComponent* row = window->GetStats()->GetSubview(4);
    // The children are searched by type, so the test does not depend on their order in the row.
    bool medal = false, help = false;
    for (int i = 0; i < row->GetSubviewCount(); ++i)
    {
        if (auto* image = dynamic_cast<_QNGUIImage*>(row->GetSubview(i)))
        {
            // An image may hold a sprite or just a file name; the sprite's name is taken if there
            // is one. The search leaves out ".png" so that either form matches.
            const std::string shown = image->GetSprite() ? image->GetSprite()->name : image->GetImageName();
            medal |= shown.find("icon_medal_3") != std::string::npos;
        }
        if (auto* mark = dynamic_cast<_QNQuestionMark*>(row->GetSubview(i)))
            help |= std::string(mark->GetHelpText()) == "⟶ClassicTournament - 5\n⟵CustomTournament - 2\n";
    }
    EXPECT_TRUE(medal);
    EXPECT_TRUE(help);
}

TEST_F(Profile, NamesAreCheckedLocallyThenByTheServerAfterAPause)
{
    _QNProfile* window = OpenOwnProfile(Own());
    ASSERT_NE(window, nullptr);
    ui.TapOn(window->GetChangeNameButton());
    Run(0.5);
    ASSERT_EQ(window->GetPage(), 1);
    // Written hands out the frames since its last call, so calling it here discards what opening
    // the window sent.
    Written();
    Type(*window, "a");
    EXPECT_EQ(Status(*window), "TooShortName");
    // One name has a punctuation sign and the other a Cyrillic letter; both are long enough, so
    // the symbol alone is at fault.
    for (const char* bad : {"ab@", "abЖ"})
    {
        Type(*window, bad);
        EXPECT_EQ(Status(*window), "ForbiddenSymbols") << bad;
    }
    Type(*window, "ab");
    Run(0.3);
    // "abc" comes 0.35 s after "ab". At the first check it is 0.35 s old and nothing has been
    // sent, although "ab" is 0.7 s old by then; at 0.65 s exactly one question is out. The pause
    // therefore lies between the two and starts again with each change.
    Type(*window, "abc");  // typing again postpones the question
    Run(0.3);
    EXPECT_TRUE(Written().empty());
    Run(0.3);
    auto frames = Written();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].first, 166);
    // The text is preceded by its length as four bytes, lowest first: 3, then the three letters.
    EXPECT_EQ(frames[0].second, (Bytes{3, 0, 0, 0, 'a', 'b', 'c'}));
    SendSequenced(167, RecordBody().Bool(true));
    Run(0.2);
    EXPECT_EQ(Status(*window), "TheNameIsAvailable");
    // An answer during the pause after new typing is for the old text.
    Type(*window, "abcd");
    SendSequenced(167, RecordBody().Bool(false));
    Run(0.2);
    EXPECT_EQ(Status(*window), "");
    // Lets the question for "abcd" go out too, so that the next Written discards it and the last
    // check sees just the one for the sixteen letters.
    Run(0.5);
    // Sixteen characters: the warning, and the server is still asked.
    Written();
    Type(*window, "abcdefghijklmnop");
    EXPECT_EQ(Status(*window), "MaxNameLength");
    Run(0.6);
    EXPECT_EQ(WrittenTypes(), std::vector<int32_t>{166});
}

TEST_F(Profile, ARenameSendsNameAndColourAndTheAnswerUpdatesTheAccount)
{
    _QNProfile* window = OpenOwnProfile(Own());
    ASSERT_NE(window, nullptr);
    // Counting starts before the rename, so the single event expected at the end covers the whole
    // exchange.
    BusCount& changed = Count(kEventPlayerDataChanged);
    ui.TapOn(window->GetChangeNameButton());
    Run(0.5);
    Type(*window, "Ann");
    window->ShowColourPicker(window->GetColourButton());
    // The handler reads the colour from the sender's tag, so a bare button with tag 5 does for a
    // swatch.
    _QNGUIButton swatch;
    swatch._tag = 5;
    window->OnColourPicked(&swatch);
    // The window's copy of the player takes the colour at once; the account keeps its own until
    // the server has answered.
    EXPECT_EQ(window->GetPlayer()->GetColor(), 5);
    Run(0.6);
    // The 0.6 s before this let the name question for "Ann" go out; it is discarded so that the
    // rename is the one frame left to count.
    Written();
    window->OnContinue(nullptr);
    Run(0.3);
    // Continue merely raises the question; the request goes out on the answer with tag 1.
    ASSERT_NE(AlertShown(), nullptr);
    _QNGUIButton yes;
    yes._tag = 1;
    window->OnConfirmRename(&yes);
    auto frames = Written();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].first, 160);
    // Length 3 in four bytes, the letters of "Ann", then the picked colour 5 in one byte.
    EXPECT_EQ(frames[0].second, (Bytes{3, 0, 0, 0, 0x41, 0x6E, 0x6E, 0x05}));
    EXPECT_NE(Manager().GetBusyOverlay(), nullptr);
    // The answer brings back the name alone, so the colour the account takes below has to come
    // from the window.
    SendSequenced(161, RecordBody().String("Ann"));
    Run(0.3);
    EXPECT_STREQ(Me().GetName(), "Ann");
    EXPECT_EQ(Me().GetColor(), 5);
    EXPECT_EQ(changed.count, 1);
    EXPECT_EQ(window->GetPage(), 0);
    EXPECT_FALSE(window->IsRenaming());
}

TEST_F(Profile, CancelRestoresTheColourAndALostAnswerEndsTheOverlay)
{
    _QNProfile* window = OpenOwnProfile(Own());
    ASSERT_NE(window, nullptr);
    ui.TapOn(window->GetChangeNameButton());
    Run(0.5);
    _QNGUIButton swatch;
    swatch._tag = 7;
    window->OnColourPicked(&swatch);
    Written();
    window->OnCancelRename(nullptr);
    // Longer than the typing pause, so a name question still waiting after the cancel would show
    // up in Written.
    Run(0.6);
    EXPECT_EQ(window->GetPlayer()->GetColor(), 3);
    EXPECT_EQ(window->GetPage(), 0);
    EXPECT_TRUE(Written().empty());

    // No answer to 160: after 60 s the overlay goes with the error.
    ui.TapOn(window->GetChangeNameButton());
    Run(0.5);
    Type(*window, "Ann");
    _QNGUIButton yes;
    yes._tag = 1;
    window->OnConfirmRename(&yes);
    Run(61.0);
    const _QNLoading* overlay = Manager().GetBusyOverlay();
    // The manager may drop the overlay or keep it hidden; either counts as gone.
    EXPECT_TRUE(!overlay || !overlay->_visible);
    ASSERT_NE(AlertShown(), nullptr);
    EXPECT_STREQ(AlertShown()->GetText(), "ErrorWebText");
    Manager().CloseCurrentAlert();
    Run(0.5);

    // The window goes while the overlay waits: the overlay goes with it, its time-out never fires.
    window->OnConfirmRename(&yes);
    Manager().DestroyWindow(_QNProfile::kWindowProfile);
    Run(61.0);
    // Fetched anew, because the overlay seen earlier may no longer exist.
    overlay = Manager().GetBusyOverlay();
    EXPECT_TRUE(!overlay || !overlay->_visible);
}

TEST_F(Profile, HostileProfilesAreReadSafely)
{
    // A fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(9);
    for (int i = 0; i < 20; ++i)
    {
        // Lengths run from 0 to 79, so an empty body is possible as well.
        Bytes noise(random() % 80);
        for (uint8_t& b : noise)
            b = static_cast<uint8_t>(random());
        SendSequenced(22, RecordBody().Raw(noise));
        Run(0.1);
        Manager().DestroyWindow(_QNProfile::kWindowProfile);
    }
    ProfileState state;
    // Two counts at the top of the 32-bit range: their plain sum would not fit into an int32_t.
    state.points[0] = INT_MAX;
    state.points[1] = INT_MAX;
    state.photo = "../x/evil";
    _QNProfile* window = OpenProfile(state);
    ASSERT_NE(window, nullptr);
    // The photo's name holds a path instead of a plain name, and no download may start for it.
    EXPECT_FALSE(window->GetPhotoButton()->GetPhoto()->IsDownloading());
    Bytes cut = state.Body().GetBytes();
    // Unlike the noise, this body starts with good fields and then breaks off, so reading fails
    // only part of the way in.
    cut.resize(cut.size() / 2);
    Manager().DestroyWindow(_QNProfile::kWindowProfile);
    SendSequenced(22, RecordBody().Raw(cut));
    // Answers without a pending rename or cut short.
    SendSequenced(161, RecordBody());
    SendSequenced(167, RecordBody());
    Run(0.5);
    ExpectSessionLives();
}

// The own photo: picked, uploaded to the loopback "UploadFile", named and confirmed.
class OwnPhoto : public Profile
{
protected:
    void SetUp() override
    {
        Profile::SetUp();
        const std::string downloads = std::string(g_QNFileManager->GetDocumentsDirectory()) + "/Downloads";
        std::filesystem::create_directories(downloads);
        // The upload address is known once the loopback server runs, so the file is written here.
        // The stream is a temporary that closes at the end of the statement, which puts the text
        // on disk before LoadDocuments reads it.
        std::ofstream(downloads + "/sources.xml")
            << "<sources><source name=\"UploadFile\" path=\"" << web.Url("/upload") << "\"/></sources>";
        settings.LoadDocuments(_QNFileManager::kLocationDownloads);
        g_QNSettings = &settings;
        g_QNHTTPManager = &http;
        // The opener just counts its calls, so no real picker appears and a test can tell when one
        // would have.
        _QNSelectPhoto::SetPickerOpener([](float, float, float, float) { ++s_pickers; });
        s_pickers = 0;
    }
    void TearDown() override
    {
        _QNSelectPhoto::SetPickerOpener(nullptr);
        HTTPClient::dispose();
        // Both globals point at members of this fixture and would dangle once it is destroyed.
        g_QNHTTPManager = nullptr;
        g_QNSettings = nullptr;
        Profile::TearDown();
    }
    // Runs the network and the scene in turn until the condition holds, for at most 2000 rounds,
    // or 100 s of scene time. The condition is asked once more at the end, so success in the last
    // round still counts.
    template <class Done>
    bool Until(Done done)
    {
        for (int i = 0; i < 2000 && !done(); ++i)
        {
            Settle(1);
            Run(0.05);
        }
        return done();
    }

    // Static because the opener captures nothing and has no fixture to reach; SetUp therefore has
    // to reset it for each test.
    static int s_pickers;
    LoopbackHttpServer web;
    _QNHTTPManager http;
    _QNSettings settings;
};
int OwnPhoto::s_pickers = 0;

const Bytes kJpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x02, 0xFF, 0xD9};

TEST_F(OwnPhoto, APickedPhotoIsUploadedNamedAndTakenByTheAccount)
{
    const std::string name(32, 'a');
    // The server's reply to the upload is the photo's new name, which the client then has to pass
    // on in packet 23.
    web.Serve("/upload", name);
    Me().SetPhoto("");
    _QNProfile* window = OpenOwnProfile(Own());
    ASSERT_NE(window, nullptr);
    BusCount& changed = Count(kEventPlayerDataChanged);
    ui.TapOn(window->GetPhotoButton());
    EXPECT_EQ(s_pickers, 1) << "no photo yet: the picker at once";
    g_QNEventBus->Post(kEventPhotoPicked, new _QNPacket(kJpeg.data(), kJpeg.size()));
    // A hit means just that the request arrived; waiting for the query to end as well makes sure
    // the reply with the name has been taken in.
    ASSERT_TRUE(Until([&] { return web.Hits("/upload") == 1 && http.GetLiveQueryCount() == 0; }));
    // The account id comes first, padded with zeros to nine digits (4242 becomes 000004242), and
    // the picked bytes follow unchanged.
    EXPECT_EQ(web.Requests().back().body, "000004242" + std::string(kJpeg.begin(), kJpeg.end()));
    Bytes named;
    for (const auto& frame : Written())
        if (frame.first == 23)
            named = frame.second;
    EXPECT_EQ(named, RecordBody().String(name).GetBytes());
    // The answer carries no name, so the account must take the one the window kept from the
    // upload.
    SendSequenced(24, RecordBody());
    Run(0.3);
    EXPECT_STREQ(Me().GetPhoto(), name.c_str());
    EXPECT_EQ(changed.count, 1);
    const _QNLoading* overlay = Manager().GetBusyOverlay();
    EXPECT_TRUE(!overlay || !overlay->_visible);
}

TEST_F(OwnPhoto, AModeratedOrBlockedPhotoAsksFirst)
{
    _QNProfile* window = OpenOwnProfile(Own());
    ASSERT_NE(window, nullptr);
    Me().SetPhoto("blocked");
    window->OnPhotoTapped(nullptr);
    Run(0.3);
    ASSERT_NE(AlertShown(), nullptr);
    EXPECT_STREQ(AlertShown()->GetText(), "AvatarBlocked");
    // The mask demands the bits 0x400, 0x80 and 0x4 together and leaves the other flags open.
    EXPECT_EQ(AlertShown()->GetFlags() & 0x484u, 0x484u);
    EXPECT_EQ(s_pickers, 0);
    // The first alert has to go, or AlertShown could still return it in the second half.
    Manager().CloseCurrentAlert();
    Run(0.5);
    Me().SetPhoto(std::string(32, 'b').c_str());
    window->OnPhotoTapped(nullptr);
    Run(0.3);
    ASSERT_NE(AlertShown(), nullptr);
    EXPECT_STREQ(AlertShown()->GetText(), "AvatarModerated");
    _QNGUIButton yes;
    yes._tag = 1;
    AlertShown()->GetCallback()->Invoke(&yes);
    // Stops just short of the delay, and the next 0.1 s passes it, so the two checks hold the
    // picker's start between 0.3 and 0.4 s.
    Run(0.3);
    EXPECT_EQ(s_pickers, 0);
    Run(0.1);
    EXPECT_EQ(s_pickers, 1) << "0.35 s after Yes";
}

TEST_F(OwnPhoto, PicksNobodyUploadsAreFreed)
{
    _QNProfile* window = OpenOwnProfile(Own());
    ASSERT_NE(window, nullptr);
    // A second pick before the first is uploaded replaces it; closing the window frees the last
    // (the leak checker watches both).
    g_QNEventBus->Post(kEventPhotoPicked, new _QNPacket(kJpeg.data(), kJpeg.size()));
    g_QNEventBus->Post(kEventPhotoPicked, new _QNPacket(kJpeg.data(), kJpeg.size()));
    // No frame has run since the picks, so the upload has had no chance to start; the frames after
    // the closing must not start it either.
    Manager().DestroyWindow(_QNProfile::kWindowProfile);
    Run(0.1);
    EXPECT_EQ(web.Hits("/upload"), 0);
}

}  // namespace
