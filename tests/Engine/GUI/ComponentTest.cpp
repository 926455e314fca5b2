#include "QNGUIComponent.h"
#include "QNGUIInViewOnly.h"
#include "QNRenderer.h"
#include "SceneHost.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Component logic runs against a headless host: updates look shader locations up.
struct Components : ::testing::Test
{
    SceneHost host{320, 200};
    void SetUp() override { ASSERT_TRUE(host.Ok()) << host.Error(); }

    _QNGUIComponent* Child(_QNGUIComponent& parent, float w, float h)
    {
        auto* child = new _QNGUIComponent();
        child->SetSize(w, h);
        parent.AddSubview(child);
        return child;
    }
};

TEST_F(Components, LayoutRules)
{
    _QNGUIComponent& root = host.Root();
    _QNGUIComponent* parent = Child(root, 300, 200);

    _QNGUIComponent* fill = Child(*parent, 0, 0);
    fill->SetMargins(10, 20, 30, 40);
    EXPECT_FLOAT_EQ(fill->GetX(), 10);
    EXPECT_FLOAT_EQ(fill->GetY(), 20);
    EXPECT_FLOAT_EQ(fill->GetWidth(), 260);
    EXPECT_FLOAT_EQ(fill->GetHeight(), 140);
    fill->SetSize(50, 50);  // both axes stretch: ignored
    EXPECT_FLOAT_EQ(fill->GetWidth(), 260);

    parent->SetSize(301, 200);
    _QNGUIComponent* centred = Child(*parent, 100, 10);
    centred->SetAlignment(kLayoutCenterX | kLayoutTop, 5, 0);
    EXPECT_FLOAT_EQ(centred->GetX(), 105);  // 5 + trunc(100.5)

    parent->SetSize(320, 200);
    _QNGUIComponent* right = Child(*parent, 40, 10);
    right->SetAlignment(kLayoutRight | kLayoutTop, 8, 0);
    EXPECT_FLOAT_EQ(right->GetX(), 272);

    // SetPosition clears the right and bottom margins: the stretch now follows the parent exactly.
    fill->SetPosition(10, 20);
    parent->SetSize(400, 300);
    EXPECT_FLOAT_EQ(fill->GetWidth(), 390);
    EXPECT_FLOAT_EQ(fill->GetHeight(), 280);
}

TEST_F(Components, TransformsRotationCustomMatrixAndLazyAnchor)
{
    _QNGUIComponent* c = Child(host.Root(), 100, 50);
    c->SetPosition(100, 100);
    c->SetRotation(90);
    host.Root().Update(0);
    const float* b = c->GetBounds();
    EXPECT_NEAR(b[2] - b[0], 50, 1e-3);
    EXPECT_NEAR(b[3] - b[1], 100, 1e-3);
    EXPECT_NEAR((b[0] + b[2]) / 2, 150, 1e-3);
    EXPECT_NEAR((b[1] + b[3]) / 2, 125, 1e-3);

    c->SetRotation(0);
    host.Root().Update(0);
    c->SetAnchor(0, 0);  // alone it moves nothing
    c->SetScale(2);
    host.Root().Update(0);
    EXPECT_NEAR(c->GetBounds()[0], 100, 1e-3);
    EXPECT_NEAR(c->GetBounds()[2], 300, 1e-3);

    _QNGUIComponent* pinned = Child(*c, 10, 10);
    _QNMatrix3 m = MakeTranslationMatrix(5, 6);
    pinned->SetCustomMatrix(&m);
    c->SetPosition(0, 0);
    host.Root().Update(0);
    EXPECT_NEAR(pinned->GetQuad()[0].x, 5, 1e-4);
    EXPECT_NEAR(pinned->GetQuad()[0].y, 6, 1e-4);
}

TEST_F(Components, AlphaColourAndMultiplierFlowDownTheTree)
{
    _QNGUIComponent* parent = Child(host.Root(), 10, 10);
    parent->SetAlpha(128);
    _QNGUIComponent* child = Child(*parent, 5, 5);
    EXPECT_FLOAT_EQ(child->GetEffectiveAlpha(), 255);  // added later: keeps its own until SetAlpha runs
    child->SetAlpha(128);
    EXPECT_NEAR(child->GetEffectiveAlpha(), 128.0f * 128.0f / 255.0f, 1e-3);

    _QNGUIComponent* grandchild = Child(*child, 2, 2);
    grandchild->SetColorMultiplier(0, 1, 0, 1);
    parent->SetColorMultiplier(1, 0, 0, 1);  // replaces the subtree's own multipliers
    host.Root().Update(0);
    EXPECT_FLOAT_EQ(grandchild->GetColor().r, 255);
    EXPECT_FLOAT_EQ(grandchild->GetColor().g, 0);

    parent->SetColor(255, 128, 0, 255);
    host.Root().Update(0);
    EXPECT_NEAR(grandchild->GetColor().r, 255, 1e-3);

    child->SetEnabled(false);
    host.Root().Update(0);
    EXPECT_TRUE(child->GetColor().r < 128 && child->GetColor().r > 126);
    child->SetEnabled(true);
    host.Root().Update(0);
    EXPECT_FLOAT_EQ(child->GetColor().r, 255);  // a colour set before is lost
}

TEST_F(Components, ColourAdjustmentsAccumulate)
{
    _QNGUIComponent* parent = Child(host.Root(), 10, 10);
    _QNGUIComponent* child = Child(*parent, 5, 5);
    child->SetBrightness(0.25f);
    parent->SetBrightness(0.5f);
    parent->SetSaturation(-1.0f);
    EXPECT_FLOAT_EQ(child->GetTotalBrightness(), 0.75f);
    EXPECT_FLOAT_EQ(child->GetTotalSaturation(), -1.0f);
    EXPECT_FLOAT_EQ(child->GetBrightness(), 0.25f);
}

TEST_F(Components, ChildListOperations)
{
    _QNGUIComponent& parent = *Child(host.Root(), 10, 10);
    std::vector<_QNGUIComponent*> c;
    for (int i = 0; i < 4; ++i)
    {
        c.push_back(new _QNGUIComponent());
        c.back()->_tag = i;
    }
    auto order = [&] {
        std::string s;
        for (int i = 0; i < parent.GetSubviewCount(); ++i)
            s += std::to_string(parent.GetSubview(i)->_tag);
        return s;
    };
    parent.AddSubview(c[0]);
    parent.AddSubview(c[1]);
    parent.AddSubview(c[2], 7);  // past the end appends
    EXPECT_EQ(order(), "012");
    parent.AddSubviewAtBottom(c[3]);
    EXPECT_EQ(order(), "3012");
    parent.BringSubviewToFront(c[3]);
    EXPECT_EQ(order(), "0123");
    parent.SendSubviewToBack(c[2]);
    EXPECT_EQ(order(), "2013");
    parent.MoveSubviewAbove(c[2], c[1]);
    EXPECT_EQ(order(), "0123");
    c[3]->MoveBelow(c[0]);
    EXPECT_EQ(order(), "3012");
    parent.InsertSubviewBefore(c[3], c[2]);  // re-adding moves it
    EXPECT_EQ(order(), "0132");
    EXPECT_EQ(parent.FindSubviewByTag(2), c[2]);
    EXPECT_EQ(parent.FindSubviewByTag(9), nullptr);
    EXPECT_EQ(parent.GetSubview(-1), nullptr);
    EXPECT_EQ(parent.GetSubview(4), nullptr);
    parent.AddSubview(nullptr);
    EXPECT_EQ(parent.GetSubviewCount(), 4);

    c[1]->RemoveFromParent();
    EXPECT_EQ(c[1]->GetParent(), nullptr);
    EXPECT_EQ(order(), "032");
    delete c[1];
    parent.RemoveAllSubviews(true);
    EXPECT_EQ(parent.GetSubviewCount(), 0);
}

TEST_F(Components, RemovingAnotherParentsChildIsFatal)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    _QNGUIComponent* a = Child(host.Root(), 10, 10);
    _QNGUIComponent* b = Child(host.Root(), 10, 10);
    _QNGUIComponent* stranger = Child(*b, 1, 1);
    EXPECT_DEATH(a->RemoveSubview(stranger), "subview->GetParent\\(\\) == this");
}

TEST_F(Components, BackgroundIsMadeOnlyForAVisibleColour)
{
    _QNGUIComponent* clear = Child(host.Root(), 50, 50);
    clear->SetBackgroundColor(0, 0, 0, 0);
    _QNGUIComponent* half = Child(host.Root(), 50, 50);
    half->SetPosition(100, 0);
    half->SetBackgroundColor(255, 255, 255, 128);
    host.Frame();
    EXPECT_EQ(host.Pixel(10, 10), (std::vector<int>{0, 0, 0, 255}));
    std::vector<int> p = host.Pixel(110, 10);
    EXPECT_NEAR(p[0], 128, 1);
    EXPECT_EQ(p[3], 255);
    std::uint64_t before = _QNGUIComponent::DrawCalls();
    host.Frame();
    EXPECT_EQ(_QNGUIComponent::DrawCalls() - before, 1u);  // the clear one draws nothing
}

TEST_F(Components, ClippingNestsAndRestoresTheOuterRectangle)
{
    // An outer clip 100 x 100 holds an inner clipping box, then a later wide sibling: after the
    // inner box the sibling must still be cut at the outer edge.
    _QNGUIComponent* outer = Child(host.Root(), 100, 100);
    outer->SetClipping(true);
    _QNGUIComponent* inner = Child(*outer, 20, 20);
    inner->SetClipping(true);
    _QNGUIComponent* innerFill = Child(*inner, 60, 60);
    innerFill->SetBackgroundColor(0, 0, 255, 255);
    _QNGUIComponent* wide = Child(*outer, 300, 10);
    wide->SetPosition(0, 50);
    wide->SetBackgroundColor(255, 0, 0, 255);
    host.Frame();
    EXPECT_EQ(host.Pixel(10, 10)[2], 255);
    EXPECT_EQ(host.Pixel(30, 30)[2], 0);   // cut by the inner clip
    EXPECT_EQ(host.Pixel(90, 55)[0], 255);
    EXPECT_EQ(host.Pixel(150, 55)[0], 0);  // cut by the outer clip
}

TEST_F(Components, ClipsAndTheFrameFollowTheViewportWhereverTheHostPlacesIt)
{
    // The nested clips above, plus a strip reaching past both sides of the screen, drawn as a
    // frame: filling the surface, then at half size centred in it with bars around (a window of
    // another shape). Clips scale and move with the frame; nothing reaches the bars.
    _QNGUIComponent* outer = Child(host.Root(), 100, 100);
    outer->SetClipping(true);
    _QNGUIComponent* inner = Child(*outer, 20, 20);
    inner->SetClipping(true);
    Child(*inner, 60, 60)->SetBackgroundColor(0, 0, 255, 255);
    _QNGUIComponent* wide = Child(*outer, 300, 10);
    wide->SetPosition(0, 50);
    wide->SetBackgroundColor(255, 0, 0, 255);
    _QNGUIComponent* strip = Child(host.Root(), 500, 20);
    strip->SetPosition(-50, 150);
    strip->SetBackgroundColor(0, 255, 0, 255);
    _QNGUIComponent* post = Child(host.Root(), 10, 300);
    post->SetPosition(300, -50);
    post->SetBackgroundColor(0, 255, 0, 255);
    _QNRenderer::SetFrameContent([](void* root) { static_cast<_QNGUIComponent*>(root)->Draw(); }, &host.Root());
    struct Case
    {
        int x, top, glY, width, height;
        float scale;
    };
    for (const Case& c : {Case{0, 0, 0, 320, 200, 1.0f}, Case{80, 50, 50, 160, 100, 0.5f}})
    {
        SCOPED_TRACE(c.scale);
        host.Render().Surface().Bind();
        g_QNRenderer->SetViewport(c.x, c.glY, c.width, c.height, c.scale);
        host.Root().Update(0.0f);
        g_QNRenderer->DrawFrame();
        auto at = [&](float x, float y) {
            return host.Pixel(c.x + static_cast<int>(x * c.scale), c.top + static_cast<int>(y * c.scale));
        };
        EXPECT_EQ(at(10, 10)[2], 255);
        EXPECT_EQ(at(30, 30)[2], 0);   // cut by the inner clip
        EXPECT_EQ(at(90, 55)[0], 255);
        EXPECT_EQ(at(150, 55)[0], 0);  // cut by the outer clip
        EXPECT_EQ(at(2, 160)[1], 255);
        EXPECT_EQ(at(318, 160)[1], 255);
        EXPECT_EQ(at(305, 2)[1], 255);
        EXPECT_EQ(at(305, 198)[1], 255);
        if (c.x > 0)
        {
            // The bars stay black where the strip and the post would reach into them.
            EXPECT_EQ(host.Pixel(c.x - 1, c.top + 80)[1], 0);
            EXPECT_EQ(host.Pixel(c.x + c.width, c.top + 80)[1], 0);
            EXPECT_EQ(host.Pixel(c.x + 152, c.top - 1)[1], 0);
            EXPECT_EQ(host.Pixel(c.x + 152, c.top + c.height)[1], 0);
        }
    }
    _QNRenderer::SetFrameContent(nullptr, nullptr);
}

TEST_F(Components, InvisibleSubtreesWaitAndOffscreenChildrenAreCulled)
{
    _QNGUIComponent* hidden = Child(host.Root(), 10, 10);
    hidden->_visible = false;
    hidden->SetBackgroundColor(255, 0, 0, 255);
    _QNGUIComponent* away = Child(host.Root(), 10, 10);
    away->SetPosition(1000, 0);
    away->SetBackgroundColor(255, 0, 0, 255);
    std::uint64_t before = _QNGUIComponent::DrawCalls();
    host.Frame();
    EXPECT_EQ(_QNGUIComponent::DrawCalls(), before);
    hidden->_visible = true;
    host.Frame();
    EXPECT_EQ(host.Pixel(5, 5)[0], 255);
}

}  // namespace

// A long list updated in view only: each frame updates its rows in view and a few others in
// turn, so a still list settles within a few frames; rows coming into view are placed and drawn.
TEST_F(Components, AListUpdatedInViewOnlyUpdatesRowsInViewAndCatchesUpTheRest)
{
    struct Row : _QNGUIComponent
    {
        int updates = 0;
        _QNGUIComponent* mark = nullptr;
        void Update(float seconds) override
        {
            ++updates;
            _QNGUIComponent::Update(seconds);
        }
    };
    _QNGUIComponent* list = Child(host.Root(), 300, 2000);
    SetUpdateInViewOnly(list, true);
    std::vector<Row*> rows;
    for (int i = 0; i < 100; ++i)
    {
        auto* row = new Row();
        row->SetSize(100, 20);
        row->SetPosition(0, 20.0f * static_cast<float>(i));
        list->AddSubview(row);
        row->mark = Child(*row, 10, 10);
        row->mark->SetPosition(5, 5);
        row->mark->SetBackgroundColor(255, 0, 0, 255);
        rows.push_back(row);
    }
    // Rows updated in the frames, and those in view (the first ten) in every one of them.
    const auto frames = [&](int n) {
        for (Row* row : rows)
            row->updates = 0;
        for (int i = 0; i < n; ++i)
            host.Frame();
        int updated = 0;
        for (Row* row : rows)
            updated += row->updates > 0 ? 1 : 0;
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(rows[static_cast<std::size_t>(i)]->updates, n) << "row " << i << " in view";
        return updated;
    };
    frames(1);
    const int inOneFrame = frames(1);
    EXPECT_GT(inOneFrame, 10);
    EXPECT_LE(inOneFrame, 10 + 32) << "rows out of view are updated all at once";

    // A change out of view is taken up within a few frames.
    rows[80]->mark->SetColor(0, 255, 0, 255);
    EXPECT_EQ(frames(4), 100);
    EXPECT_EQ(rows[80]->mark->GetColor().r, 0);
    EXPECT_EQ(rows[80]->mark->GetColor().g, 255);

    // Scrolled: row 50 comes to the top, placed and drawn.
    list->SetPosition(0, -1000);
    host.Frame();
    const float* mark = rows[50]->mark->GetBounds();
    EXPECT_EQ(std::vector<float>(mark, mark + 4), (std::vector<float>{5, 5, 15, 15}));
    EXPECT_EQ(host.Pixel(10, 10)[0], 255);

    // A row moved while out of view settles its own place, and so comes into view.
    rows[0]->SetPosition(150, 1040);
    host.Frame();
    mark = rows[0]->mark->GetBounds();
    EXPECT_EQ(std::vector<float>(mark, mark + 4), (std::vector<float>{155, 45, 165, 55}));
    EXPECT_EQ(host.Pixel(160, 50)[0], 255);

    // Moving the list leaves its rows' layout be; resizing it lays them out.
    rows[60]->SetAlignment(kLayoutRight | kLayoutTop, 0, 1200);
    EXPECT_FLOAT_EQ(rows[60]->GetX(), 200);
    list->SetSize(320, 2000);
    EXPECT_FLOAT_EQ(rows[60]->GetX(), 220);
}
