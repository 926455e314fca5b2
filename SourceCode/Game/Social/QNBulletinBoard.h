#pragma once

#include "QNGUIManager.h"
#include "QNTimer.h"

#include <cstdint>
#include <vector>

class _QNBaseCommunicationUnit;
class _QNCheckBox;
class _QNGUIButton;
class _QNGUIImage;
class _QNGUITable;
class _QNGUITableCell;
class _QNGUITextBox;
class _QNHTTPQuery;
class _QNLoading;
class _QNSurveyMessage;

// The full-screen inbox: a top panel with the "News" and "Notifications" tabs and a table of the
// selected tab's units, newest first. News pages load from the web service as the player scrolls;
// survey rows take votes and show results.
class _QNBulletinBoard : public _QNBulletinBoardPanel
{
public:
    static constexpr float kFadeSeconds = 0.15f;
    static constexpr float kWatchdogSeconds = 20.0f;
    static constexpr float kBusySeconds = 60.0f;
    static constexpr int kTabNews = 0;
    static constexpr int kTabNotifications = 1;
    static constexpr int kBadgeTag = 333;
    static constexpr int32_t kLoadingRowHeight = 20;
    // About 31 years: longer survey countdowns show this.
    static constexpr int64_t kMaxCountdown = 999999999;

    _QNBulletinBoard();
    ~_QNBulletinBoard() override;
    // The GUI manager's factory.
    static _QNBulletinBoardPanel* Create();

    void Open() override;
    void Close();
    // Hides the loading indicator (and disarms its watchdog).
    void HideBusy();
    // Escape presses the close button.
    bool OnKeyPress(int keyCode) override;
    // The tag of the "ShowResult" button is the survey id.
    bool RequestSurveyResults(_QNGUIComponent* button);
    // As a tap on that tab does.
    void SelectTab(int tab);
    void RebuildList();

    // The results popover's list: a row per answer (its text, the player's tick, a bar of
    // count / largest count, "%i" and "%.1f%%" of count / total) and the "SurveyVotedCount" footer.
    static _QNGUIComponent* MakeResults(const _QNSurveyMessage& survey, const std::vector<int64_t>& counts);

    // The height of a unit's row; the cell built for it has that height.
    int32_t RowHeight(const _QNBaseCommunicationUnit& unit) const;

    _QNGUITable* GetTable() const { return _table; }
    _QNGUITextBox* GetEmptyText() const { return _emptyText; }
    _QNLoading* GetLoading() const { return _loading; }
    _QNGUIButton* GetCloseButton() const { return _closeButton; }
    _QNGUIComponent* GetTopPanel() const { return _topPanel; }
    const std::vector<_QNGUIButton*>& GetTabButtons() const { return _tabButtons; }
    const std::vector<_QNBaseCommunicationUnit*>& GetShownUnits() const { return _shownUnits; }
    int GetSelectedTab() const { return _selectedTab; }
    int32_t GetUnitsAtLastRequest() const { return _unitsAtLastRequest; }
    bool IsRequestRunning() const { return _requestRunning; }
    bool IsShown() const { return _shown; }
    float GetContentWidth() const { return _contentWidth; }

private:
    struct RowLayout;
    RowLayout Measure(const _QNBaseCommunicationUnit& unit) const;
    void BuildTabs();
    _QNGUIButton* MakeTab(int tab, const char* caption, float x);
    void UpdateTabs();
    bool OnTabTapped(_QNGUIComponent* button);
    bool OnCloseTapped(_QNGUIComponent* button);
    void OnFadedOut(void* animation);
    void OnNewsFinished(void* status);
    void OnNotifications(void* unused);
    void OnDisconnected(void* unused);
    void OnWatchdog(void* loading);
    void RequestNextPage();
    void StopListening();

    // Table data source.
    int32_t SectionCount(_QNGUITable* table);
    int32_t HeaderHeight(_QNGUITable* table, int32_t section);
    _QNGUITableCell* HeaderView(_QNGUITable* table, int32_t section);
    int32_t RowCount(_QNGUITable* table, int32_t section);
    int32_t RowHeightOf(_QNGUITable* table, int32_t section, int32_t row);
    _QNGUITableCell* CellOf(_QNGUITable* table, int32_t section, int32_t row);
    _QNGUITableCell* LoadingCell(_QNGUITable* table);
    _QNGUITableCell* UnitCell(_QNGUITable* table, _QNBaseCommunicationUnit& unit);
    void AddSurvey(_QNGUIComponent* cell, _QNSurveyMessage& survey, const RowLayout& layout);

    // Survey rows.
    void OnAnswerChanged(void* box);
    bool OnAnswerVeto(_QNCheckBox* box);
    bool OnVote(_QNGUIComponent* button);
    void OnSurveyOver(void* timerBox);
    void OnResults(_QNHTTPQuery* query, int status);
    // Rebuilds the list after the touch handling under way (which may be in a row), then scrolls
    // the survey's row to the top (0: none).
    void Later(int32_t surveyId);
    void OnPendingTimer(void* unused);
    void ScrollToSurvey(int32_t surveyId);

    _QNGUIImage* _background = nullptr;
    _QNGUIComponent* _topPanel = nullptr;
    _QNGUITable* _table = nullptr;
    _QNGUITextBox* _emptyText = nullptr;
    std::vector<_QNBaseCommunicationUnit*> _shownUnits;
    _QNTimer _pendingTimer;
    std::vector<_QNGUIButton*> _tabButtons;
    int _selectedTab = kTabNews;
    float _sideInset = 0.0f;
    float _topInset = 0.0f;
    _QNLoading* _loading = nullptr;
    float _contentWidth = 0.0f;
    int32_t _unitsAtLastRequest = 0;
    _QNGUIButton* _closeButton = nullptr;
    int64_t _resultsQuery = 0;
    bool _requestRunning = false;
    bool _shown = false;
    bool _closing = false;
    bool _subscribed = false;
    int32_t _pendingSurvey = 0;
};
