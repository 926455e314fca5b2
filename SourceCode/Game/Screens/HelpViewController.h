#pragma once

#include "NavigationScreen.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <vector>

class _QNGUITable;
class _QNGUITableCell;
class _QNGUITextBox;
class _QNLoading;

// A page of help topics from the help document, one level per page: a row per topic of the
// object's "cells". A topic with "file" opens its page, one with "form" only the ticket form of
// that type, any other one the next level. "Tickets" opens the ticket list.
class HelpViewController : public NavigationScreen
{
public:
    // Topic lists nested deeper than this are dropped when the document is read.
    static constexpr int kMaxLevels = 32;
    static constexpr float kMinRowHeight = 44.0f;
    static constexpr float kRowPadding = 20.0f;
    static constexpr const char* kErrorText = "Error received while downloading the Help JSON.\nPlease try later";

    explicit HelpViewController(const char* title);
    ~HelpViewController() override;

    void viewWillAppear() override;

    // The document's bytes: shown when they parse, else the error.
    void downloadedJSON(const char* bytes, int32_t length);
    void setJSON(const nlohmann::json& document);
    void failedJSON();
    virtual void onUpdatesTickets();

    // ---- the table's data source ----
    std::int32_t GetSectionCount(_QNGUITable* table);
    std::int32_t GetHeaderHeight(_QNGUITable* table, std::int32_t section);
    _QNGUITableCell* GetHeaderView(_QNGUITable* table, std::int32_t section);
    virtual std::int32_t GetRowCount(_QNGUITable* table, std::int32_t section);
    virtual std::int32_t GetRowHeight(_QNGUITable* table, std::int32_t section, std::int32_t row);
    virtual _QNGUITableCell* GetCell(_QNGUITable* table, std::int32_t section, std::int32_t row);
    // A row was chosen.
    virtual void didSelectRow(std::int32_t row);

    bool onTicketsButtonClick(_QNGUIComponent* sender);

    // The document with every topic list deeper than kMaxLevels dropped; the discarded value when
    // the bytes are no JSON.
    static nlohmann::json ParseDocument(const char* bytes, int32_t length);
    // The topics of an object's "cells" that are objects with a text "title"; the others are skipped.
    static std::vector<nlohmann::json> TopicsOf(const nlohmann::json& object);
    // A topic's "file" when it is a text; its "form" when it is an integer that fits.
    static bool GetFile(const nlohmann::json& topic, std::string& file);
    static bool GetForm(const nlohmann::json& topic, int32_t& form);

    const nlohmann::json& GetJSON() const { return _jsonDictionary; }
    const std::vector<nlohmann::json>& GetTopics() const { return _cellsArray; }
    _QNGUITable* GetTableView() const { return _tableView; }
    _QNLoading* GetActivityIndicator() const { return _activityIndicator; }
    _QNGUITextBox* GetErrorLabel() const { return _errorLabel; }
    bool IsIndicatorRunning() const { return _indicatorRunning; }
    // The width row texts are laid out in.
    float GetTextWidth() const;

protected:
    void LayoutContent() override;
    void StartIndicator();
    void StopIndicator();
    // A free cell of the reuse id, emptied, or a new one; taps go to the row's selection.
    _QNGUITableCell* ReuseCell(_QNGUITable* table, std::int32_t reuseId);
    // Taps on the cell go to the callback (owned).
    static void MakeTappable(_QNGUITableCell* cell, _QNTouchCallback* callback);

    nlohmann::json _jsonDictionary;
    std::vector<nlohmann::json> _cellsArray;
    _QNLoading* _activityIndicator = nullptr;
    _QNGUITable* _tableView = nullptr;
    _QNGUITextBox* _errorLabel = nullptr;
    bool _indicatorRunning = false;

private:
    bool OnRowTapped(_QNGUIComponent* cell);
};
