/*
 * Checks dice and cube on their own, and dice drawn through a round from a seeded generator.
 * PushValue queues preset values; a throw or an opening die takes them from the front and refills
 * the usable values, which UseValue then spends. The draw test pins exact sequences, so a change
 * in the generator or in how a die is derived from it fails here.
 */
#include "QNDice.h"
#include "QNDoublingCube.h"
#include "QNRandom.h"
#include "QNRound.h"

#include <gtest/gtest.h>

TEST(Dice, ThrowsAndUsableValues)
{
    _QNDice dice;
    EXPECT_FALSE(dice.TakeThrow());
    EXPECT_FALSE(dice.TakeOpeningDie());
    EXPECT_EQ(dice.PopPreset(), 0);
    EXPECT_TRUE(dice.GetUsable().empty());

    dice.PushValue(4);
    EXPECT_TRUE(dice.TakeThrow());
    EXPECT_EQ(dice.GetDie(0), 4);
    // One preset is enough for a throw: the missing second die reads 0, and that 0 is listed as
    // usable too.
    EXPECT_EQ(dice.GetDie(1), 0);
    EXPECT_EQ(dice.GetUsable(), (std::vector<int>{4, 0}));

    dice.PushValue(3);
    dice.PushValue(3);
    dice.PushValue(6);
    ASSERT_TRUE(dice.TakeThrow());
    // Equal dice count four times, 4 * 3 = 12 in sum, and the third preset stays queued.
    EXPECT_EQ(dice.GetUsable(), (std::vector<int>{3, 3, 3, 3}));
    EXPECT_EQ(dice.SumUsable(), 12);
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(dice.UseValue(3));
    EXPECT_EQ(dice.GetUsable(), (std::vector<int>{3}));
    EXPECT_EQ(dice.GetPresets(), (std::vector<int>{6}));
    // The opening die takes the waiting 6 and replaces the unspent 3.
    EXPECT_TRUE(dice.TakeOpeningDie());
    EXPECT_EQ(dice.GetUsable(), (std::vector<int>{6}));
}

TEST(Dice, UseValueAndDieSprites)
{
    _QNDice dice;
    dice.PushValue(6);
    dice.PushValue(2);
    ASSERT_TRUE(dice.TakeThrow());
    EXPECT_FALSE(dice.UseValue(5));
    EXPECT_EQ(dice.GetUsable(), (std::vector<int>{6, 2}));
    EXPECT_FALSE(dice.IsDieUsed(0));
    EXPECT_FALSE(dice.IsDieUsed(1));
    EXPECT_TRUE(dice.UseValue(2));
    EXPECT_FALSE(dice.IsDieUsed(0));
    EXPECT_TRUE(dice.IsDieUsed(1));
    dice.SetUsableFromThrow(); // an undo gives the whole throw back
    EXPECT_EQ(dice.GetUsable(), (std::vector<int>{6, 2}));
    dice.ClearUsable();
    EXPECT_TRUE(dice.IsDieUsed(0));
    EXPECT_TRUE(dice.IsDieUsed(1));
}

TEST(DoublingCube, DoublesUpToSixtyFour)
{
    _QNDoublingCube cube;
    EXPECT_EQ(cube._value, 1);
    EXPECT_EQ(cube._lastDoubler, 2);
    std::vector<int> values;
    // Double() returns false at 64 and leaves the value there, which ends the loop.
    while (cube.Double())
        values.push_back(cube._value);
    EXPECT_EQ(values, (std::vector<int>{2, 4, 8, 16, 32, 64}));
    EXPECT_EQ(cube._value, 64);
}

TEST(DiceDraw, SeededGeneratorGivesKnownDiceAndReplays)
{
    const auto draw = [](uint32_t seed, int count, uint32_t skip = 0) {
        _QNRandom random(seed);
        random.Skip(skip);
        _QNRound round(1, 1, &random);
        std::vector<int> dice;
        for (int k = 0; k < count; ++k)
            dice.push_back(round.ThrowDie());
        return dice;
    };
    EXPECT_EQ(draw(5489u, 12), (std::vector<int>{3, 1, 3, 6, 5, 2, 6, 6, 1, 2, 2, 6}));
    EXPECT_EQ(draw(1700000000u, 12), (std::vector<int>{3, 1, 3, 5, 2, 3, 2, 5, 5, 3, 3, 1}));
    EXPECT_EQ(draw(1700000000u, 1, 37), (std::vector<int>{3})); // the 38th die
}
