/*
 * Shows one level of a tree of help topics as a table and opens the topic that is tapped.
 * Downloaded bytes go through downloadedJSON and ParseDocument to setJSON, which keeps the titled
 * topics in _cellsArray; the table callbacks and didSelectRow read from there. A topic with a file
 * opens the browser and a page, one with only a form opens that form, and any other becomes a new
 * HelpViewController fed with the topic itself. Until a document or a failure arrives,
 * viewWillAppear shows the activity indicator.
 */
#include "HelpViewController.h"

#include "HelpPageViewController.h"
#include "LinkOpener.h"
#include "NavigationController.h"
#include "QNGUITable.h"
#include "QNGUITableCell.h"
#include "QNGUITextBox.h"
#include "QNLoading.h"
#include "QNLog.h"
#include "QNScreensCommon.h"
#include "QNTableCallback.h"

#include <algorithm>
#include <cmath>
#include <limits>

using screens::Text;

namespace {

constexpr float kRowColour[3] = {255.0f, 255.0f, 255.0f};
constexpr float kSeparator[3] = {200.0f, 200.0f, 205.0f};
constexpr float kIndicatorColour[3] = {70.0f, 74.0f, 80.0f};
constexpr int kTopicCell = 0;

}  // namespace

HelpViewController::HelpViewController(const char* title) : NavigationScreen(title)
{
    _tableView = new _QNGUITable();
    _tableView->SetBackgroundColor(kBackground[0], kBackground[1], kBackground[2], 255.0f);
    _tableView->ShowScrollbar(true);
    _tableView->SetScrollbarStyle(0);
    _tableView->SetDataSource(new _QNDefaultTableCallback<HelpViewController>(
        this, &HelpViewController::GetSectionCount, &HelpViewController::GetHeaderHeight,
        &HelpViewController::GetHeaderView, &HelpViewController::GetRowCount, &HelpViewController::GetRowHeight,
        &HelpViewController::GetCell));
    GetContent()->AddSubview(_tableView);

    _activityIndicator = new _QNLoading();
    _activityIndicator->SetColor(kIndicatorColour[0], kIndicatorColour[1], kIndicatorColour[2], 255.0f);
    _activityIndicator->_visible = false;
    GetContent()->AddSubview(_activityIndicator);

    _errorLabel = MakeLabel(kSystemFont, kSystemFontSize, kText, true);
    _errorLabel->SetHorizontalAlignment(1);
    _errorLabel->_visible = false;
    GetContent()->AddSubview(_errorLabel);

    SetRightButton(Text("Tickets"), new _QNDefaultTouchCallback<HelpViewController>(
                                        this, &HelpViewController::onTicketsButtonClick));
    // Comes last because it reloads the table, which needs the data source and the other views in
    // place.
    LayoutContent();
}

HelpViewController::~HelpViewController() = default;

void HelpViewController::LayoutContent()
{
    _QNGUIComponent* content = GetContent();
    _tableView->SetSize(content->GetWidth(), content->GetHeight());
    _tableView->SetPosition(0.0f, 0.0f);
    _activityIndicator->SetSize(content->GetWidth(), content->GetHeight());
    _activityIndicator->SetPosition(0.0f, 0.0f);
    _errorLabel->SetText(kErrorText);
    _errorLabel->FitToWidth(content->GetWidth() - 2.0f * Inset());
    _errorLabel->SetPosition(std::trunc((content->GetWidth() - _errorLabel->GetWidth()) / 2.0f),
                             std::trunc((content->GetHeight() - _errorLabel->GetHeight()) / 2.0f));
    // Titles wrap to the table's width, so a new size can change the row heights.
    _tableView->ReloadData();
}

void HelpViewController::viewWillAppear()
{
    // A deeper level gets its topic before it is pushed and so shows no indicator. After a failure
    // the error text stays instead of a new wait.
    if (_jsonDictionary.is_null() && !_errorLabel->_visible)
        StartIndicator();
    SetToolbarHidden(true);
}

void HelpViewController::StartIndicator()
{
    // The page may appear several times before the document arrives; only the first time starts
    // the animation.
    if (_indicatorRunning)
        return;
    _indicatorRunning = true;
    _activityIndicator->_visible = true;
    _activityIndicator->SetAlpha(255.0f);
    _activityIndicator->Start(nullptr, nullptr, 0.0f);
    _activityIndicator->Show();
}

void HelpViewController::StopIndicator()
{
    if (!_indicatorRunning)
        return;
    _indicatorRunning = false;
    _activityIndicator->Hide(nullptr);
}

// ---- the document ----

nlohmann::json HelpViewController::ParseDocument(const char* bytes, int32_t length)
{
    // A discarded value is no object, so downloadedJSON treats empty input like any other failure.
    if (!bytes || length <= 0)
        return nlohmann::json(nlohmann::json::value_t::discarded);
    // A topic of level n starts at depth 2n: a deeper list or object is left out as it is read,
    // so a hostile document costs no more than its size.
    const nlohmann::json::parser_callback_t levels = [](int depth, nlohmann::json::parse_event_t event,
                                                        nlohmann::json&) {
        const bool opens = event == nlohmann::json::parse_event_t::object_start ||
                           event == nlohmann::json::parse_event_t::array_start;
        // Only the start of a list or object is tested; keys, plain values and ends pass. If
        // kMaxLevels were 3, topics at depth 6 would be kept and their own "cells" lists at depth
        // 7 dropped.
        return !opens || depth <= 2 * kMaxLevels;
    };
    // The final false turns exceptions off: malformed text gives a discarded value instead of a
    // throw.
    return nlohmann::json::parse(bytes, bytes + length, levels, false);
}

// Collects the entries of "cells" that are objects with a text title, in their order. Later code
// reads "title" from _cellsArray as a string without checking, so this filter must hold for
// whatever is put there. A missing or wrongly typed "cells" gives an empty list.
std::vector<nlohmann::json> HelpViewController::TopicsOf(const nlohmann::json& object)
{
    std::vector<nlohmann::json> topics;
    if (!object.is_object())
        return topics;
    const auto cells = object.find("cells");
    if (cells == object.end() || !cells->is_array())
        return topics;
    for (const nlohmann::json& topic : *cells)
    {
        const auto title = topic.is_object() ? topic.find("title") : topic.end();
        if (topic.is_object() && title != topic.end() && title->is_string())
            topics.push_back(topic);
    }
    if (topics.size() != cells->size())
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "Help document: %zu topics without a text title skipped",
                                       cells->size() - topics.size());
    return topics;
}

bool HelpViewController::GetFile(const nlohmann::json& topic, std::string& file)
{
    const auto it = topic.find("file");
    if (it == topic.end() || !it->is_string())
        return false;
    file = it->get<std::string>();
    return true;
}

// Accepts only whole numbers that fit in 32 bits; 1.5, "3" and 2147483648 are refused. On false,
// `form` keeps the caller's value.
bool HelpViewController::GetForm(const nlohmann::json& topic, int32_t& form)
{
    const auto it = topic.find("form");
    if (it == topic.end() || !it->is_number_integer())
        return false;
    // The parser stores non-negative integers as unsigned. Read as signed, 18446744073709551615
    // would turn into -1 and pass the range test below, so it is compared as unsigned first.
    if (it->is_number_unsigned())
    {
        const auto value = it->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<int32_t>::max()))
            return false;
        form = static_cast<int32_t>(value);
        return true;
    }
    const auto value = it->get<std::int64_t>();
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
        return false;
    form = static_cast<int32_t>(value);
    return true;
}

void HelpViewController::downloadedJSON(const char* bytes, int32_t length)
{
    nlohmann::json document = ParseDocument(bytes, length);
    if (document.is_object())
        setJSON(document);
    else
    {
        _QNLog::Instance().Write(_QNLog::Warning, "The help document is no JSON object");
        failedJSON();
    }
}

void HelpViewController::setJSON(const nlohmann::json& document)
{
    _jsonDictionary = document;
    // Null stands for "no document yet", so the indicator keeps running.
    if (_jsonDictionary.is_null())
        return;
    StopIndicator();
    _errorLabel->_visible = false;
    // An object without "cells" still counts as a document: the wait ends without an error and the
    // rows stay as they were.
    if (_jsonDictionary.contains("cells"))
    {
        _cellsArray = TopicsOf(_jsonDictionary);
        _tableView->ReloadData();
    }
}

void HelpViewController::failedJSON()
{
    StopIndicator();
    _errorLabel->_visible = true;
}

void HelpViewController::onUpdatesTickets()
{
    _tableView->ReloadData();
}

// ---- the table ----

float HelpViewController::GetTextWidth() const
{
    // Row heights and labels both use this width; if they differed, a title could wrap to more
    // lines than its row has room for.
    return _tableView->GetUsableWidth() - 2.0f * Inset();
}

std::int32_t HelpViewController::GetSectionCount(_QNGUITable*)
{
    return 1;
}

std::int32_t HelpViewController::GetHeaderHeight(_QNGUITable*, std::int32_t)
{
    return 0;
}

_QNGUITableCell* HelpViewController::GetHeaderView(_QNGUITable*, std::int32_t)
{
    return nullptr;
}

std::int32_t HelpViewController::GetRowCount(_QNGUITable*, std::int32_t)
{
    return static_cast<std::int32_t>(_cellsArray.size());
}

std::int32_t HelpViewController::GetRowHeight(_QNGUITable*, std::int32_t, std::int32_t row)
{
    if (row < 0 || row >= static_cast<std::int32_t>(_cellsArray.size()))
        return 0;
    const std::string title = _cellsArray[static_cast<std::size_t>(row)]["title"].get<std::string>();
    const float height = MeasureHeight(title.c_str(), kSystemFont, kSystemFontSize, GetTextWidth());
    // The cast drops the fraction: a title 40.6 high with a padding of 20 gives 60, unless the
    // minimum is larger.
    return static_cast<std::int32_t>(std::max(kMinRowHeight, height + kRowPadding));
}

_QNGUITableCell* HelpViewController::ReuseCell(_QNGUITable* table, std::int32_t reuseId)
{
    // A reused cell still holds the label and separator of its former row. They are removed
    // because GetCell adds new ones each time.
    _QNGUITableCell* cell = table->DequeueReusableCell(reuseId);
    if (!cell)
        cell = table->CreateCell(reuseId);
    else
        cell->RemoveAllSubviews(true);
    MakeTappable(cell, new _QNDefaultTouchCallback<HelpViewController>(this, &HelpViewController::OnRowTapped));
    return cell;
}

void HelpViewController::MakeTappable(_QNGUITableCell* cell, _QNTouchCallback* callback)
{
    cell->_enabled = true;
    cell->_touchable = true;
    // Drags still reach the table, which scrolls.
    cell->_swallowTouches = false;
    cell->SetTouchUpInsideCallback(callback);
}

_QNGUITableCell* HelpViewController::GetCell(_QNGUITable* table, std::int32_t section, std::int32_t row)
{
    if (row < 0 || row >= static_cast<std::int32_t>(_cellsArray.size()))
        return nullptr;
    _QNGUITableCell* cell = ReuseCell(table, kTopicCell);
    const float width = table->GetUsableWidth();
    const float height = static_cast<float>(GetRowHeight(table, section, row));
    cell->SetSize(width, height);
    cell->SetBackgroundColor(kRowColour[0], kRowColour[1], kRowColour[2], 255.0f);
    // OnRowTapped finds the topic through this tag, so it must be set on every fill; a reused cell
    // carries its former row's number.
    cell->_tag = row;
    const std::string title = _cellsArray[static_cast<std::size_t>(row)]["title"].get<std::string>();
    _QNGUITextBox* label = MakeLabel(kSystemFont, kSystemFontSize, kText, true);
    label->SetText(title.c_str());
    label->FitToWidth(GetTextWidth());
    label->SetPosition(Inset(), std::trunc((height - label->GetHeight()) / 2.0f));
    cell->AddSubview(label);
    auto* separator = new _QNGUIComponent();
    separator->SetBackgroundColor(kSeparator[0], kSeparator[1], kSeparator[2], 255.0f);
    separator->SetSize(width - Inset(), 1.0f);
    // Starts at the text's left edge, runs to the cell's right edge and takes the row's last unit
    // of height.
    separator->SetPosition(Inset(), height - 1.0f);
    cell->AddSubview(separator);
    return cell;
}

bool HelpViewController::OnRowTapped(_QNGUIComponent* cell)
{
    if (cell)
        didSelectRow(cell->_tag);
    return true;
}

void HelpViewController::didSelectRow(std::int32_t row)
{
    // The row comes from a cell's tag and the list may have been replaced since, so the range is
    // checked again.
    if (row < 0 || row >= static_cast<std::int32_t>(_cellsArray.size()) || !GetNavigationController())
        return;
    screens::PlaySound("button_sound");
    // A copy: the pages pushed below keep what they show.
    const nlohmann::json topic = _cellsArray[static_cast<std::size_t>(row)];
    const std::string title = topic["title"].get<std::string>();
    std::string file;
    int32_t form = 0;
    // Read before the branches because a topic with a file passes its form on to the page. Without
    // one, `form` stays 0 and hasForm tells the page to ignore it.
    const bool hasForm = GetForm(topic, form);
    if (GetFile(topic, file))
    {
        OpenInAppBrowser(file.c_str());
        GetNavigationController()->pushViewController(new HelpPageViewController(title.c_str(), file, hasForm, form));
    }
    else if (hasForm)
        GetNavigationController()->openTicketForm(form);
    else
    {
        auto* level = new HelpViewController(title.c_str());
        // Set before the push, so the new level already has its rows when it appears. A topic
        // without "cells" opens as an empty table.
        level->setJSON(topic);
        GetNavigationController()->pushViewController(level);
    }
}

bool HelpViewController::onTicketsButtonClick(_QNGUIComponent*)
{
    screens::PlaySound("button_sound");
    if (GetNavigationController())
        GetNavigationController()->openTicketList();
    return true;
}
