// The picture presenter: pages, dots, the action page, downloads of the pictures, and paging by
// taps, dots, flicks, pans and snapping.

#include "ImageCodec.h"
#include "NewsFixture.h"
#include "QNBackButton.h"
#include "QNCheckBox.h"
#include "QNGUIImage.h"
#include "QNGreenButton.h"
#include "QNLoading.h"
#include "QNShowPresenter.h"
#include "QNTexture2D.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <string>
#include <vector>

namespace
{
// Counts the runs of an action.
struct Runs
{
    // The signature with an unused pointer is what _QNDefaultCallback<Runs> takes in the button
    // page test below.
    void Take(void*) { ++count; }
    int count = 0;
};

// Fixture for a real presenter over a local web server. SetUp writes one small picture to the test
// folder; Cache copies it to where the presenter finds it without the network, and Host puts the
// same file on the server. A test picks cached, hosted, failing or late pictures by which of these
// it calls before Open, since the presenter looks for its pictures as soon as it is shown.
class Presenter : public NewsTest
{
protected:
    void SetUp() override
    {
        NewsTest::SetUp();
        // Makes picture requests go to the local server. The path has to agree with the prefix in
        // Target, or the served pictures and the hit counts would miss the requests.
        WriteSources({{"AssetsUrl", web.Url("/assets/")}});
        _QNGUIManager::SetPresenterFactory(&_QNShowPresenter::Create);
        // Pictures come from the file manager's caches, as in the game.
        const QNOwnedText caches = g_QNFileManager->GetCachesPath("");
        // Cache copies files into this folder, and copy_file does not create a missing one.
        std::filesystem::create_directories(caches.get());
        _QNTexture2D::SetFolders({SceneHost::AssetDir(), caches.get(), _folder + "/Downloads"});
        // 16 by 9 pixels of four bytes each, so the buffer holds 576 bytes, all 200.
        ASSERT_TRUE(ImageCodec::WritePng(_folder + "/picture.png", std::vector<uint8_t>(16 * 9 * 4, 200).data(), 16, 9));
    }

    void TearDown() override
    {
        // The folders are static state that outlives the test, so they are pointed away from this
        // test's own folder before the base class tears down.
        _QNTexture2D::SetFolders({SceneHost::AssetDir(), ::testing::TempDir(), ::testing::TempDir()});
        NewsTest::TearDown();
    }

    // A picture already in the caches.
    void Cache(const std::string& name)
    {
        // The presenter asks for a page's image name with "~1x.jpg" added. The copied bytes are a
        // PNG all the same, and the tests still expect such a page to turn to colour.
        const QNOwnedText path = g_QNFileManager->GetCachesPath((name + "~1x.jpg").c_str());
        // Without overwrite_existing the copy would throw when the caches still hold a picture of
        // that name.
        std::filesystem::copy_file(_folder + "/picture.png", path.get(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // The asset server has the picture.
    void Host(const std::string& name) { web.ServeFile(Target(name), _folder + "/picture.png"); }
    static std::string Target(const std::string& name) { return "/assets/" + name + "~1x.jpg"; }

    static std::vector<_QNPresenterPage> Pages(const std::vector<std::string>& names)
    {
        std::vector<_QNPresenterPage> pages(names.size());
        for (size_t i = 0; i < names.size(); ++i)
            pages[i].image = names[i];
        return pages;
    }
    _QNShowPresenter* Open(std::vector<_QNPresenterPage> pages)
    {
        EXPECT_TRUE(guiManager->ShowPresenter(std::move(pages)));
        return static_cast<_QNShowPresenter*>(guiManager->GetPresenter());
    }
    // A page without its picture is drawn with a saturation below zero; the arrival of the picture
    // lifts it to zero or more.
    bool Grey(_QNShowPresenter* presenter, int page) { return presenter->GetPicture(page)->GetSaturation() < 0.0f; }
    // The spinner may not exist at all, as with cached pages, so null counts as not shown.
    bool SpinnerShown(_QNShowPresenter* presenter)
    {
        return presenter->GetSpinner() != nullptr && presenter->GetSpinner()->_visible;
    }
    std::vector<bool> Ticks(_QNShowPresenter* presenter)
    {
        std::vector<bool> ticks;
        for (_QNCheckBox* dot : presenter->GetDots())
            ticks.push_back(dot->IsChecked());
        return ticks;
    }
    // A drag of the carousel that ends with the last step's speed.
    void Flick(_QNShowPresenter* presenter, float dx, float seconds)
    {
        _QNInputManager::Touch touch;
        touch.startX = touch.x = 300;
        touch.startY = touch.y = 150;
        presenter->GetCarousel()->DragBegan(&touch);
        // The time passes between the start and the only move, so the speed is dx over seconds:
        // -40 in 0.1 s makes 400 a second to the left, -20 only 200.
        Later(seconds);
        touch.x = 300 + dx;
        touch.deltaX = dx;
        presenter->GetCarousel()->DragMoved(&touch);
        presenter->GetCarousel()->DragEnded(&touch);
    }
    // Sends the gesture straight to the carousel without a drag, so only the distance counts and
    // no time has to pass.
    void Pan(_QNShowPresenter* presenter, float dx)
    {
        presenter->GetCarousel()->OnGesture(0, 300, 150, dx, 0);
        presenter->GetCarousel()->OnGesture(2, 300, 150, dx, 0);
    }
};
} // namespace

// The flick runs at 2000 a second, far faster than those that turn pages below, so only the lack
// of a second page can hold it back. The empty request list shows that the cached picture was
// enough.
TEST_F(Presenter, OnePageHasNoDotsAndFlicksDoNothing)
{
    Cache("solo");
    _QNShowPresenter* presenter = Open(Pages({"solo"}));
    ASSERT_NE(presenter, nullptr);
    EXPECT_TRUE(presenter->GetDots().empty());
    EXPECT_EQ(presenter->GetCurrentPage(), 0);
    EXPECT_TRUE(presenter->GetCloseButton()->_visible);
    EXPECT_EQ(presenter->GetActionButton(), nullptr);
    Flick(presenter, -100, 0.05f);
    Frames(0.3);
    EXPECT_EQ(presenter->GetCurrentPage(), 0);
    EXPECT_FALSE(Grey(presenter, 0));
    EXPECT_TRUE(web.Requests().empty());
}

TEST_F(Presenter, CachedPagesNeverShowTheSpinnerAndDotsFollowThePage)
{
    for (const char* name : {"a", "b", "c"})
        Cache(name);
    _QNShowPresenter* presenter = Open(Pages({"a", "b", "c"}));
    EXPECT_EQ(Ticks(presenter), (std::vector<bool>{true, false, false}));
    presenter->GoToPage(2);
    EXPECT_EQ(Ticks(presenter), (std::vector<bool>{false, false, true}));
    presenter->GoToPage(1);
    // Pages run from 0 to 2 here. A number outside them is ignored, not clamped: 7 does not lead
    // to page 2, nor -1 to page 0, and page 1 stays.
    presenter->GoToPage(7);
    presenter->GoToPage(-1);
    EXPECT_EQ(presenter->GetCurrentPage(), 1);
    EXPECT_FALSE(SpinnerShown(presenter));
    // Stronger than being hidden: with every picture in the caches the spinner is never even
    // created.
    EXPECT_EQ(presenter->GetSpinner(), nullptr);

    // The current page's dot does nothing; another one turns to its page.
    SimulateClick(presenter->GetDots()[1]);
    Frames(0.1);
    EXPECT_EQ(presenter->GetCurrentPage(), 1);
    EXPECT_EQ(Ticks(presenter), (std::vector<bool>{false, true, false}));
    SimulateClick(presenter->GetDots()[0]);
    Frames(0.1);
    EXPECT_EQ(presenter->GetCurrentPage(), 0);
    EXPECT_EQ(Ticks(presenter), (std::vector<bool>{true, false, false}));
}

// The cases share one presenter, so each starts on the page the one before left and their order
// matters. The flicks go 0, 0, 1, 2, 2, 1 and the pans then 1, 0, 0, 1. The speed limit lies
// between the 200 a second of the slow case and the 400 of the fast ones.
TEST_F(Presenter, FlicksAbovePhoneSpeedAndPansBeyondThirtyTurnOnePage)
{
    for (const char* name : {"a", "b", "c"})
        Cache(name);
    _QNShowPresenter* presenter = Open(Pages({"a", "b", "c"}));
    struct Case
    {
        const char* name;
        float dx;
        float seconds;
        int page;
    };
    // Moving the finger left shows the next page.
    for (const Case& c : {Case{"slow", -20, 0.1f, 0}, Case{"fast left", -40, 0.1f, 1}, Case{"fast left again", -40, 0.1f, 2},
                          Case{"past the end", -40, 0.1f, 2}, Case{"fast right", 40, 0.1f, 1}}) {
        Flick(presenter, c.dx, c.seconds);
        // Lets the turn finish, so that the next case starts from a page at rest.
        Frames(0.3);
        EXPECT_EQ(presenter->GetCurrentPage(), c.page) << c.name;
    }
    // Pan takes no time, so the seconds are left at 0. 25 is too short and 31 is enough, in either
    // direction; at page 0 a pan to the right has nowhere to go.
    for (const Case& c : {Case{"small pan", 25, 0, 1}, Case{"pan right", 31, 0, 0}, Case{"pan right at the start", 40, 0, 0},
                          Case{"pan left", -31, 0, 1}}) {
        Pan(presenter, c.dx);
        Frames(0.3);
        EXPECT_EQ(presenter->GetCurrentPage(), c.page) << c.name;
    }
}

TEST_F(Presenter, AfterADragTheCarouselSnapsToTheNearestPage)
{
    for (const char* name : {"a", "b", "c"})
        Cache(name);
    _QNShowPresenter* presenter = Open(Pages({"a", "b", "c"}));
    Frames(0.3);
    // A slow drag two thirds of a page to the left, released.
    Flick(presenter, -290, 2.0f);
    // 290 in two seconds is 145 a second, slower than the slow flick above, so the release itself
    // turns no page and only the snapping can.
    EXPECT_EQ(presenter->GetCurrentPage(), 0);
    Frames(0.05);
    EXPECT_EQ(presenter->GetCurrentPage(), 0);
    // The snap comes a little after the release: not yet at 0.05 s, done by 0.2 s. 290 of a page's
    // 430 is about 0.67, so page 1 is the nearest.
    Frames(0.15);
    EXPECT_EQ(presenter->GetCurrentPage(), 1);
    Frames(0.3);
    // Page 1 starts one page width, 430, into the carousel, and the snap has to end exactly there.
    EXPECT_FLOAT_EQ(presenter->GetCarousel()->GetOffsetX(), 430.0f);
}

TEST_F(Presenter, TheButtonPageHidesCloseAndItsActionRunsOnce)
{
    Cache("a");
    Cache("b");
    // The callback keeps a pointer to this counter, so it has to outlive the pages that own the
    // callback.
    Runs runs;
    std::vector<_QNPresenterPage> pages = Pages({"a", "b"});
    pages[1].hasButton = true;
    pages[1].caption = "Take it";
    pages[1].action = std::make_unique<_QNDefaultCallback<Runs>>(&runs, &Runs::Take);
    _QNShowPresenter* presenter = Open(std::move(pages));
    // The first page is showing and has no button itself; a button on a later page is enough to
    // hide the close button from the start.
    EXPECT_FALSE(presenter->GetCloseButton()->_visible);
    ASSERT_NE(presenter->GetActionButton(), nullptr);
    EXPECT_TRUE(presenter->GetActionButton()->_visible);
    ASSERT_NE(presenter->GetActionButton()->GetCaptionLayer(), nullptr);
    EXPECT_STREQ(presenter->GetActionButton()->GetCaptionLayer()->GetText(), "Take it");

    SimulateClick(presenter->GetActionButton());
    // The second click comes before any frame has run, while the presenter still exists, and must
    // not run the action again.
    SimulateClick(presenter->GetActionButton());
    EXPECT_EQ(runs.count, 1);
    Frames(0.3);
    // The action also closes the presenter, so the raw pointer from Open is not used after these
    // frames.
    EXPECT_EQ(guiManager->GetPresenter(), nullptr);
    EXPECT_EQ(runs.count, 1);
}

TEST_F(Presenter, APictureFailingThreeTimesStaysGrey)
{
    web.Serve(Target("broken"), "gone", 404);
    _QNShowPresenter* presenter = Open(Pages({"broken"}));
    EXPECT_TRUE(Grey(presenter, 0));
    EXPECT_TRUE(SpinnerShown(presenter));
    ASSERT_TRUE(Idle());
    EXPECT_EQ(presenter->GetFailedDownloads(), 3);
    // Three downloads, each of the HTTP client's three attempts.
    EXPECT_EQ(web.Hits(Target("broken")), 9);
    const int hits = web.Hits(Target("broken"));
    EXPECT_TRUE(Grey(presenter, 0));
    // A further second of frames would show a fourth download as extra hits on the server.
    Frames(1.0);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(web.Hits(Target("broken")), hits);
}

TEST_F(Presenter, APictureArrivingAfterItsPageWasLeftTurnsToColour)
{
    Cache("here");
    // The picture is sent once the test lets it go.
    std::atomic<bool> go{false};
    const std::string bytes = ReadWholeFile(_folder + "/picture.png");
    // The handler takes go and bytes by reference and runs on a server thread, hence the atomic
    // flag. Both have to live until the request is answered, which Idle waits for.
    web.Handle(Target("late"), [&](const httplib::Request&, httplib::Response& response) {
        // At most 5000 waits of 2 ms, about ten seconds, so a test that ends early cannot leave
        // the server thread waiting for ever.
        for (int i = 0; i < 5000 && !go; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        response.set_content(bytes, "image/jpeg");
    });
    _QNShowPresenter* presenter = Open(Pages({"late", "here"}));
    EXPECT_TRUE(SpinnerShown(presenter));
    presenter->GoToPage(1);
    EXPECT_FALSE(SpinnerShown(presenter));
    // Kept to show below that the late picture neither replaces the spinner nor brings it back on
    // the cached page.
    _QNLoading* spinner = presenter->GetSpinner();
    go = true;
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(Grey(presenter, 0));
    EXPECT_EQ(presenter->GetSpinner(), spinner);
    EXPECT_FALSE(SpinnerShown(presenter));
    EXPECT_EQ(presenter->GetPicture(0)->GetImageName(), "late~1x.jpg");
}

// A parent folder, a slash, a leading dot, an empty name and a backslash: each could lead out of
// the picture folder or name no picture. No download starts, so there is nothing for a spinner to
// wait for.
TEST_F(Presenter, UnsafeNamesStayGreyWithoutARequest)
{
    _QNShowPresenter* presenter = Open(Pages({"../escape", "a/b", ".hidden", "", "x\\y"}));
    for (int page = 0; page < presenter->GetPageCount(); ++page)
        EXPECT_TRUE(Grey(presenter, page)) << page;
    EXPECT_FALSE(SpinnerShown(presenter));
    Frames(0.3);
    EXPECT_TRUE(web.Requests().empty());
}

TEST_F(Presenter, ClosingRunsTheCallbackOnceAndTheNextPresentationFollows)
{
    Cache("one");
    Cache("two");
    // Both units, with times 100 and 200, are later than this, so both are still due.
    config.SetLastPresentationTime(1);
    News().AddNewsUnit(1, 0, nullptr, 100, 0)->GetImages() = {"one"};
    // AddNewsUnit makes an ordinary news unit; only the changed kind lets it be shown as a
    // presentation.
    News().FindUnit(1)->SetKind(_QNBaseCommunicationUnit::kPresentation);
    News().AddNewsUnit(2, 0, nullptr, 200, 0)->GetImages() = {"two"};
    News().FindUnit(2)->SetKind(_QNBaseCommunicationUnit::kPresentation);
    Chat().ShowNextPresentation();
    auto* first = static_cast<_QNShowPresenter*>(guiManager->GetPresenter());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetPicture(0)->GetImageName(), "one~1x.jpg");
    SimulateClick(first->GetCloseButton());
    Frames(0.3);
    auto* second = static_cast<_QNShowPresenter*>(guiManager->GetPresenter());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetPicture(0)->GetImageName(), "two~1x.jpg");
    // Already the second unit's time while it is still open, so showing a presentation is what
    // counts, not closing it.
    EXPECT_EQ(config.GetLastPresentationTime(), 200);
    // No third presentation is due, so this time nothing follows.
    guiManager->ClosePresenter();
    EXPECT_EQ(guiManager->GetPresenter(), nullptr);
}

TEST_F(Presenter, ClosingWithDownloadsUnderWayDropsThem)
{
    Host("slow");
    // The reply is held back until Release, which puts the close in the middle of the download.
    // The reply then arrives with no presenter left to take it.
    web.Stall(Target("slow"));
    Open(Pages({"slow"}));
    guiManager->ClosePresenter();
    web.Release();
    ASSERT_TRUE(Idle());
    EXPECT_EQ(guiManager->GetPresenter(), nullptr);
}
