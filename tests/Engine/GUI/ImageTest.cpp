/*
 * Checks image components and stretched frames against a headless scene host, partly through the
 * state they report (sprites, hold counts, vertices, texture rectangles) and partly through the
 * pixels they draw. Most tests share a 200 x 200 host with one atlas loaded, hang components under
 * its root, and have to run a frame before pixels mean anything. Small cases compare numbers or
 * two windows of the same frame, while the two large scenes are matched as a whole against named
 * references. Stretched images are set up by a description passed to Apply, which takes effect
 * once per object, so a test that needs another description makes another frame.
 */
#include "QNGUIImage.h"
#include "QNGUIStretchedImage.h"
#include "QNTextureManager.h"
#include "SceneHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Fixture for the tests that need the atlas. The root deletes the images added to it when asked
// through RemoveAllSubviews(true), so tests keep plain pointers and delete by hand only what they
// first took out of the tree.
struct Images : ::testing::Test
{
    SceneHost host{200, 200};
    void SetUp() override
    {
        ASSERT_TRUE(host.Ok()) << host.Error();
        // Runs after the host check, since loading goes through the host's texture manager.
        // Without it no name would resolve to a sprite and the atlas cases would have nothing to
        // compare.
        host.Textures().LoadAtlas("atlas_test~1x~tablet.xml", 1);
    }

    _QNGUIImage* Image(const char* name, float x, float y, bool atlas = true)
    {
        auto* image = new _QNGUIImage();
        // Set before SetImage, because the flag decides whether the name is looked up in the atlas
        // or loaded as a plain file. SizeToImage in turn needs the picture to be known already.
        image->_useAtlas = atlas;
        image->SetImage(name);
        image->SizeToImage();
        image->SetPosition(x, y);
        host.Root().AddSubview(image);
        return image;
    }

    // Pixels of a w x h window of the frame.
    std::vector<std::uint8_t> Window(int x0, int y0, int w, int h)
    {
        // Rows are 200 pixels of 4 bytes, so the factor 200 below must stay equal to the host's
        // width. Pixel (100, 10), for instance, starts at byte (10 * 200 + 100) * 4 = 8400.
        std::vector<std::uint8_t> all = host.Pixels(), out;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                for (int c = 0; c < 4; ++c)
                    out.push_back(all[(y * 200 + x) * 4 + c]);
        return out;
    }

    // Largest difference of a single channel, so one wrong pixel is not averaged away. Only the
    // common length is compared and an empty input gives 0, so callers should pass windows of
    // equal size.
    static int MaxDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b)
    {
        int worst = 0;
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
        return worst;
    }
};

TEST_F(Images, SettingTheShownNameDoesNothingAndAnotherSpriteOfThePageSwitches)
{
    _QNGUIImage* image = Image("test_quads.png", 0, 0);
    _QNAtlasSprite* quads = image->GetSprite();
    ASSERT_NE(quads, nullptr);
    // An image drawn from an atlas reports the name of the page, not of the sprite. Setting that
    // reported name again must therefore keep the current sprite instead of falling back to the
    // whole page.
    EXPECT_EQ(image->GetImageName(), "atlas_test~1x~tablet.png");
    image->SetImage("atlas_test~1x~tablet.png");
    EXPECT_EQ(image->GetSprite(), quads);
    image->SetImage("test_bar.png");
    EXPECT_NE(image->GetSprite(), quads);
    EXPECT_EQ(image->GetSprite()->name, "test_bar.png");
    image->SetImage("no_such_picture.png");  // unknown: keeps what it showed
    EXPECT_EQ(image->GetSprite()->name, "test_bar.png");
    // Switching sprites within a page and asking for an unknown name must not pile up holds: one
    // image counts once, however often SetImage ran.
    EXPECT_EQ(image->GetTexture()->Holds(), 1);
}

// The frame is 100 units drawn at 200, a scale of 2. The sprite's left edge lands at 10 * 2 = 20
// and its right at (10 + 60) * 2 = 140. Flipped, the right margin of 100 - 10 - 60 = 30 comes to
// the left, giving 60 and 180. The vertical range, 40 to 160, stays.
TEST_F(Images, TrimmedSpriteKeepsItsPlaceInsideTheUntrimmedFrame)
{
    _QNTexture2D texture;
    std::vector<std::uint8_t> pixels(4 * 4 * 4, 255);
    texture.CreateFromPixels(pixels.data(), kPixelFormatRGBA8888, 4, 4, false, 4, 4);
    _QNAtlasSprite sprite;
    sprite.w = sprite.h = 60;
    sprite.trimX = 10;
    sprite.trimY = 20;
    sprite.untrimmedWidth = sprite.untrimmedHeight = 100;
    sprite.texRect[2] = sprite.texRect[3] = 1.0f;
    struct Case
    {
        bool flipX;
        float x0, y0, x1, y1;
    };
    for (Case c : {Case{false, 20, 40, 140, 160}, Case{true, 60, 40, 180, 160}})
    {
        _QNGUIImage image;
        image.SetTexture(&texture, &sprite);
        image.SetSize(200, 200);
        image.SetFlipX(c.flipX);
        // The vertices are read only after an update, which takes in the size and flip set above.
        image.Update(0);
        const _QNVertex* v = image.GetVertices();
        EXPECT_FLOAT_EQ(v[0].x, c.x0);
        EXPECT_FLOAT_EQ(v[0].y, c.y0);
        EXPECT_FLOAT_EQ(v[3].x, c.x1);
        EXPECT_FLOAT_EQ(v[3].y, c.y1);
        // Letting go of the texture gives back the image's hold, which the count of 0 after the
        // loop relies on.
        image.SetTexture(nullptr, nullptr);
    }
    EXPECT_EQ(texture.Holds(), 0);
}

TEST_F(Images, AtlasSpritesDrawLikeTheirPlainPictures)
{
    // test_arrow is stored turned in the atlas and test_dot trimmed; both must look exactly like the
    // plain files, flipped or not.
    struct Case
    {
        const char* name;
        bool flipX, flipY;
    };
    for (Case c : {Case{"test_arrow.png", false, false}, Case{"test_arrow.png", true, false},
                   Case{"test_dot.png", false, false}, Case{"test_dot.png", true, true}})
    {
        SCOPED_TRACE(::testing::Message() << c.name << " " << c.flipX << c.flipY);
        // Deletes the pair of the previous case, so both windows show only the current one.
        host.Root().RemoveAllSubviews(true);
        _QNGUIImage* fromAtlas = Image(c.name, 10, 10, true);
        _QNGUIImage* plain = Image(c.name, 100, 10, false);
        // Proves that the two images really took different paths. If both came from the plain
        // file, the comparison below would pass without testing the atlas.
        ASSERT_NE(fromAtlas->GetSprite(), nullptr);
        ASSERT_EQ(plain->GetSprite(), nullptr);
        for (_QNGUIImage* image : {fromAtlas, plain})
        {
            image->SetFlipX(c.flipX);
            image->SetFlipY(c.flipY);
        }
        host.Frame();
        std::vector<std::uint8_t> a = Window(10, 10, 60, 60), b = Window(100, 10, 60, 60);
        // Leaves two steps per channel for rounding, as the two pictures are sampled from
        // different places in different textures.
        EXPECT_LE(MaxDifference(a, b), 2);
        std::vector<std::uint8_t> black = Window(180, 180, 20, 20);
        EXPECT_GT(MaxDifference(a, std::vector<std::uint8_t>(a.size(), 0)), 200);  // something was drawn
        (void)black;
    }
}

// Does not use the fixture, because each case needs a host with its own device kind and scale.
// Both tablet cases come to 40 units, while the phone case expects 104 / 2.5875, about 40.19.
TEST(ImageNaturalSize, FollowsTheDeviceFactor)
{
    struct Case
    {
        bool tablet;
        int scale;
        float expected;
    };
    for (Case c : {Case{true, 1, 40.0f}, Case{true, 2, 40.0f}, Case{false, 2, 104.0f / 2.5875f}})
    {
        SceneHost host(64, 64, c.tablet, c.scale);
        ASSERT_TRUE(host.Ok()) << host.Error();
        // Declared after the host and so destroyed before it, while the host still stands.
        _QNGUIImage image;
        image._useAtlas = false;
        image.SetImage("test_quads.png");
        float w = 0, h = 0;
        image.GetNaturalSize(w, h);
        EXPECT_NEAR(w, c.expected, 1e-4) << c.tablet << " " << c.scale;
        EXPECT_FLOAT_EQ(w, h);
    }
}

TEST_F(Images, LiveImageKeepsItsTextureThroughAScreenSwitch)
{
    _QNGUIImage* kept = Image("test_mask.png", 0, 0, false);
    _QNGUIImage* gone = Image("test_frame.png", 50, 0, false);
    _QNTexture2D* texture = kept->GetTexture();
    // Marking and purging together stand for a screen switch: textures that nobody asked for since
    // the mark are dropped, unless an image still holds them.
    host.Textures().MarkAllUnused();
    host.Textures().PurgeUnused();  // nobody asked again, but the image still shows it
    EXPECT_TRUE(host.Textures().IsCached("test_mask.png"));
    EXPECT_TRUE(host.Textures().IsCached("test_frame.png"));
    EXPECT_EQ(kept->GetTexture(), texture);
    host.Frame();
    EXPECT_GT(host.Pixel(20, 20)[0], 200);

    // Deleting the image ends its hold, so the next mark and purge drops the frame's texture,
    // while the mask's, still shown, survives the same pass.
    gone->RemoveFromParent();
    delete gone;
    host.Textures().MarkAllUnused();
    host.Textures().PurgeUnused();
    EXPECT_FALSE(host.Textures().IsCached("test_frame.png"));
    EXPECT_TRUE(host.Textures().IsCached("test_mask.png"));
}

TEST_F(Images, MaskWithHueDrawsGreyThroughTheMask)
{
    _QNGUIImage* image = Image("test_quads.png", 0, 0, false);
    image->SetMaskImage("test_mask.png");
    image->_hue = 0.3f;
    // The hue is written straight to its field, so the test raises the flag itself to have the
    // shader chosen again before drawing.
    image->_shaderPending = true;
    host.Frame();
    std::vector<int> inside = host.Pixel(10, 12);  // red quadrant, inside the circle
    EXPECT_NEAR(inside[0], inside[1], 2);
    EXPECT_NEAR(inside[1], inside[2], 2);
    EXPECT_NEAR(inside[0], 77, 3);  // 0.3 * 255
    EXPECT_EQ(host.Pixel(1, 1), (std::vector<int>{0, 0, 0, 255}));  // outside the circle
    image->SetMaskImage(nullptr);  // no mask: the same hue now turns red 0.3 of the way round
    host.Frame();
    // The same pixel was black outside the mask and now shows the red quadrant. A turn of 0.3 is
    // 108 degrees, between yellow at 60 and green at 120, so green is full and red is (120 - 108)
    // / 60 = 0.2 of 255, which is 51.
    std::vector<int> shifted = host.Pixel(1, 1);
    EXPECT_NEAR(shifted[0], 51, 3);
    EXPECT_NEAR(shifted[1], 255, 3);
    EXPECT_NEAR(shifted[2], 0, 3);
}

// One frame covers many features at once, so a mismatch says that something changed but not which
// part. Moving or reordering any component here changes the picture and calls for a new reference.
TEST_F(Images, TreeOfComponents)
{
    // Nesting, transforms, colours with alpha, brightness/contrast/saturation, clipping, masks and
    // flips in one frame.
    _QNGUIComponent& root = host.Root();
    auto* panel = new _QNGUIComponent();
    panel->SetSize(180, 180);
    panel->SetPosition(10, 10);
    panel->SetBackgroundColor(40, 40, 90, 255);
    root.AddSubview(panel);

    auto add = [&](_QNGUIComponent* parent, const char* name, float x, float y) {
        auto* image = new _QNGUIImage();
        image->SetImage(name);
        image->SizeToImage();
        image->SetPosition(x, y);
        parent->AddSubview(image);
        return image;
    };
    add(panel, "test_quads.png", 5, 5);
    _QNGUIImage* tinted = add(panel, "test_quads.png", 50, 5);
    tinted->SetColor(255, 128, 128, 255);
    tinted->SetAlpha(160);
    _QNGUIImage* turned = add(panel, "test_arrow.png", 100, 5);
    turned->SetRotation(30);
    turned->SetScale(1.2f);
    _QNGUIImage* grey = add(panel, "test_quads.png", 135, 5);
    grey->SetSaturation(-1);
    _QNGUIImage* flipped = add(panel, "test_arrow.png", 5, 60);
    flipped->SetFlipY(true);
    flipped->SetFlipX(true);
    _QNGUIImage* bright = add(panel, "test_quads.png", 30, 60);
    bright->SetBrightness(0.4f);
    bright->SetContrast(-0.5f);
    _QNGUIImage* masked = add(panel, "test_quads.png", 75, 60);
    masked->SetMaskImage("test_mask.png");
    _QNGUIImage* inverted = add(panel, "test_quads.png", 120, 60);
    inverted->_colorEffect = 1;

    auto* clip = new _QNGUIComponent();
    clip->SetSize(60, 30);
    clip->SetPosition(5, 120);
    clip->SetClipping(true);
    clip->SetBackgroundColor(90, 20, 20, 255);
    panel->AddSubview(clip);
    _QNGUIImage* big = add(clip, "test_frame.png", 10, -10);
    // Replaces the natural size. At (10, -10) and 80 x 80 the image reaches past the top, right
    // and bottom of the 60 x 30 clip, so three edges are tested.
    big->SetSize(80, 80);
    auto* faded = new _QNGUIComponent();
    faded->SetSize(100, 40);
    faded->SetPosition(75, 120);
    panel->AddSubview(faded);
    add(faded, "test_bar.png", 0, 0)->SetSize(100, 40);
    // Set after the bar was added, because alpha is passed down when SetAlpha runs. A child added
    // later would keep its own full alpha.
    faded->SetAlpha(128);
    host.Frame();
    EXPECT_TRUE(host.Matches("Engine/GUI", "component_tree"));
}

// ---- stretched images ----

_QNStretchedImageDescription Frame(int kind, int openSide = 15)
{
    // Left, middle and right are 10 each and so are top, middle and bottom, so each cut lies at a
    // third of the picture. Tests that change a part move the cuts with it.
    _QNStretchedImageDescription d;
    d.kind = kind;
    d.openSide = openSide;
    d.SetImage(kind == 2 ? "test_frame.png" : "test_bar.png");
    d.leftWidth = 10;
    d.middleWidth = kind == 2 ? 10 : 10;
    d.rightWidth = 10;
    d.topHeight = 10;
    d.middleHeight = 10;
    d.bottomHeight = 10;
    d.height = 10;
    d.width = 30;
    return d;
}

TEST_F(Images, NinePieceOpenBottomShowsSixPiecesReachingTheBottom)
{
    _QNGUIStretchedImage frame;
    frame.SetSize(100, 80);
    frame.Apply(Frame(2, 8));
    std::string shown;
    for (int i = 0; i < 9; ++i)
        if (frame.GetPiece(i)->_visible)
            shown += std::to_string(i);
    EXPECT_EQ(shown, "012378");
    // With the bottom open no lower border is left, so the two sides and the centre must stretch
    // down to the frame's full height of 80.
    for (int i : {3, 7, 8})
    {
        const _QNGUIImage* piece = frame.GetPiece(i);
        EXPECT_FLOAT_EQ(piece->GetY() + piece->GetHeight(), 80) << i;
    }
    // The cuts come from the parts' sums, 10 / 30 and 20 / 30. Opening a side stretches the centre
    // on screen but does not widen the part of the picture it samples.
    const float* centre = frame.GetPiece(8)->GetTextureRect();
    EXPECT_FLOAT_EQ(centre[0], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(centre[3], 2.0f / 3.0f);

    frame.Apply(Frame(1));  // a second Apply changes nothing
    EXPECT_FALSE(frame.GetPiece(4)->_visible);
    EXPECT_NE(frame.GetPiece(8), nullptr);

    _QNGUIStretchedImage none;
    none.Apply(Frame(2, 0));
    for (int i = 0; i < 9; ++i)
        EXPECT_FALSE(none.GetPiece(i)->_visible);
}

TEST_F(Images, SliceRectanglesAndFlips)
{
    _QNStretchedImageDescription d = Frame(2);
    d.leftWidth = d.rightWidth = d.topHeight = d.bottomHeight = 10;
    // The sums are now 10 + 20 + 10 = 40, so the centre runs from 10 / 40 to 30 / 40. The same
    // picture gave thirds with equal parts, so the cuts follow the description and not the
    // picture's own size.
    d.middleWidth = d.middleHeight = 20;
    _QNGUIStretchedImage frame;
    frame.Apply(d);
    const float* centre = frame.GetPiece(8)->GetTextureRect();
    EXPECT_FLOAT_EQ(centre[0], 0.25f);
    EXPECT_FLOAT_EQ(centre[1], 0.25f);
    EXPECT_FLOAT_EQ(centre[2], 0.75f);
    EXPECT_FLOAT_EQ(centre[3], 0.75f);

    d.flipVertically = d.flipHorizontally = true;
    // A new object is needed, since a second Apply on the first frame would be ignored.
    _QNGUIStretchedImage flipped;
    flipped.Apply(d);
    // Each coordinate becomes one minus itself, so 0 turns into 1 and 0.25 into 0.75. The piece
    // keeps its corner on screen but samples the opposite one, with its start beyond its end to
    // mirror it.
    const float* corner = flipped.GetPiece(0)->GetTextureRect();  // (0, 0, 0.25, 0.25) mirrored
    EXPECT_FLOAT_EQ(corner[0], 1.0f);
    EXPECT_FLOAT_EQ(corner[1], 1.0f);
    EXPECT_FLOAT_EQ(corner[2], 0.75f);
    EXPECT_FLOAT_EQ(corner[3], 0.75f);
}

TEST_F(Images, StretchedFramesDraw)
{
    _QNGUIComponent& root = host.Root();
    auto* nine = new _QNGUIStretchedImage();
    nine->SetSize(120, 70);
    nine->SetPosition(5, 5);
    nine->Apply(Frame(2));
    root.AddSubview(nine);

    auto* tiled = new _QNGUIStretchedImage();
    tiled->SetSize(90, 60);
    tiled->SetPosition(5, 85);
    _QNStretchedImageDescription d = Frame(2, 4);
    d.tileMiddle = true;
    tiled->Apply(d);
    root.AddSubview(tiled);

    auto* bar = new _QNGUIStretchedImage();
    bar->SetSize(150, 10);
    bar->SetPosition(5, 160);
    bar->Apply(Frame(1));
    root.AddSubview(bar);

    auto* tiledBar = new _QNGUIStretchedImage();
    tiledBar->SetSize(150, 10);
    tiledBar->SetPosition(5, 175);
    _QNStretchedImageDescription b = Frame(1);
    b.tileMiddle = true;
    b.color[0] = 128;
    tiledBar->Apply(b);
    root.AddSubview(tiledBar);

    auto* column = new _QNGUIStretchedImage();
    column->SetSize(10, 150);
    column->SetPosition(180, 5);
    _QNStretchedImageDescription v = Frame(0);
    // Replaces the bar picture that Frame picks for this kind. The height parts then add up to 20
    // + 10 + 20 = 50, leaving the middle to fill the rest of the 150.
    v.SetImage("test_arrow.png");
    v.width = 20;
    v.topHeight = 20;
    v.middleHeight = 10;
    v.bottomHeight = 20;
    v.hue = 0.5f;
    column->Apply(v);
    // Widened from 10 to 20 after Apply, so the reference also covers pieces that must follow a
    // later resize.
    column->SetSize(20, 150);
    root.AddSubview(column);
    host.Frame();
    EXPECT_TRUE(host.Matches("Engine/GUI", "stretched_frames"));
}

}  // namespace
