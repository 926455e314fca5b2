// Windows 12 and 13, opened by the server's 105 and 107 through the global handlers, and the
// eyes of window 12: 37 answered by 52, or a finished game's preview fetched at once.

#include "TournamentScene.h"

#include "QNGUIButton.h"
#include "QNGUIVBox.h"

#include <climits>
#include <random>
#include <typeinfo>

namespace {

// A game of packet 105.
struct Game
{
    // The scene's rows show the score before the two names, so a game built as {"Ann", "Bob",
    // "0:0", 0} reads "0:0|Ann|Bob".
    std::string first, second, score;
    // The sign picks what the eye does: 16 is a running game, asked for through the server, -15 a
    // finished one, whose preview is fetched as id 15. With 0 there is no eye.
    int32_t id;
};

// Builds the body of packet 105 in wire order. The prizes are written under status 1 alone, so
// prizes passed with another status are dropped without a word.
RecordBody Information(int32_t number, const std::string& key, int32_t players, int64_t date, int status,
                       const std::vector<std::pair<std::string, int32_t>>& prizes,
                       const std::vector<std::pair<int32_t, std::vector<Game>>>& rounds)
{
    RecordBody body;
    body.Int(number).String(key).Int(players).Long(date).Byte(status);
    // Even the prize count depends on the status: for a status other than 1 the Int after the
    // status byte is already the round count.
    if (status == 1)
    {
        body.Int(static_cast<int32_t>(prizes.size()));
        // Both Ints beside the name are 0 for every prize, so the places "1.", "2." and "3." that
        // the window shows cannot come from them.
        for (const auto& [name, prize] : prizes)
            body.Int(0).String(name).Int(0).Int(prize);
    }
    body.Int(static_cast<int32_t>(rounds.size()));
    for (const auto& [round, games] : rounds)
    {
        body.Int(round).Int(static_cast<int32_t>(games.size()));
        for (const Game& game : games)
            body.String(game.first).String(game.second).String(game.score).Int(game.id);
    }
    return body;
}

class TournamentWindows : public TournamentScene
{
protected:
    void SetUp() override
    {
        TournamentScene::SetUp();
        // Given _folder and a pointer to _online, so it is made after the base SetUp.
        _previews = std::make_unique<RoomPreviews>(_folder, &_online);
        ui.manager->SwitchScreen(kScreenMenu);
        Run(1.0);
    }

    void TearDown() override
    {
        // Released here because the fixture's own members would otherwise be destroyed only after
        // the base TearDown has run.
        _previews.reset();
        TournamentScene::TearDown();
    }

    // Sends one packet, lets 0.6 seconds pass and looks the window up by its type. The result is
    // null when no window is there and also when it is of another class, so callers assert on it
    // before use.
    template <class Window>
    Window* Open(int32_t type, const RecordBody& body, int windowType)
    {
        SendSequenced(type, body);
        Run(0.6);
        return dynamic_cast<Window*>(Manager().FindWindow(windowType));
    }

    // Every row of the list as its texts joined by "|", in the order they were added.
    static std::vector<std::string> Rows(const _QNGUIVBox* list)
    {
        std::vector<std::string> rows;
        for (int i = 0; i < list->GetSubviewCount(); ++i)
        {
            const _QNGUIComponent* row = list->GetSubview(i);
            // An exact type match, which dynamic_cast could not give: children of a derived class
            // are passed over and only plain components count as rows.
            if (typeid(*row) != typeid(_QNGUIComponent))
                continue;
            // A row without texts stays "", which is how the spacers appear in the expected lists.
            // The bar is added only once something has been joined.
            std::string joined;
            for (int j = 0; j < row->GetSubviewCount(); ++j)
                if (auto* text = dynamic_cast<const _QNGUITextBox*>(row->GetSubview(j)))
                    joined += (joined.empty() ? "" : "|") + Shown(text);
            rows.push_back(joined);
        }
        return rows;
    }

    // Collects the buttons one level below the list's children, in list order. Games without an
    // eye leave no gap: ids 16, -15 and 0 give two eyes, with 16 at index 0.
    static std::vector<_QNGUIButton*> Eyes(const _QNGUIVBox* list)
    {
        std::vector<_QNGUIButton*> eyes;
        for (int i = 0; i < list->GetSubviewCount(); ++i)
            for (int j = 0; j < list->GetSubview(i)->GetSubviewCount(); ++j)
                if (auto* eye = dynamic_cast<_QNGUIButton*>(list->GetSubview(i)->GetSubview(j)))
                    eyes.push_back(eye);
        return eyes;
    }

    bool PreviewAsked(const std::string& target)
    {
        // The callback lets the scene move on by 0.05 seconds at a time while the request is
        // looked for.
        return _previews->Asked(target, [this] { Run(0.05); });
    }

    // A window's busy indicator: its frame's visible child tagged 999.
    static bool Busy(const _QNGUIComponent* within)
    {
        // Searches depth first. The tagged child must itself be visible, but the visibility of the
        // components above it is not looked at.
        for (int i = 0; i < within->GetSubviewCount(); ++i)
        {
            const _QNGUIComponent* child = within->GetSubview(i);
            if ((child->_tag == 999 && child->_visible) || Busy(child))
                return true;
        }
        return false;
    }

    std::unique_ptr<RoomPreviews> _previews;
};

// Each place shows its own prize, not the winner's "Your prize".
TEST_F(TournamentWindows, AFinishedTournamentListsItsPrizesAndEveryRoundsGames)
{
    // Dates are shown in local time, so 1700000000 reads 22:13:20 only with the zone fixed.
    ZoneGuard zone("UTC");
    const RecordBody body = Information(
        7, "Cup", 12, 1700000000, 1, {{"Ann", 900}, {"Bob", 400}, {"Cy", 100}},
        {{1, {{"Ann", "Bob", "0:0", 0}, {"Cy", "Dee", "3:1", -15}}}, {2, {{"Ann", "Cy", "1:0", 16}}}});
    auto* window = Open<_QNTournamentInfo>(105, body, kWindowTournamentInfo);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Rows(window->GetList()),
              (std::vector<std::string>{"", "7. Cup", "Date: 2023-11-14 22:13:20", "Players: 12", "Status: Finished",
                                        "Winner: Ann", "", "Prize:", "1. Ann|900 coins", "2. Bob|400 coins",
                                        "3. Cy|100 coins", "", "Tour 1", "0:0|Ann|Bob", "3:1|Cy|Dee", "Tour 2",
                                        "1:0|Ann|Cy"}));
    // The empty score is faded; id 0 has no eye, the others one tagged with their id.
    for (int i = 0; i < window->GetList()->GetSubviewCount(); ++i)
        for (int j = 0; j < window->GetList()->GetSubview(i)->GetSubviewCount(); ++j)
            if (auto* text = dynamic_cast<_QNGUITextBox*>(window->GetList()->GetSubview(i)->GetSubview(j));
                text && Shown(text).find(':') == 1)
            {
                // The condition above picks the scores by a colon at index 1, as in "3:1". In
                // "Date:" the colon is at index 4, so that row is left out.
                EXPECT_EQ(text->GetAlpha(), Shown(text) == "0:0" ? 100.0f : 255.0f) << Shown(text);
            }
    std::vector<int> tags;
    for (const _QNGUIButton* eye : Eyes(window->GetList()))
        tags.push_back(eye->_tag);
    EXPECT_EQ(tags, (std::vector<int>{-15, 16}));

    // Another 105 while it is open is not a second window.
    SendSequenced(105, body);
    Run(0.5);
    EXPECT_EQ(Manager().FindWindow(kWindowTournamentInfo), window);
}

TEST_F(TournamentWindows, TheStatusDecidesThePrizeBlock)
{
    struct Case
    {
        int status;
        const char* word;
    };
    // 7 shows that a status above 2 is worded like 2.
    for (const Case& c : {Case{0, "Ongoing"}, Case{2, "Canceled"}, Case{7, "Canceled"}})
    {
        SCOPED_TRACE(c.status);
        // Prize data after a status other than 1 is the round count to this window.
        RecordBody body;
        body.Int(3).String("").Int(4).Long(0).Byte(c.status).Int(0);
        auto* window = Open<_QNTournamentInfo>(105, body, kWindowTournamentInfo);
        ASSERT_NE(window, nullptr);
        const auto rows = Rows(window->GetList());
        // Five rows up to the status and one after it. The winner and the prizes of a finished
        // tournament are absent, and there are no rounds to list.
        ASSERT_EQ(rows.size(), 6u);
        EXPECT_EQ(rows[1], "3. ");
        EXPECT_EQ(rows[4], std::string("Status: ") + c.word);
        // A 105 that arrives while the window is open makes no second one, so the next case would
        // otherwise read this case's rows.
        Manager().DestroyWindow(kWindowTournamentInfo);
        Run(0.3);
    }
}

TEST_F(TournamentWindows, EyesWatchARunningGameThroughTheServerAndReplayAFinishedOneAtOnce)
{
    const RecordBody body =
        Information(1, "Cup", 2, 0, 0, {}, {{1, {{"A", "B", "1:0", 16}, {"C", "D", "2:0", -15}, {"E", "F", "0:0", 0}}}});
    auto* window = Open<_QNTournamentInfo>(105, body, kWindowTournamentInfo);
    ASSERT_NE(window, nullptr);
    const auto eyes = Eyes(window->GetList());
    ASSERT_EQ(eyes.size(), 2u);

    // The finished game goes first, while nothing has been written yet, so a frame sent by mistake
    // would show up at once.
    ui.TapOn(eyes[1]);
    Run(0.3);
    EXPECT_TRUE(Written().empty()) << "a finished game asks the server nothing";
    EXPECT_TRUE(PreviewAsked("/preview?id=15"));

    ui.TapOn(eyes[0]);
    Run(0.3);
    EXPECT_TRUE(Busy(window)) << "busy while the server answers";
    const auto written = Written();
    ASSERT_EQ(written.size(), 1u);
    EXPECT_EQ(written[0].first, 37);
    EXPECT_EQ(written[0].second, (Bytes{16, 0, 0, 0}));
    // The answer names 901, not the 16 that was asked for, so the preview below can only have
    // taken its id from the server's answer.
    SendSequenced(52, RecordBody().Int(901));
    Run(0.3);
    EXPECT_TRUE(PreviewAsked("/preview?id=901"));
}

TEST_F(TournamentWindows, TheScheduleListsByTimeInLocalDates)
{
    ZoneGuard zone("UTC");
    RecordBody body;
    // Sent out of order on purpose. The times are 100 seconds apart, so sorting gives 22:15:00,
    // 22:16:40 and 22:18:20.
    body.Int(3).String("Late").Long(1700000300).String("Early").Long(1700000100).String("Mid").Long(1700000200);
    auto* window = Open<_QNTournamentSchedule>(107, body, kWindowTournamentSchedule);
    ASSERT_NE(window, nullptr);
    const auto rows = Rows(window->GetList());
    EXPECT_EQ(rows, (std::vector<std::string>{"2023-11-14 22:15:00|Early", "2023-11-14 22:16:40|Mid",
                                              "2023-11-14 22:18:20|Late", ""}));
    // Closed so that the second Open cannot find this window and its rows.
    Manager().DestroyWindow(kWindowTournamentSchedule);
    Run(0.3);

    window = Open<_QNTournamentSchedule>(107, RecordBody().Int(0), kWindowTournamentSchedule);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(Rows(window->GetList()).empty()) << "no entries: no trailing empty row";
}

TEST_F(TournamentWindows, HostileInformationAndSchedulesOpenWithWhatTheyHold)
{
    std::vector<std::pair<int32_t, RecordBody>> packets;
    const RecordBody whole = Information(1, "Cup", 2, 1700000000, 1, {{"Ann", 5}},
                                         {{1, {{"A", "B", "1:0", 16}, {"C", "D", "1:0", INT32_MIN}}}});
    const Bytes& all = whole.GetBytes();
    // Cuts the valid body after 0, 5, 10 and so on bytes, so it ends inside different fields. The
    // whole body is not among them and is sent at the end.
    for (std::size_t cut = 0; cut < all.size(); cut += 5)
        packets.emplace_back(105, RecordBody().Raw(Bytes(all.begin(), all.begin() + static_cast<long>(cut))));
    // Counts far beyond the data: INT32_MAX prizes with none following, then INT32_MAX rounds
    // whose first claims INT32_MAX games. After them come a key of 65536 characters and a schedule
    // that holds one entry of the many it claims.
    packets.emplace_back(105, RecordBody().Int(1).String("").Int(0).Long(0).Byte(1).Int(INT32_MAX));
    packets.emplace_back(105, RecordBody().Int(1).String("").Int(0).Long(0).Byte(0).Int(INT32_MAX).Int(1).Int(INT32_MAX));
    packets.emplace_back(105, RecordBody().Int(1).String(std::string(64u << 10, 'k')).Int(0).Long(INT64_MAX).Byte(0).Int(0));
    packets.emplace_back(107, RecordBody().Int(INT32_MAX).String("A").Long(INT64_MIN));
    // A fixed seed makes the noise the same in each run, so a failure can be repeated.
    std::mt19937 random(105);
    for (int i = 0; i < 10; ++i)
    {
        Bytes noise;
        for (int j = 0; j < 60; ++j)
            noise.push_back(static_cast<uint8_t>(random()));
        packets.emplace_back(i % 2 ? 105 : 107, RecordBody().Raw(noise));
    }
    for (const auto& [type, body] : packets)
    {
        const int window = type == 105 ? kWindowTournamentInfo : kWindowTournamentSchedule;
        SendSequenced(type, body);
        Run(0.3);
        // Even a body that breaks off at once must open its window. It is then destroyed, so that
        // each packet meets a fresh one.
        EXPECT_NE(Manager().FindWindow(window), nullptr);
        Manager().DestroyWindow(window);
        Run(0.1);
    }
    // The smallest Int's game has no eye: no room has that magnitude.
    auto* info = Open<_QNTournamentInfo>(105, whole, kWindowTournamentInfo);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(Eyes(info->GetList()).size(), 1u);
    ExpectSessionLives();
}

}  // namespace
