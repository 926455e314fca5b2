#pragma once

#include "QNBaseStatistics.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class _QNNetworkPacket;

// The signed-in player's online statistics in six tabs: personal (0, packet 81), dice (1, 89),
// tournament medals (2, 141), ratings (3, 83), the last online match of the store (4) and the game
// history (5, 171). Each server tab asks once per window and keeps the answer.
class _QNInternetStatistics : public _QNBaseStatistics
{
public:
    static constexpr int kDiceTab = 1;
    static constexpr int kTournamentsTab = 2;
    static constexpr int kRatingsTab = 3;
    static constexpr int kHistoryTab = 5;
    // Fewer own throws than this show the dice notification.
    static constexpr int32_t kEnoughThrows = 2000;

    struct Personal {
        int32_t values[14] = {};  // rows 0..13; rows 10 and 11 are in `ratings`
        float ratings[2] = {};
        int share = 0;  // of row 2 in row 1
    };
    struct RatingEntry {
        int32_t playerId = 0;
        float score = 0;
        std::string nickname;
    };
    struct MedalEntry {
        int32_t playerId = 0;
        int32_t medals = 0;
        std::string nickname;
        int32_t place = 0;
        bool tied = false;
    };
    struct HistoryEntry {
        int32_t matchId = 0;
        int type = 0;
        int scores[2] = {};
        int32_t opponentId = 0;
        std::string opponent;
        int64_t endTime = 0;
    };

    explicit _QNInternetStatistics(int tab);
    ~_QNInternetStatistics() override;

    void BuildUI() override;
    void Show() override;
    void ShowMainTab() override;
    void ShowLastMatchTab() override;
    void SetTitle() override;
    void ShowRatingsTab();
    void ShowTournamentsTab();
    void ShowDiceTab();
    void ShowHistoryTab();
    // Forgets the personal data: the main tab asks again.
    void ClearCache();

    int NumberOfSections() override;
    std::string HeaderTitle(int section) override;
    int NumberOfRows(int section) override;
    int RowHeight(int section, int row) override;
    _QNStatisticsRow RowAt(int section, int row) override;

    const Personal* GetPersonal() const { return _personal.get(); }
    const std::vector<MedalEntry>& GetMedals() const { return _medals; }
    const std::vector<RatingEntry>& GetRatings() const { return _ratings; }
    const std::vector<HistoryEntry>& GetHistory() const { return _history; }
    _QNGUITextBox* GetDiceNotification() const { return _diceNotification; }
    _QNGUIButton* GetResetButton() const { return _resetButton; }
    // The dice table's three values of a row: own, opponents', expected.
    std::vector<std::string> DiceValues(int section, int row) const;
    // "%d" below 100000, else thousands with "k", "kk", "kkk".
    static std::string FormatThrows(int32_t throws);

    bool OnPersonal(_QNNetworkPacket* packet);
    bool OnRatings(_QNNetworkPacket* packet);
    bool OnMedals(_QNNetworkPacket* packet);
    bool OnDice(_QNNetworkPacket* packet);
    bool OnHistory(_QNNetworkPacket* packet);

protected:
    void FillHeader(_QNGUIComponent* cell, int section) override;
    void FillCell(_QNGUIComponent* cell, int section, int row, float height) override;

private:
    // Steps 1 to 4 of selecting a server tab.
    void SelectTab(int tab, bool loaded, int32_t request, int32_t answer);
    void LayoutTable();
    void ShowLoadedTable();
    bool HasDice() const { return !_dice.empty(); }
    int32_t Dice(int pair, int who) const { return _dice[static_cast<size_t>(pair * 2 + who)]; }

    bool OnTabButton(_QNGUIComponent* sender);
    bool OnResetButton(_QNGUIComponent* sender);
    bool OnPlayerTap(_QNGUIComponent* sender);
    bool OnEyeTap(_QNGUIComponent* sender);

    std::vector<int32_t> _dice;  // 24 pairs, own value first; empty: none
    std::unique_ptr<Personal> _personal;
    std::vector<RatingEntry> _ratings;
    std::vector<MedalEntry> _medals;
    std::vector<HistoryEntry> _history;
    _QNGUIButton* _ratingsButton = nullptr;
    _QNGUIButton* _historyButton = nullptr;
    _QNGUIButton* _diceButton = nullptr;
    _QNGUIButton* _resetButton = nullptr;
    _QNGUIButton* _tournamentsButton = nullptr;
    _QNGUITextBox* _diceNotification = nullptr;
    int32_t _ratingOwnIndex = -1;
    float _ratingOwnScore = 0;
    int32_t _medalOwnIndex = -1;
    int32_t _medalOwnCount = 0;
    bool _ratingsLoaded = false;
    bool _personalLoaded = false;
    bool _diceLoaded = false;
    bool _medalsLoaded = false;
    bool _historyLoaded = false;
};
