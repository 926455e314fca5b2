// The gallery drawn headless on a phone and a tablet with the packaged catalogue and the English
// table, compared with reference pictures: the preview on two board styles, each tab of the panel
// and the choice of an emote slot; every text in them must read.

#include "GalleryFixture.h"
#include "ShownTexts.h"

#include "RenderHost.h"

namespace {

class GalleryPictures : public GalleryTest
{
public:
    explicit GalleryPictures(bool tablet = false) : GalleryTest(tablet, true), _suffix(tablet ? "_tablet" : "_phone") {}

    ::testing::AssertionResult Drawn(const std::string& name, double settle = 1.0)
    {
        Run(settle);
        ui.gui->Update(0);
        ui.Draw();
        ::testing::AssertionResult picture = MatchesReference(
            ui.host.Pixels(), ui.host.Render().PixelWidth(), ui.host.Render().PixelHeight(), "Game/Gallery",
            name + _suffix);
        return picture ? ReadsWell(ui.Layers(), ui.host.Render(), [this] { ui.Redraw(); }) : picture;
    }

    void Pictures()
    {
        Collection c;
        c.entries = {{3001, 0}, {3002, 0}, {3003, 2}, {3004, 1}, {3005, 3}, {2001, 2}, {2002, 1}, {1001, 1},
                     {1002, 2}, {1003, 3}};
        for (int32_t id = 4001; id <= 4008; ++id)
            c.entries.emplace_back(id, id % 4);
        c.owned = {3001, 3003, 3003, 3004, 2001, 1001, 1002, 4001, 4002, 4003, 4004, 4005, 4006, 4007};
        c.dice = 3003;
        c.board = 2001;
        c.checkers = 1002;
        c.emotes = {4001, 4002, 4003, 4004, 4005, 4006};
        _QNGalleryScreen* gallery = Open(c);
        ASSERT_NE(gallery, nullptr);
        EXPECT_TRUE(Drawn("gallery_style1"));

        for (int step = 0; step < 3; ++step)
        {
            ui.TapOn(gallery->GetArrow(1));
            Run(0.6);
        }
        ASSERT_EQ(gallery->GetBoardStyle(), 4);
        EXPECT_TRUE(Drawn("gallery_style4"));

        const char* const kTabs[] = {"gallery_tab_dice", "gallery_tab_boards", "gallery_tab_checkers",
                                     "gallery_tab_emotes"};
        for (int32_t tab = 0; tab < 4; ++tab)
        {
            gallery->SelectTab(tab);
            EXPECT_TRUE(Drawn(kTabs[tab], 0.5)) << tab;
        }
        TapCard(1, 4007);
        EXPECT_TRUE(Drawn("gallery_choice", 0.5));
    }

private:
    std::string _suffix;
};

class TabletGalleryPictures : public GalleryPictures
{
public:
    TabletGalleryPictures() : GalleryPictures(true) {}
};

TEST_F(GalleryPictures, OnAPhone)
{
    Pictures();
}

TEST_F(TabletGalleryPictures, OnATablet)
{
    Pictures();
}

}  // namespace
