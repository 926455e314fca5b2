// The inbox drawn headless against references looked at by eye, on a phone and on a tablet: the
// menu's mailbox with its counter and news cloud, the bulletin board's tabs (news with pictures and
// surveys open, voted and over; notifications; empty), the survey results and the presenter.

#include "../ShownTexts.h"
#include "ImageCodec.h"
#include "MenuScene.h"
#include "ServerFixture.h"

#include "QNBulletinBoard.h"
#include "QNCommunicationManager.h"
#include "QNFormat.h"
#include "QNGUIButton.h"
#include "QNGUITable.h"
#include "QNMenuButtonSet.h"
#include "QNNewsMessage.h"
#include "QNPopover.h"
#include "QNShowPresenter.h"
#include "QNSurveyMessage.h"
#include "QNTexture2D.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Joins a logged-in fake server session with a menu GUI. DrawAll is one long walk in which later
// pictures depend on the messages, tabs and popovers left by earlier steps, so its order matters.
class InboxRender : public ServerTest
{
public:
    // The device name becomes the ending of each reference picture, which keeps the phone's and
    // the tablet's apart.
    explicit InboxRender(bool tablet) : ui(tablet), _device(tablet ? "tablet" : "phone") {}

    void SetUp() override
    {
        ServerTest::SetUp();
        // Presentation pictures come from the caches, as downloaded ones do.
        setenv("VELMORA_CACHE_DIR", (_folder + "/cache").c_str(), 1);
        // The file manager is replaced after the variable is set, so that the new one is created
        // with this test's cache folder already in place.
        delete g_QNFileManager;
        g_QNFileManager = new _QNFileManager();
        std::filesystem::create_directories(_folder + "/cache");
        SetTextLookup(&LookupEnglish);
        g_QNNetworkClient = _client;
        Manager().Load();
        ui.Start();
        // The second folder is the cache, where CachePicture writes; TearDown points the folders
        // away from it again.
        _QNTexture2D::SetFolders({SceneHost::AssetDir(), _folder + "/cache", ::testing::TempDir()});
        LogIn();
        g_QNCommunicationManager = new _QNCommunicationManager();
        g_QNCommunicationManager->ResetChannels();
        // The GUI manager makes the board and the presenter through these factories, so they must
        // be set before the mailbox is clicked or ShowPresenter is called.
        _QNGUIManager::SetBulletinBoardFactory(&_QNBulletinBoard::Create);
        _QNGUIManager::SetPresenterFactory(&_QNShowPresenter::Create);
        // Message times below are offsets back from this moment, so their ages are the same in
        // every run.
        now = CurrentTime();
    }
    void TearDown() override
    {
        // Factories go first so nothing new can open; then the board and the presenter close while
        // the communication manager and the GUI still exist.
        _QNGUIManager::SetBulletinBoardFactory(nullptr);
        _QNGUIManager::SetPresenterFactory(nullptr);
        ui.manager->DestroyBulletinBoard();
        ui.manager->ClosePresenter();
        delete g_QNCommunicationManager;
        g_QNCommunicationManager = nullptr;
        ui.Stop();
        _QNTexture2D::SetFolders({SceneHost::AssetDir(), ::testing::TempDir(), ::testing::TempDir()});
        g_QNNetworkClient = nullptr;
        unsetenv("VELMORA_CACHE_DIR");
        ServerTest::TearDown();
    }

    void Run(double seconds)
    {
        // The small margin keeps rounding in the sum of 0.05 steps from adding an extra one: 0.5
        // seconds is ten steps. Session and GUI advance by the same amount in each.
        for (double done = 0; done < seconds - 1e-9; done += 0.05) {
            Advance(0.05);
            ui.Step(0.05f);
        }
    }
    ::testing::AssertionResult Shows(const std::string& name)
    {
        ui.Draw();
        ::testing::AssertionResult picture = ui.host.Matches("Game/Menus", name + "_" + _device, 8, 400);
        // The check that texts read well runs only on a picture that matched, so a failure reports
        // the picture difference first.
        if (!picture)
            return picture;
        return ReadsWell(*ui.gui, ui.host.Render());
    }
    // A picture of our own in the caches under the presenter's name for it.
    void CachePicture(const std::string& name, uint8_t tone)
    {
        const int w = 200, h = 106;
        std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
                // Diagonal stripes 12 pixels wide over a gradient, so a shifted or stretched
                // picture shows. `tone` sets the red of every other stripe and tells event_a (200)
                // from event_b (90).
                const bool stripe = ((x + y) / 12) % 2 == 0;
                p[0] = static_cast<uint8_t>(stripe ? tone : 40);
                p[1] = static_cast<uint8_t>(stripe ? 120 : 70 + y / 2);
                p[2] = static_cast<uint8_t>(stripe ? 60 : 30 + x / 4);
                p[3] = 255;
            }
        // The name must be the one the presenter looks for: the page's picture name, its suffix
        // and .jpg. The bytes written are PNG.
        const std::string file = name + _QNShowPresenter::PictureSuffix() + ".jpg";
        // A fatal assertion leaves only this helper; DrawAll would carry on and fail at its
        // picture.
        ASSERT_TRUE(ImageCodec::WritePng(_folder + "/cache/" + file, rgba.data(), w, h));
    }

    _QNCommunicationChannel& News() { return *g_QNCommunicationManager->GetNewsChannel(); }
    // The surveys share one question and three answers and differ by id, title and times. The
    // pointer is returned so that the caller can mark a vote.
    _QNSurveyMessage* AddSurvey(int32_t id, const char* title, int64_t time, int32_t duration)
    {
        _QNSurveyMessage* survey = News().AddSurveyUnit(id, "Which board colour should the next season bring?", time,
                                                        duration);
        survey->SetTitle(title);
        for (const char* answer : {"Walnut and ivory", "Green felt", "Midnight blue"})
            survey->GetAnswers().emplace_back(answer);
        return survey;
    }

    // Pictures are checked with EXPECT, so one mismatch does not hide the later ones; ASSERT is
    // kept for objects the next steps dereference.
    void DrawAll()
    {
        ui.manager->SwitchScreen(kScreenMenu);
        Run(1.0);
        _QNMenuScreen* menu = GetMenuScreen();
        ASSERT_NE(menu, nullptr);
        _QNMenuButtonSet* set = menu->GetButtonSet();

        // The mailbox: two unread units, the newer one in the cloud.
        g_QNCommunicationManager->GetNotificationChannel()->AddTextUnit(9001, 0, "Your weekly challenge starts today.",
                                                                        now - 7200, 0);
        _QNNewsMessage* post = News().AddNewsUnit(11, 0, "The spring tournament opens on Saturday: sign up in the lobby.",
                                                  now - 3600, 0);
        post->SetTitle("Spring tournament");
        // The units went straight into the channels without a server message, so the event is
        // posted by hand for the menu to take them up.
        bus().Post(kEventNotificationMessage, nullptr);
        Run(0.5);
        EXPECT_TRUE(Shows("inbox_menu"));

        // The board: empty while nothing came, then a page of news and surveys.
        SimulateClick(set->GetMailboxButton());
        auto* board = static_cast<_QNBulletinBoard*>(ui.manager->GetBulletinBoard());
        ASSERT_NE(board, nullptr);
        bus().Post(kEventNewsFinished, nullptr);
        Run(0.5);
        EXPECT_TRUE(Shows("inbox_board_empty"));

        // Id 11 is used a second time, with a longer text and a later time; `post` takes the new
        // return value, and the title is set again on it.
        post = News().AddNewsUnit(11, 0, "The spring tournament opens on Saturday: sign up in the lobby and bring a "
                                         "friend for a double prize.",
                                  now - 600, 0);
        post->SetTitle("Spring tournament");
        // CachePicture writes no files under these three names.
        post->GetImages() = {"spring_1", "spring_2", "spring_3"};
        // Three states from start and duration: 12 began 1200 seconds ago and runs for 86400, so
        // it is open; 13 is open but voted for answer 1, "Green felt"; 14 began 90000 seconds ago
        // for 3600, so it ended 86400 seconds ago.
        AddSurvey(12, "Next season's board", now - 1200, 86400);
        _QNSurveyMessage* voted = AddSurvey(13, "Favourite variant", now - 1800, 86400);
        voted->SetVoted(true);
        voted->SetAnswer(1);
        AddSurvey(14, "Dice colours", now - 90000, 3600);
        bus().Post(kEventNewsFinished, nullptr);
        Run(0.5);
        EXPECT_TRUE(Shows("inbox_board_news"));
        _QNGUITable* table = board->GetTable();
        // Scrolls entry 1 of section 0 to the top edge of the table.
        table->SetContentOffset(0.0f, table->GetEntryTop(0, 1));
        Run(0.2);
        EXPECT_TRUE(Shows("inbox_board_surveys"));
        // The furthest scroll is content height less table height, held at 0 when the content is
        // shorter: 900 in a table of 600 gives 300, and 500 gives 0.
        table->SetContentOffset(0.0f, std::max(0.0f, table->GetContentHeight() - table->GetHeight()));
        Run(0.2);
        EXPECT_TRUE(Shows("inbox_board_surveys_end"));

        _QNPopoverDescription results;
        results.kind = _QNPopoverDescription::kRect;
        // One count per answer, in the order AddSurvey adds them: four votes in all, with the
        // middle answer at none to show an empty result.
        ui.manager->ShowPopover(_QNBulletinBoard::MakeResults(*voted, {3, 0, 1}), results);
        Run(0.5);
        EXPECT_TRUE(Shows("inbox_results"));
        ui.manager->DestroyPopover();

        SimulateClick(board->GetTabButtons()[1]);
        Run(0.5);
        EXPECT_TRUE(Shows("inbox_board_notifications"));
        board->Close();
        // The board has to be gone half a second after Close, before the presenter is opened.
        Run(0.5);
        ASSERT_EQ(ui.manager->GetBulletinBoard(), nullptr);

        // The presenter: three pages with dots, then a page with the action button.
        CachePicture("event_a", 200);
        CachePicture("event_b", 90);
        std::vector<_QNPresenterPage> pages(3);
        pages[0].image = "event_a";
        pages[1].image = "event_b";
        // Nothing is cached under this name, so the last page has no picture of its own.
        pages[2].image = "event_missing";
        ASSERT_TRUE(ui.manager->ShowPresenter(std::move(pages)));
        Run(1.0);
        EXPECT_TRUE(Shows("inbox_presenter_pages"));
        ui.manager->ClosePresenter();

        std::vector<_QNPresenterPage> gift(1);
        gift[0].image = "event_b";
        gift[0].hasButton = true;
        // LookupEnglish gives null for a missing key; the key itself then serves as the caption.
        gift[0].caption = LookupEnglish("GetGift") != nullptr ? LookupEnglish("GetGift") : "GetGift";
        ASSERT_TRUE(ui.manager->ShowPresenter(std::move(gift)));
        Run(1.0);
        EXPECT_TRUE(Shows("inbox_presenter_button"));
        ui.manager->ClosePresenter();
    }

    _QNEventBus& bus() { return *g_QNEventBus; }

    MenuGui ui;
    int64_t now = 0;

private:
    std::string _device;
};

class PhoneInbox : public InboxRender
{
public:
    PhoneInbox() : InboxRender(false) {}
};

class TabletInbox : public InboxRender
{
public:
    TabletInbox() : InboxRender(true) {}
};

TEST_F(PhoneInbox, MailboxBoardResultsAndPresenter)
{
    DrawAll();
}

TEST_F(TabletInbox, MailboxBoardResultsAndPresenter)
{
    DrawAll();
}

}  // namespace
