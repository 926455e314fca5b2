// Window 21, opened by the server's 195: the challenge's dates in local time, its picture, the
// leader and the ranking; a second 195 while it is open is dropped.

#include "TournamentScene.h"

#include "QNFont.h"
#include "QNGUIImage.h"
#include "QNGUIVBox.h"
#include "QNRankingList.h"

#include <algorithm>
#include <climits>

namespace {

// Plays the server to a live client scene: two builders compose the parts of a 195 record, the
// fixture sends it and looks up the window that opened, and the tests compare the widgets with the
// values sent. A full body nests the challenge first and the standings block second. The fields
// carry no names, so their order alone gives them meaning and must stay in step with the client's
// reader. Rows and buttons are found by walking the widget tree, as ranking rows may not exist
// until scrolled to.
RecordBody Challenge(int32_t picture, int64_t start = 1700000000, int64_t end = 1700604800)
{
    RecordBody body;
    body.Int(9).String("Autumn week").Int(picture).Int(50).Byte(1).Long(start).Long(end);
    body.Int(100).Int(50).Int(80).Bool(false).Int(0);
    return body;
}

// The count is passed apart from the ranking so that the two can disagree: a test may promise 3
// entries and nest none, or promise INT32_MAX and nest one. A null ranking leaves the nested part
// out altogether.
RecordBody Block(int32_t number, int32_t count, const RecordBody* ranking)
{
    RecordBody block;
    block.Int(number).Int(4).Int(count).Int(25).Int(0).Int(0).Int(0).Int(0).Int(0);
    if (ranking)
        block.Nested(1, *ranking);
    return block;
}

class ChallengeWindow : public TournamentScene
{
protected:
    void SetUp() override
    {
        TournamentScene::SetUp();
        ui.manager->SwitchScreen(kScreenMenu);
        Run(1.0);
    }

    _QNChallengeWindow* Open(const RecordBody& body)
    {
        SendSequenced(195, body);
        Run(0.8);
        // Null means either no such window or one of another type, so callers assert on the result
        // before using it. The pointer must not be used after DestroyWindow.
        return dynamic_cast<_QNChallengeWindow*>(Manager().FindWindow(kWindowChallenge));
    }

    // Row `index` of the window's ranking, its stack scrolled there first when the row has not been
    // made (rows exist only in view and near it).
    _QNGUIButton* RankingRow(_QNChallengeWindow* window, int index)
    {
        _QNRankingList* list = window->GetRankingList();
        if (list->GetRow(index) == nullptr)
        {
            _QNGUIVBox* stack = window->GetStack();
            const float* view = stack->GetBounds();
            // Bounds are in screen units, while the stack's height and offset are in its own. With
            // a view from 100 to 500 on screen and a stack 200 high, the scale is 2; a row whose
            // top is at 700 then needs (700 - 100) / 2 = 300 more offset.
            const float scale = (view[3] - view[1]) / stack->GetHeight();
            const float top = list->GetBounds()[1] + list->GetRowTop(index) * scale;
            stack->SetContentOffset(0.0f, std::max(0.0f, stack->GetOffsetY() + (top - view[1]) / scale));
            Run(0.1);
        }
        // Still null if the scroll did not bring the row into being, which is why the test asserts
        // on it.
        return list->GetRow(index);
    }

    static _QNGUIButton* ButtonTagged(_QNGUIComponent* within, int tag)
    {
        // Depth first: a child is checked before its own descendants, and the first match wins.
        // The component passed in is not checked itself.
        for (int i = 0; i < within->GetSubviewCount(); ++i)
        {
            _QNGUIComponent* child = within->GetSubview(i);
            if (auto* button = dynamic_cast<_QNGUIButton*>(child); button && button->_tag == tag)
                return button;
            if (_QNGUIButton* found = ButtonTagged(child, tag))
                return found;
        }
        return nullptr;
    }

    static bool HasImage(const _QNGUIComponent* within, const std::string& name)
    {
        for (int i = 0; i < within->GetSubviewCount(); ++i)
        {
            const _QNGUIComponent* child = within->GetSubview(i);
            if (auto* image = dynamic_cast<const _QNGUIImage*>(child); image && image->GetImageName() == name)
                return true;
            if (HasImage(child, name))
                return true;
        }
        return false;
    }
};

TEST_F(ChallengeWindow, TheDatesReadInLocalTime)
{
    // Etc zones have their sign reversed, so GMT-3 is three hours ahead of UTC. 1700000000 is
    // 22:13:20 on 14 November in UTC and already 01:13:20 on the 15th here; the end, 604800
    // seconds or seven days later, moves from the 21st to the 22nd likewise.
    ZoneGuard zone("Etc/GMT-3");
    EXPECT_EQ(_QNChallengeWindow::DatesText(1700000000, 1700604800), "\u23F315.11.2023\n\u231B\uFE0F22.11.2023");
    ZoneGuard utc("UTC");
    EXPECT_EQ(_QNChallengeWindow::DatesText(1700000000, 1700604800), "\u23F314.11.2023\n\u231B\uFE0F21.11.2023");
    // Both hourglasses are drawn by the font the dates use (the emoji merged into it); the glyph
    // walk leaves the emoji selector out, so it needs none.
    ASSERT_NE(FindFont("2"), nullptr);
    EXPECT_TRUE(FindFont("2")->CanRender("\u23F3\u231B"));
    EXPECT_EQ(FindFont("2")->GetGlyphs("\u231B\uFE0F").size(), 1u);
}

TEST_F(ChallengeWindow, OneEntryIsTheLeaderAndTheFirstRowWithTheMedal)
{
    ZoneGuard zone("Etc/GMT-3");
    // The player's own id makes the entry, and later serves as the tag by which the leader's photo
    // is found.
    const int32_t me = static_cast<int32_t>(Me().GetId());
    RecordBody ranking;
    ranking.Int(me).String("Solo").String("").Byte(3).Int(2).Int(-20).Int(0);
    RecordBody body;
    body.Nested(1, Challenge(99)).Nested(1, Block(12, 1, &ranking));
    _QNChallengeWindow* window = Open(body);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Shown(window->GetNumber()), "#12");
    EXPECT_EQ(Shown(window->GetDates()), "\u23F315.11.2023\n\u231B\uFE0F22.11.2023");
    EXPECT_EQ(window->GetEventPicture()->GetImageName(), "art_week_event_0.png") << "a missing picture falls back";
    EXPECT_EQ(Shown(window->GetLeaderName()), "Solo");
    EXPECT_EQ(Shown(window->GetValueText(1)), "1 (25%)");
    EXPECT_EQ(Shown(window->GetValueText(2)), "-");
    ASSERT_EQ(window->GetRankingList()->GetRowCount(), 1);
    ASSERT_NE(RankingRow(window, 0), nullptr);
    EXPECT_TRUE(HasImage(RankingRow(window, 0), "icon_medal_5.png"));
    EXPECT_FALSE(HasImage(window->GetRankingList(), "icon_eye.png")) << "no eyes in the results";

    // A second 195 while it is open is dropped.
    RecordBody other;
    other.Nested(1, Challenge(2)).Nested(1, Block(13, 1, &ranking));
    SendSequenced(195, other);
    Run(0.5);
    // The same pointer rules out a replaced window, and the number still being 12 rules out the
    // open one being refilled from the new record.
    EXPECT_EQ(Manager().FindWindow(kWindowChallenge), window);
    EXPECT_EQ(Shown(window->GetNumber()), "#12");

    // The leader's photo asks for the profile.
    Written();
    _QNGUIButton* photo = ButtonTagged(window->GetLeaderCard(), me);
    ASSERT_NE(photo, nullptr);
    ui.TapOn(photo);
    Run(0.3);
    const auto written = Written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].first, 21);
    // The payload is the id as four bytes, lowest first: 300 would be 2C 01 00 00. The two fixed
    // zeros hold only for ids below 65536.
    EXPECT_EQ(written[0].second, (Bytes{static_cast<uint8_t>(me), static_cast<uint8_t>(me >> 8), 0, 0}));
}

TEST_F(ChallengeWindow, WithoutAStandingsBlockOrEntriesOnlyTheTitleAndButtonsShow)
{
    RecordBody ranking;
    ranking.Int(1).String("A").String("").Byte(0).Int(0).Int(5).Int(0);
    std::vector<RecordBody> bodies;
    bodies.push_back(RecordBody());                                                  // nothing at all
    bodies.push_back(RecordBody().Nested(1, Challenge(1)));                          // no block
    bodies.push_back(RecordBody().Nested(1, Challenge(1)).Nested(1, Block(1, 0, &ranking)));  // count 0
    bodies.push_back(RecordBody().Nested(1, Challenge(1)).Nested(1, Block(1, -4, &ranking)));
    bodies.push_back(RecordBody().Nested(1, Challenge(1)).Nested(1, Block(1, 3, nullptr)));  // no ranking
    bodies.push_back(RecordBody().Nested(1, Challenge(1)).Nested(1, Block(1, INT32_MAX, &ranking)));
    for (std::size_t i = 0; i < bodies.size(); ++i)
    {
        SCOPED_TRACE(i);
        _QNChallengeWindow* window = Open(bodies[i]);
        ASSERT_NE(window, nullptr);
        // All bodies but the last must leave the picture and the stack unmade, so a new case of
        // that kind belongs before the INT32_MAX one.
        if (i + 1 < bodies.size())
        {
            EXPECT_EQ(window->GetEventPicture(), nullptr);
            EXPECT_EQ(window->GetStack(), nullptr);
        }
        else
            EXPECT_EQ(window->GetRankingList()->GetRowCount(), 1) << "the forged count stops at the record's end";
        // Without this the next 195 would be dropped, and Open would hand back the window of the
        // previous case.
        Manager().DestroyWindow(kWindowChallenge);
        Run(0.2);
    }
    ExpectSessionLives();
}

}  // namespace
