/*
 * Checks the triangle fan that a radial progress builds for its swept slice. Each test adds a pie
 * to the host's root, runs a frame so that the vertices are computed, and then reads them back.
 * Positions are turned into fractions of the pie, which lets one table of expected points describe
 * slices, directions and inversion without screen coordinates. The last test compares a drawn
 * frame as a whole.
 */
#include "QNGUIRadialProgress.h"
#include "SceneHost.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct RadialProgress : ::testing::Test
{
    SceneHost host{200, 100};
    void SetUp() override
    {
        ASSERT_TRUE(host.Ok()) << host.Error();
        host.Textures().LoadAtlas("atlas_test~1x~tablet.xml", 1);
    }

    // The pie hangs under the root, but the pointer is returned so that a test can read its fan or
    // remove it.
    _QNGUIRadialProgress* Add(float x, float progress, int direction = 1, bool inverted = false)
    {
        auto* pie = new _QNGUIRadialProgress;
        pie->SetTexture("test_quads.png");
        pie->SetPosition(x, 10);
        pie->SetSize(80, 80);
        pie->_progress = progress;
        pie->_direction = direction;
        if (inverted)
            pie->SetInverted(true);
        host.Root().AddSubview(pie);
        return pie;
    }

    // The fan's positions in fractions of the 80 x 80 pie at (x, 10).
    static std::vector<std::pair<float, float>> Fan(const _QNGUIRadialProgress* pie, float x)
    {
        // In these fractions the centre is 0.5, 0.5 and the top-right corner is 1, 0, with y
        // growing downwards.
        std::vector<std::pair<float, float>> points;
        for (int i = 0; i < pie->GetVertexCount(); ++i)
            points.emplace_back((pie->GetFanVertices()[i].x - x) / 80.0f, (pie->GetFanVertices()[i].y - 10) / 80.0f);
        return points;
    }
};

using Points = std::vector<std::pair<float, float>>;

void ExpectPoints(const Points& actual, const Points& expected)
{
    // A wrong count leaves this helper at once, so the loop cannot read past the shorter list. The
    // calling test itself goes on.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR(actual[i].first, expected[i].first, 1e-4f) << i;
        EXPECT_NEAR(actual[i].second, expected[i].second, 1e-4f) << i;
    }
}

}  // namespace

TEST_F(RadialProgress, FanOfTheSweptSlice)
{
    // A fan starts with the centre and the middle of the top edge, then lists the corners it
    // passes and ends where the sweep meets the edge. An inverted fan runs the other way round to
    // the same end point. For 0.9 the sweep is 324 degrees, 36 short of the top: tan 36 is 0.7265,
    // so the end lies at x = 0.5 - 0.363 = 0.137.
    struct Case {
        const char* name;
        float progress;
        int direction;
        bool inverted;
        Points fan;
    } cases[] = {
        {"a quarter clockwise: the top-right quarter", 0.25f, 1, false, {{0.5f, 0.5f}, {0.5f, 0}, {1, 0}, {1, 0.5f}}},
        {"a quarter counter-clockwise: the top-left quarter", 0.25f, 0, false, {{0.5f, 0.5f}, {0.5f, 0}, {0, 0}, {0, 0.5f}}},
        {"nothing swept", 0.0f, 1, false, {{0.5f, 0.5f}, {0.5f, 0}, {0.5f, 0}}},
        {"nothing swept, inverted: all", 0.0f, 1, true, {{0.5f, 0.5f}, {0.5f, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 0}, {0.5f, 0}}},
        {"all swept", 1.0f, 1, false, {{0.5f, 0.5f}, {0.5f, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {0.5f, 0}}},
        {"all swept, inverted: nothing", 1.0f, 1, true, {{0.5f, 0.5f}, {0.5f, 0}, {0.5f, 0}}},
        {"0.9: all corners, ending left of the top's middle", 0.9f, 1, false,
         {{0.5f, 0.5f}, {0.5f, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {0.5f - 0.5f * 0.7265425f, 0}}},
        {"a quarter, inverted: the other three quarters", 0.25f, 1, true,
         {{0.5f, 0.5f}, {0.5f, 0}, {0, 0}, {0, 1}, {1, 1}, {1, 0.5f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        _QNGUIRadialProgress* pie = Add(10, c.progress, c.direction, c.inverted);
        host.Frame();
        ExpectPoints(Fan(pie, 10), c.fan);
        // The pie is removed before it is deleted, so that the root does not keep it for the next
        // round's frame.
        host.Root().RemoveSubview(pie);
        delete pie;
    }
}

TEST_F(RadialProgress, ADirectionOtherThanZeroOrOneDrawsNothing)
{
    _QNGUIRadialProgress* pie = Add(10, 0.5f, 2);
    // The counter is shared by all components, so only its change across the frame counts. No
    // vertices and no draw call together show that the pie was skipped.
    const std::uint64_t before = _QNGUIComponent::DrawCalls();
    host.Frame();
    EXPECT_EQ(pie->GetVertexCount(), 0);
    EXPECT_EQ(_QNGUIComponent::DrawCalls(), before);
}

TEST_F(RadialProgress, FlipsMirrorTheTextureAndTheFanFollowsTheComponent)
{
    _QNGUIRadialProgress* pie = Add(10, 0.25f);
    pie->_flipX = true;
    host.Frame();
    const _QNVertex* fan = pie->GetFanVertices();
    // Points 1 and 2 are read below, so the count is checked first. They are the middle of the top
    // edge and the top-right corner.
    ASSERT_EQ(pie->GetVertexCount(), 4);
    // The top-right corner shows the texture's top-left corner.
    const float u0 = fan[2].u, u1 = fan[1].u;
    // Unflipped, the texture coordinate would grow towards the right corner; here it is smaller
    // there than in the middle.
    EXPECT_LT(u0, u1);
    pie->SetPosition(100, 10);
    host.Frame();
    // The right edge of the moved pie is 100 + 80 = 180. The fan is fetched again after the frame
    // that rebuilds it.
    EXPECT_FLOAT_EQ(pie->GetFanVertices()[2].x, 180.0f);
}

TEST_F(RadialProgress, DrawsTheSliceAtAQuarterAndAtNineTenths)
{
    // The pies cover x from 10 to 90 and from 110 to 190, so both fit side by side in the 200 wide
    // host and one comparison covers them.
    Add(10, 0.25f);
    Add(110, 0.9f);
    host.Frame();
    EXPECT_TRUE(host.Matches("Engine/Widgets", "radial_progress"));
}
