#include "QNGUISpriteAnimation.h"
#include "SceneHost.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct SpriteAnimations : ::testing::Test
{
    SceneHost host{100, 100};
    void SetUp() override { ASSERT_TRUE(host.Ok()) << host.Error(); }

    // A sheet of `columns` x `rows` cells playing `count` frames.
    _QNGUISpriteAnimation* Sheet(int columns, int rows, int count, bool loop, float frameTime)
    {
        auto* sprite = new _QNGUISpriteAnimation();
        sprite->SetImage("test_quads.png");
        sprite->SetSize(40, 40);
        sprite->SetFrames(nullptr, count, loop, frameTime);
        sprite->_gridMode = true;
        sprite->_columns = columns;
        sprite->_rows = rows;
        sprite->Rewind();
        host.Root().AddSubview(sprite);
        return sprite;
    }
    static void Play(_QNGUISpriteAnimation* sprite, float seconds, float step)
    {
        for (float t = 0; t + step / 2 < seconds; t += step)
            sprite->Update(step);
    }
    // The cell shown, as its column and row in the grid.
    static std::pair<float, float> Cell(const _QNGUISpriteAnimation* sprite)
    {
        const float* rect = sprite->GetTextureRect();
        return {rect[0] * sprite->_columns, rect[1] * sprite->_rows};
    }
};

TEST_F(SpriteAnimations, FramesFollowTheClockAndStopOnTheLastWithoutLoop)
{
    struct Case
    {
        bool loop;
        float frameTime, seconds, step;
        int column, row;
    };
    const Case cases[] = {
        {false, 0.1f, 0.95f, 0.05f, 4, 1},    // frame 9 of 10 on a 5 x 2 sheet
        {false, 0.1f, 2.0f, 0.05f, 4, 1},     // and still frame 9
        {true, 0.25f, 2.5f, 0.125f, 0, 0},    // looped round to frame 0
        {true, 0.25f, 2.75f, 0.125f, 1, 0},
        {false, 0.1f, 0.3f, 0.3f, 3, 0},      // one step of three frame times: three frames on
    };
    for (const Case& c : cases)
    {
        _QNGUISpriteAnimation* sprite = Sheet(5, 2, 10, c.loop, c.frameTime);
        Play(sprite, c.seconds, c.step);
        EXPECT_EQ(Cell(sprite), std::make_pair(float(c.column), float(c.row)))
            << "loop " << c.loop << " after " << c.seconds << " s";
    }
}

TEST_F(SpriteAnimations, RewindShowsTheFirstFrameAtOnce)
{
    _QNGUISpriteAnimation* sprite = Sheet(2, 2, 4, false, 0.1f);
    sprite->Update(0.25f);
    ASSERT_EQ(Cell(sprite), std::make_pair(0.0f, 1.0f));
    sprite->Rewind();
    EXPECT_EQ(sprite->GetFrame(), 0);
    EXPECT_EQ(Cell(sprite), std::make_pair(0.0f, 0.0f));
    const float* rect = sprite->GetTextureRect();
    EXPECT_FLOAT_EQ(rect[2], 0.5f);
    EXPECT_FLOAT_EQ(rect[3], 0.5f);
}

TEST_F(SpriteAnimations, NoFrameTimeAdvancesNothing)
{
    // Shown before SetFrames, and with a frame time of 0 or less: updates must return.
    auto* fresh = new _QNGUISpriteAnimation();
    host.Root().AddSubview(fresh);
    host.Frame(0.1f);
    EXPECT_EQ(fresh->GetFrame(), 0);
    for (float frameTime : {0.0f, -0.1f})
    {
        _QNGUISpriteAnimation* sprite = Sheet(2, 2, 4, true, frameTime);
        sprite->Update(1.0f);
        EXPECT_EQ(sprite->GetFrame(), 0) << frameTime;
    }
}

TEST_F(SpriteAnimations, NamedFramesComeFromTheFormat)
{
    auto* sprite = new _QNGUISpriteAnimation();
    host.Root().AddSubview(sprite);
    sprite->SetFrames("test_pip%d.png", 3, true, 0.1f);
    EXPECT_NE(sprite->GetImageName().find("test_pip0"), std::string::npos) << sprite->GetImageName();
    sprite->Update(0.1f);
    EXPECT_NE(sprite->GetImageName().find("test_pip1"), std::string::npos) << sprite->GetImageName();
    // An empty format keeps the one before.
    sprite->SetFrames("", 3, true, 0.1f);
    EXPECT_EQ(sprite->GetNameFormat(), "test_pip%d.png");
    EXPECT_NE(sprite->GetImageName().find("test_pip0"), std::string::npos) << sprite->GetImageName();
    // A format that does not take the frame number shows nothing new.
    sprite->SetFrames("test_pip%s.png", 3, true, 0.1f);
    sprite->Update(0.2f);
    EXPECT_NE(sprite->GetImageName().find("test_pip0"), std::string::npos) << sprite->GetImageName();
}

}  // namespace
