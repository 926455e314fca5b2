/*
 * Tests dice, cube, move light and checkers one at a time, without a board around them. The
 * fixture therefore computes the point positions that checkers fly between. A checker test puts a
 * checker down at once, calls PlaceOnPoint with a move kind, steps the clock with Frame or Run,
 * and then reads the margins and the sounds recorded by the scene's listener. The game clock's
 * seek point and time scale are changed where fast-forwarding or playback speed matters.
 */
#include "BoardScene.h"

#include "QNBoardCubeBet.h"
#include "QNBoardDice.h"
#include "QNBoardStyle.h"
#include "QNGUIAnimationManager.h"
#include "QNMoveLight.h"
#include "QNVariant.h"

#include <cmath>

namespace {

struct Pieces : PhoneBoard {
    void SetUp() override
    {
        // The base set-up loads the catalog whose style is used on the next line, so it has to run
        // first.
        PhoneBoard::SetUp();
        ComputeBoardPointPositions(_QNVariant::Backgammon, *catalog->GetBoardStyle(1));
    }

    // A checker of side `side` that has just been put on a place at once.
    _QNBoardChip* Checker(int side, int place, float offset = 0.0f)
    {
        auto* checker = Add(new _QNBoardChip());
        // The side is set before placing because the anchors of the bar and the tray depend on it.
        // Clearing the sounds afterwards lets a test count just what its own moves cause.
        checker->_side = side;
        checker->PlaceOnPoint(place, _QNBoardChip::kInstant, offset);
        sounds.clear();
        return checker;
    }

    int Count(const std::string& prefix) const
    {
        int n = 0;
        // Matches by prefix because the landing sound's name has a varying end. A name shorter
        // than the prefix simply does not match.
        for (const BoardSoundCall& call : sounds)
            n += call.name.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
        return n;
    }
};

TEST_F(Pieces, DieFaces)
{
    auto* die = Add(new _QNBoardDice());
    EXPECT_FLOAT_EQ(die->GetWidth(), 38);
    EXPECT_FLOAT_EQ(die->GetHeight(), 31);
    EXPECT_FLOAT_EQ(die->GetAlpha(), 0);
    die->SetValue(4);
    // The picture holds six faces side by side, so value 4 is the fourth cell, from 3/6 to 4/6.
    EXPECT_FLOAT_EQ(die->GetTextureRect()[0], 0.5f);
    EXPECT_NEAR(die->GetTextureRect()[2], 0.6667f, 1e-4);
    EXPECT_FLOAT_EQ(die->GetTextureRect()[1], 0.0f);
    EXPECT_FLOAT_EQ(die->GetTextureRect()[3], 1.0f);
    bool seen[6] = {};
    for (int i = 0; i < 60; ++i) {
        // Value 0 shows a random face while GetValue stays 0. With equally likely faces, 60 draws
        // miss one of the six about once in 10,000 runs.
        die->SetValue(0);
        EXPECT_EQ(die->GetValue(), 0);
        seen[die->GetFace()] = true;
        EXPECT_FLOAT_EQ(die->GetTextureRect()[0], static_cast<float>(die->GetFace()) / 6.0f);
    }
    for (bool face : seen)
        EXPECT_TRUE(face);
}

TEST_F(Pieces, DieSkinFromTheCatalog)
{
    auto* die = Add(new _QNBoardDice());
    die->SetSkin(3001);
    const std::string skin = die->GetImageName();
    EXPECT_EQ(skin, "dice_ivory.png");
    die->SetValue(2);
    die->SetSkin(3999);  // unknown: the picture stays
    EXPECT_EQ(die->GetImageName(), skin);
    // The unknown id is still remembered, although the picture and the face cut out for value 2
    // stay as they were.
    EXPECT_EQ(die->GetSkin(), 3999);
    EXPECT_FLOAT_EQ(die->GetTextureRect()[0], 1.0f / 6.0f);
}

TEST_F(Pieces, CubeFaces)
{
    auto* cube = Add(new _QNBoardCubeBet());
    EXPECT_FLOAT_EQ(cube->GetWidth(), 42);
    EXPECT_FLOAT_EQ(cube->GetHeight(), 36);
    cube->SetImage("cube_1.png");
    struct Case {
        int value, cell;
    };
    // The cell is the power of two less one: 8 is 2 to the power 3, so cell 2, from 2/6 to 3/6.
    // Value 1 shares the last cell with 64.
    for (const Case& c : {Case{2, 0}, {4, 1}, {8, 2}, {16, 3}, {32, 4}, {64, 5}, {1, 5}}) {
        cube->SetValue(c.value);
        EXPECT_EQ(cube->GetCell(), c.cell) << c.value;
        EXPECT_FLOAT_EQ(cube->GetImageLayer()->GetTextureRect()[0], static_cast<float>(c.cell) / 6.0f) << c.value;
        EXPECT_FLOAT_EQ(cube->GetImageLayer()->GetTextureRect()[2], static_cast<float>(c.cell + 1) / 6.0f);
    }
    cube->SetEnabled(false);
    EXPECT_FLOAT_EQ(cube->GetAlpha(), 127);
    cube->SetEnabled(true);
    EXPECT_FLOAT_EQ(cube->GetAlpha(), 255);
    cube->SetPulsing(true);
    Run(0.6f);
    EXPECT_GT(cube->GetBrightness(), 0.0f);
    // No frame runs after this call, so stopping must reset the brightness itself.
    cube->SetPulsing(false);
    EXPECT_FLOAT_EQ(cube->GetBrightness(), 0.0f);
}

TEST_F(Pieces, MoveLightPulsesStartOnceAndStopWhenHidden)
{
    auto* light = Add(new _QNMoveLight());
    EXPECT_FALSE(light->_visible);
    light->Show(true, 0);
    EXPECT_TRUE(light->_visible);
    EXPECT_TRUE(light->IsPulsing());
    // Pending animations are added because one just started may not be running yet. The sum covers
    // the pulses and the fade-in. That fade is over after 0.5 s and the second Show starts
    // another, so an equal sum means no pulse was doubled.
    const size_t running = animations.GetRunningCount() + animations.GetPendingCount();
    Run(0.5f);
    EXPECT_FLOAT_EQ(light->GetAlpha(), 255);
    light->Show(false, 0);  // already shown: fades in again, no new pulses
    EXPECT_EQ(animations.GetRunningCount() + animations.GetPendingCount(), running);
    light->Hide();
    // Hiding fades the light out first, so visibility is checked after the fade.
    Run(0.4f);
    EXPECT_FALSE(light->_visible);
    EXPECT_FALSE(light->IsPulsing());
}

TEST_F(Pieces, MoveDurationsByKind)
{
    struct Case {
        int kind;
        int to;
        float duration;
    };
    for (const Case& c : {Case{_QNBoardChip::kStraight, 20, 0.45f}, {_QNBoardChip::kArc, 2, 0.45f},
                          {_QNBoardChip::kQuick, 2, 0.2f}, {_QNBoardChip::kRestack, 5, 0.45f},
                          {_QNBoardChip::kFromTray, 2, 0.45f}, {_QNBoardChip::kInstant, 2, 0.0f}}) {
        _QNBoardChip* checker = Checker(0, 5);
        // Re-stacking keeps the checker on point 5 and changes just its height, hence the offset
        // of 30.
        checker->PlaceOnPoint(c.to, c.kind, c.kind == _QNBoardChip::kRestack ? 30.0f : 0.0f);
        EXPECT_FLOAT_EQ(checker->GetMoveDuration(), c.duration) << c.kind;
        // Stops one frame before the end: for 0.45 s that is 26 of 27 frames, with the checker
        // still in flight. The two frames below carry it past the end. For kInstant the time is
        // negative and no frame runs.
        Run(c.duration - 1.0f / 60.0f);
        EXPECT_EQ(checker->IsMoving(), c.duration > 0.0f) << c.kind;
        Run(2.0f / 60.0f);
        EXPECT_FALSE(checker->IsMoving()) << c.kind;
        const _QNPoint target = GetPointAnchor(0, c.to, c.kind == _QNBoardChip::kRestack ? 30.0f : 0.0f);
        EXPECT_FLOAT_EQ(checker->GetMarginX(), target.x);
        EXPECT_FLOAT_EQ(checker->GetMarginY(), target.y);
    }
}

TEST_F(Pieces, StraightMoveEasesIn)
{
    _QNBoardChip* checker = Checker(0, 5);
    const _QNPoint start = GetPointAnchor(0, 5, 0);
    const _QNPoint target = GetPointAnchor(0, 18, 0);
    checker->PlaceOnPoint(18, _QNBoardChip::kStraight, 0.0f);
    // One frame of 0.225 s is half of the 0.45 s move. The share still to go, 0.8232, equals 1 -
    // 0.5 to the power 2.5, so the checker has covered less than a fifth of the way.
    Frame(0.225f);
    EXPECT_NEAR(checker->GetMarginX(), target.x + (start.x - target.x) * 0.8232f, 0.01f);
    EXPECT_NEAR(checker->GetMarginY(), target.y + (start.y - target.y) * 0.8232f, 0.01f);
}

TEST_F(Pieces, ArcLiftsTowardsTheMiddle)
{
    _QNBoardChip* checker = Checker(0, 5);
    checker->PlaceOnPoint(2, _QNBoardChip::kArc, 0.0f);
    float highest = 1000.0f;
    for (int i = 0; i < 30; ++i) {
        Frame();
        // Y grows downwards, so the highest point of the flight is the smallest value. Thirty
        // frames last 0.5 s and include the landing.
        highest = std::min(highest, checker->GetMarginY());
    }
    EXPECT_LT(highest, 272.0f - 40.0f);  // the bottom row's checker flies up into the board
    EXPECT_FLOAT_EQ(checker->GetMarginY(), 272.0f);
}

TEST_F(Pieces, LandingSounds)
{
    _QNBoardChip* checker = Checker(0, 5);
    checker->PlaceOnPoint(2, _QNBoardChip::kArc, 0.0f);
    Run(0.5f);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_EQ(sounds[0].name.substr(0, 13), "checker_move_");
    EXPECT_FLOAT_EQ(sounds[0].rate, 1.0f);
    EXPECT_FLOAT_EQ(sounds[0].volume, 1.0f);

    sounds.clear();
    checker->PlaceOnPoint(2, _QNBoardChip::kRestack, 30.0f);  // kind 4 never sounds
    Run(0.5f);
    checker->PlaceOnPoint(2, _QNBoardChip::kInstant, 0.0f);  // nor kind 0
    EXPECT_TRUE(sounds.empty());

    // Leaving the tray is the move that lands at half volume.
    _QNBoardChip* borne = Checker(0, -1);
    borne->PlaceOnPoint(3, _QNBoardChip::kFromTray, 0.0f);
    Run(0.5f);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_FLOAT_EQ(sounds[0].volume, 0.5f);

    // Twice the playback speed: the sound plays twice as fast.
    sounds.clear();
    // A time scale of 0.5 halves the move to 0.225 s, so 0.3 s is enough to hear it land, and the
    // rate becomes 1 / 0.5 = 2.
    g_QNGameTime->timeScale = 0.5f;
    checker->PlaceOnPoint(7, _QNBoardChip::kStraight, 0.0f);
    Run(0.3f);
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_FLOAT_EQ(sounds[0].rate, 2.0f);
}

TEST_F(Pieces, HornOnlyWhenTheOpponentHits)
{
    _QNBoardChip* own = Checker(0, 5);
    own->_sideToMove = 0;
    own->PlaceOnPoint(24, _QNBoardChip::kStraight, 0.0f);
    // The horn belongs to the start of the move, so it is counted before any frame has run.
    EXPECT_EQ(Count("horn_lose"), 0);
    _QNBoardChip* hit = Checker(0, 7);
    hit->_sideToMove = 1;
    hit->PlaceOnPoint(24, _QNBoardChip::kStraight, 0.0f);
    EXPECT_EQ(Count("horn_lose"), 1);
    // Long enough for both checkers to reach the bar, including the first, whose move was still
    // under way when the sounds were cleared.
    Run(0.5f);
    EXPECT_EQ(Count("checker_move_"), 0);  // nothing lands with a sound on the bar
}

TEST_F(Pieces, FastForwardLandsAtOnceSilently)
{
    _QNBoardChip* checker = Checker(0, 5);
    checker->_sideToMove = 1;
    // The scene sets the clock to 1, so a seek point of 10 means fast-forwarding. The checker is
    // set up as a hit that would otherwise sound the horn.
    g_QNGameTime->seekPoint = 10.0f;
    checker->PlaceOnPoint(24, _QNBoardChip::kStraight, 0.0f);
    EXPECT_FALSE(checker->IsMoving());
    EXPECT_FLOAT_EQ(checker->GetMarginX(), 227);
    checker->PlaceOnPoint(3, _QNBoardChip::kArc, 0.0f);
    EXPECT_FALSE(checker->IsMoving());
    EXPECT_TRUE(sounds.empty());
    EXPECT_FLOAT_EQ(_QNBoardSound::GameSpeedRate(), 1.0f);  // never 1 / 0
}

TEST_F(Pieces, SecondPlaceToTheSameTargetDoesNotRestart)
{
    _QNBoardChip* checker = Checker(0, 5);
    checker->PlaceOnPoint(18, _QNBoardChip::kStraight, 0.0f);
    Run(0.2f);
    const float y = checker->GetMarginY();
    // The same target again must leave the running move alone. By the last check 0.2 + 0.017 +
    // 0.25 = 0.467 s have passed, just over 0.45 s; a restarted move would still be flying.
    checker->PlaceOnPoint(18, _QNBoardChip::kStraight, 0.0f);
    EXPECT_TRUE(checker->IsMoving());
    Frame();
    EXPECT_LT(checker->GetMarginY(), y);  // it goes on from where it was
    Run(0.25f);
    EXPECT_FALSE(checker->IsMoving());
}

TEST_F(Pieces, TrayTurnsCheckersEdgeOn)
{
    _QNBoardChip* checker = Checker(0, 5);
    checker->SetSkin(1, 0);
    EXPECT_FALSE(checker->IsEdgeOn());
    checker->PlaceOnPoint(-1, _QNBoardChip::kQuick, 0.0f);
    Run(0.25f);
    EXPECT_TRUE(checker->IsEdgeOn());
    EXPECT_FLOAT_EQ(checker->GetHeight(), 9);
    EXPECT_EQ(checker->GetImageName(), "chipw1_side.png");
    // The delay holds back the turn as well as the flight. One frame is still inside the 0.1 s;
    // 0.15 s later the checker shows its face, although the 0.45 s flight is not yet over.
    checker->SetMoveDelay(0.1f);
    checker->PlaceOnPoint(3, _QNBoardChip::kFromTray, 0.0f);
    Frame();
    EXPECT_TRUE(checker->IsEdgeOn());  // still waiting out its delay
    Run(0.15f);
    EXPECT_FALSE(checker->IsEdgeOn());
    EXPECT_EQ(checker->GetImageName(), "chipw1_1.png");
    EXPECT_FLOAT_EQ(checker->GetHeight(), 30);
}

TEST_F(Pieces, SkinsByStyle)
{
    _QNBoardChip* checker = Checker(1, 3);
    checker->_colorIndex = 1;
    for (int style : {1, 2, 3, 5}) {
        // Repeated because the face may be a random pick; these styles have a single one, so the
        // name must not change.
        for (int i = 0; i < 5; ++i) {
            checker->SetSkin(style, 0);
            EXPECT_EQ(checker->GetFaceName(), "chipb" + std::to_string(style) + "_1.png");
        }
        EXPECT_EQ(checker->GetEdgeName(), "chipb" + std::to_string(style) + "_side.png");
    }
    bool seen[4] = {};
    for (int i = 0; i < 40; ++i) {
        checker->SetSkin(6, 0);
        const std::string& face = checker->GetFaceName();
        ASSERT_EQ(face.substr(0, 7), "chipb6_");
        // The character after the seven of "chipb6_" is the face number, used directly as the
        // index, so slot 0 stays unused. Forty draws make it very unlikely that one of the three
        // faces is missed.
        seen[face[7] - '0'] = true;
    }
    EXPECT_TRUE(seen[1] && seen[2] && seen[3]);
    EXPECT_EQ(checker->GetShine(), nullptr);  // no checker item
}

TEST_F(Pieces, FlashPopsAndSettles)
{
    _QNBoardChip* checker = Checker(0, 3);
    checker->Flash();
    // At 0.15 s the checker is near its largest size; the second that follows is ample for it to
    // return to normal.
    Run(0.15f);
    EXPECT_NEAR(checker->GetScaleX(), 1.3f, 0.02f);
    Run(1.0f);
    EXPECT_NEAR(checker->GetScaleX(), 1.0f, 1e-3);
}

} // namespace
