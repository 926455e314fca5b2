// The fake game server's gallery: 180 is answered with the account's collection in the layout the
// client reads, and a save changes the equipped set only when it is well formed.

#include "GalleryDesk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One message the desk sent, with its body kept as plain bytes so that a test can frame and read
// it after the call.
struct Sent
{
    int32_t type = 0;
    Bytes body;
};

// The callback holds a reference, so the vector has to outlive it.
GalleryDesk::Send Into(std::vector<Sent>& sent)
{
    return [&sent](int32_t type, const RecordBody& body) { sent.push_back({type, body.GetBytes()}); };
}

TEST(GalleryDesk, AnswersARequestWithTheAccountsCollection)
{
    GalleryDesk desk;
    // The reference is filled in place and used again after Of(8) is called, so the desk must keep
    // it valid when another account is added.
    GalleryDesk::Collection& mine = desk.Of(7);
    mine.catalogue = {{3001, 0}, {3005, 3}, {4001, 1}};
    // An id owned twice is listed twice, and the count in the answer is 3.
    mine.owned = {3005, 3005, 4001};
    mine.dice = 3005;
    mine.board = 2001;
    mine.checkers = 0;
    mine.emotes = {4001, 4002, 4003, 4004, 4005, 4006};
    desk.Of(8).owned = {3001};  // another account's collection stays its own

    std::vector<Sent> sent;
    EXPECT_TRUE(desk.Take(7, 180, {}, Into(sent)));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, 181);
    EXPECT_EQ(desk.Requests(7), 1);
    EXPECT_EQ(desk.Requests(8), 0);

    FrameReader read(MakeFrame(181, 0, sent[0].body), false);
    EXPECT_EQ(read.Int(), 3);
    for (const auto& [id, rarity] : mine.catalogue)
    {
        EXPECT_EQ(read.Int(), id);
        EXPECT_EQ(read.Int(), rarity);
    }
    EXPECT_EQ(read.Int(), 3);
    for (int32_t id : {3005, 3005, 4001})
        EXPECT_EQ(read.Int(), id);
    EXPECT_EQ(read.Int(), 3005);
    EXPECT_EQ(read.Int(), 2001);
    EXPECT_EQ(read.Int(), 0);
    // The number of emotes is a single byte here, while a save carries it as an Int.
    EXPECT_EQ(read.Byte(), 6);
    for (int32_t id = 4001; id <= 4006; ++id)
        EXPECT_EQ(read.Int(), id);
    EXPECT_TRUE(read.AtEnd());
}

TEST(GalleryDesk, OnlyAWellFormedSaveChangesTheEquippedSet)
{
    GalleryDesk desk;
    desk.Of(7).emotes = {4001, 4002, 4003, 4004, 4005, 4006};
    std::vector<Sent> sent;
    // Writes dice, board, checkers, the emote count and the emotes counting down from 4008, then
    // the given number of surplus zero bytes.
    const auto save = [&](int32_t count, int extra) {
        RecordBody body;
        body.Int(3003).Int(2002).Int(1001).Int(count);
        for (int32_t i = 0; i < count; ++i)
            body.Int(4008 - i);
        for (int i = 0; i < extra; ++i)
            body.Byte(0);
        return body.GetBytes();
    };
    // The count still says six, but the last id lacks two of its bytes.
    Bytes cut = save(6, 0);
    cut.resize(cut.size() - 2);
    struct Case
    {
        const char* what;
        Bytes body;
        bool applied;
    };
    // The cases share one desk, so the valid save comes last; before it, the dice must still be at
    // their initial 0.
    const Case cases[] = {
        {"five emotes", save(5, 0), false},
        {"seven emotes", save(7, 0), false},
        {"a byte after the set", save(6, 1), false},
        {"cut inside the set", cut, false},
        {"empty", {}, false},
        {"six emotes", save(6, 0), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const size_t before = desk.Saves(7).size();
        // Take returns true for malformed saves as well: it tells that the type was handled, not
        // that the set changed. Each attempt is also recorded.
        EXPECT_TRUE(desk.Take(7, 182, c.body, Into(sent)));
        ASSERT_EQ(desk.Saves(7).size(), before + 1);
        EXPECT_EQ(desk.Saves(7).back().wellFormed, c.applied);
        EXPECT_EQ(desk.Of(7).dice, c.applied ? 3003 : 0);
    }
    const GalleryDesk::Collection& now = desk.Of(7);
    EXPECT_EQ(now.board, 2002);
    EXPECT_EQ(now.checkers, 1001);
    EXPECT_EQ(now.emotes, (std::vector<int32_t>{4008, 4007, 4006, 4005, 4004, 4003}));
    EXPECT_TRUE(sent.empty());  // a save has no answer
    EXPECT_FALSE(desk.Take(7, 50, {}, Into(sent)));
    EXPECT_TRUE(desk.Saves(9).empty());
}

}  // namespace
