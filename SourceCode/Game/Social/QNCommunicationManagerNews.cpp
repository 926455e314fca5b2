/*
 * Fetches the in-game news over HTTP, turns the JSON replies into units of _newsChannel and sends
 * the player's survey votes. A request starts from an address template in the settings, and its
 * reply comes back through a member callback. CheckNews and RequestNews share one query slot,
 * _newsQuery, so a new news request replaces the one in flight, while votes are tracked side by
 * side in _voteQueries. Both news replies go through ReadNewsReply, which adds units whose ids the
 * channel lacks. A check empties the channel first and may then open a presentation, whereas a
 * page adds to what is there.
 */
#include "QNCommunicationManager.h"

#include "DeviceIdentity.h"
#include "QNCheckedFormat.h"
#include "QNClock.h"
#include "QNConfig.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFormat.h"
#include "QNGUI.h"
#include "QNGUIManager.h"
#include "QNHTTPManager.h"
#include "QNHTTPQuery.h"
#include "QNHTTPQueryCallback.h"
#include "QNLocalization.h"
#include "QNLog.h"
#include "QNNewsMessage.h"
#include "QNSettings.h"
#include "QNSurveyMessage.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace
{
// A blank path counts as a missing one, so clearing an entry in the settings turns its request
// off: callers send nothing when this returns null.
const char* NewsTemplate(const char* entry)
{
    const char* path = g_QNSettings != nullptr ? g_QNSettings->GetValue(_QNSettings::kSources, entry, "path") : nullptr;
    return path != nullptr && path[0] != '\0' ? path : nullptr;
}

// Null when there is no localization or its code is empty; CheckNews and RequestNews then give up
// before filling a template.
const char* LanguageCode()
{
    return g_QNLocalization != nullptr && !g_QNLocalization->GetCode().empty() ? g_QNLocalization->GetCode().c_str()
                                                                              : nullptr;
}

// The device id, or nothing when none is stored.
std::optional<std::string> DeviceId()
{
    std::optional<std::string> id = LoadDeviceId();
    if (id && id->empty())
        id.reset();
    return id;
}

// A template filled by the checked formatter; nothing (logged by entry name only, as a filled
// address may carry the device id) when its conversions do not match.
std::optional<std::string> FillTemplate(const char* entry, const char* format,
                                        std::initializer_list<_QNFormatValue> values)
{
    std::optional<std::string> url = _QNCheckedFormat::Fill(format, values);
    if (!url)
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "The template %s does not match its values; no request", entry);
    return url;
}

// A JSON number that fits the type; nothing for another JSON type or a value outside.
template <class T>
std::optional<T> NumberValue(const nlohmann::json& value)
{
    if (!value.is_number())
        return std::nullopt;
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Written as a negated range test so that a NaN, for which both comparisons are false, is
        // refused too. The cast then drops the fraction: for int32_t, 3.9 gives 3, while
        // 3000000000.0 is out of range and gives nothing.
        if (!(number >= double(std::numeric_limits<T>::min()) && number <= double(std::numeric_limits<T>::max())))
            return std::nullopt;
        return static_cast<T>(number);
    }
    // Unsigned values have a branch of their own because one above the int64_t maximum would turn
    // negative if it were read as int64_t, and could then pass the range test below.
    if (value.is_number_unsigned()) {
        const uint64_t number = value.get<uint64_t>();
        if (number > uint64_t(std::numeric_limits<T>::max()))
            return std::nullopt;
        return static_cast<T>(number);
    }
    const int64_t number = value.get<int64_t>();
    if (number < int64_t(std::numeric_limits<T>::min()) || number > int64_t(std::numeric_limits<T>::max()))
        return std::nullopt;
    return static_cast<T>(number);
}

// The number of the element's key, as NumberValue reads it.
template <class T>
std::optional<T> Number(const nlohmann::json& element, const char* key)
{
    const auto it = element.find(key);
    return it != element.end() ? NumberValue<T>(*it) : std::nullopt;
}

// The pointer leads into the element itself, so it holds while the parsed document lives and is
// not changed. Null when the key is absent or its value is no string.
const std::string* Text(const nlohmann::json& element, const char* key)
{
    const auto it = element.find(key);
    return it != element.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// The strings of a list; other elements are left out. Null when the key is absent or no list.
const nlohmann::json* List(const nlohmann::json& element, const char* key)
{
    const auto it = element.find(key);
    return it != element.end() && it->is_array() ? &*it : nullptr;
}

// Gives a null value for an empty or oversized reply and a discarded one for bad JSON, as the
// parser is told not to throw. Neither is an object, so the callers' is_object test covers both.
nlohmann::json ParseReply(const _QNHTTPQuery* query)
{
    const char* bytes = query->GetResponseBytes();
    const int64_t length = query->GetResponseLength();
    if (bytes == nullptr || length <= 0 || length > _QNCommunicationManager::kMaxNewsReply)
        return nlohmann::json();
    return nlohmann::json::parse(bytes, bytes + length, nullptr, false);
}
} // namespace

// Cancels the news request in flight before it stores the new id; otherwise the old id would be
// lost and its query could no longer be cancelled. g_QNHTTPManager is used without a test, so
// callers must have checked it.
void _QNCommunicationManager::IssueNewsRequest(const std::string& url,
                                               void (_QNCommunicationManager::*reply)(_QNHTTPQuery*, int))
{
    CancelNewsRequest();
    _newsQuery = g_QNHTTPManager->Get(url.c_str(), new _QNDefaultHTTPQueryCallback<_QNCommunicationManager>(this, reply),
                                      true, 0);
}

void _QNCommunicationManager::CheckNews()
{
    const float now = _QNClock::Now();
    if (now - _lastNewsCheck < kNewsCheckSeconds)
        return;
    // Set before the tests below, so a call that finds no language, template or channel also waits
    // the full interval before the next try.
    _lastNewsCheck = now;
    const char* code = LanguageCode();
    const char* format = NewsTemplate("CheckNewsUrl");
    if (code == nullptr || format == nullptr || g_QNHTTPManager == nullptr || !_newsChannel)
        return;
    // The saved presentation time is the starting point just while the channel is empty. With
    // units at 100, 300 and 200 the request carries 300, even if the saved time is 500.
    int64_t newest = g_QNConfig != nullptr ? g_QNConfig->GetLastPresentationTime() : 0;
    if (!_newsChannel->GetUnits().empty()) {
        newest = _newsChannel->GetUnits().front()->GetTime();
        for (const auto& unit : _newsChannel->GetUnits())
            newest = std::max(newest, unit->GetTime());
    }
    const std::optional<std::string> url =
        FillTemplate("CheckNewsUrl", format, {code, static_cast<long long>(newest), kNewsCheckDays});
    if (url)
        IssueNewsRequest(*url, &_QNCommunicationManager::OnCheckReply);
}

void _QNCommunicationManager::OnCheckReply(_QNHTTPQuery* query, int status)
{
    _newsQuery = 0;
    if (status != _QNHTTPQuery::kDone || !_newsChannel)
        return;
    // ReadNewsReply skips ids that the channel already holds, so without this clearing a changed
    // item would keep its old text.
    _newsChannel->ClearUnits();
    ReadNewsReply(query->GetResponseBytes(), query->GetResponseLength());
    // Until a presentation time has been saved, the fetched news arrives already read. This must
    // come before ShowNextPresentation, which can raise that time from 0.
    if (g_QNConfig == nullptr || g_QNConfig->GetLastPresentationTime() == 0)
        _newsChannel->MarkAllRead();
    ShowNextPresentation();
    if (g_QNEventBus != nullptr)
        g_QNEventBus->Post(kEventNewsFinished, nullptr);
}

void _QNCommunicationManager::RequestNews(int64_t time)
{
    const char* code = LanguageCode();
    const char* format = NewsTemplate("RequestNewsUrl");
    if (code == nullptr || format == nullptr || g_QNHTTPManager == nullptr)
        return;
    std::optional<std::string> url = FillTemplate("RequestNewsUrl", format, {code, static_cast<long long>(time)});
    if (!url)
        return;
    // The device id is optional here, unlike in the vote, and is appended after the checked fill.
    // The template must therefore already hold a query part for the ampersand to continue.
    if (const std::optional<std::string> device = DeviceId())
        url = *url + "&udid=" + *device;
    IssueNewsRequest(*url, &_QNCommunicationManager::OnPageReply);
}

void _QNCommunicationManager::OnPageReply(_QNHTTPQuery* query, int status)
{
    _newsQuery = 0;
    if (status == _QNHTTPQuery::kFailed || status == _QNHTTPQuery::kTimedOut) {
        // The status travels as the pointer's own value, so a listener has to read it as a number
        // and must not dereference it. A finished page posts null instead.
        if (g_QNEventBus != nullptr)
            g_QNEventBus->Post(kEventNewsFinished, reinterpret_cast<void*>(static_cast<intptr_t>(status)));
        return;
    }
    if (status != _QNHTTPQuery::kDone)
        return;
    ReadNewsReply(query->GetResponseBytes(), query->GetResponseLength());
    if (g_QNEventBus != nullptr)
        g_QNEventBus->Post(kEventNewsFinished, nullptr);
}

void _QNCommunicationManager::CancelNewsRequest()
{
    if (_newsQuery != 0 && g_QNHTTPManager != nullptr)
        g_QNHTTPManager->Cancel(_newsQuery, false);
    _newsQuery = 0;
}

// Cancels everything that could still call back into this object: the news request and the votes
// on their way.
void _QNCommunicationManager::DropNewsQueries()
{
    CancelNewsRequest();
    if (g_QNHTTPManager != nullptr)
        for (int64_t id : _voteQueries)
            g_QNHTTPManager->Cancel(id, false);
    _voteQueries.clear();
}

void _QNCommunicationManager::ReadNewsReply(const char* bytes, int64_t length)
{
    if (!_newsChannel || bytes == nullptr || length <= 0 || length > kMaxNewsReply)
        return;
    const nlohmann::json reply = nlohmann::json::parse(bytes, bytes + length, nullptr, false);
    if (!reply.is_object())
        return;
    const nlohmann::json* items = List(reply, "array");
    if (items == nullptr)
        return;
    size_t examined = 0;
    for (const nlohmann::json& element : *items) {
        // Elements are counted before they are checked, so malformed and duplicate ones use up the
        // allowance too and a long list of junk still ends the loop.
        if (examined++ == kMaxNewsItems)
            break;
        if (!element.is_object())
            continue;
        const std::optional<int32_t> type = Number<int32_t>(element, "type");
        const std::optional<int32_t> id = Number<int32_t>(element, "id");
        const std::optional<int64_t> time = Number<int64_t>(element, "published_date");
        // An element needs all three numbers. Of two elements with the same id in one reply the
        // first wins, because the second already finds its unit.
        if (!type || !id || !time || _newsChannel->FindUnit(*id) != nullptr)
            continue;
        _QNNewsMessage* unit = nullptr;
        // Types 0 and 2 both become news units, and 2 is then marked as a presentation. Type 1 is
        // a survey, and an element of another type is skipped.
        if (*type == 0 || *type == 2) {
            unit = _newsChannel->AddNewsUnit(*id, 0, nullptr, *time, 0);
            if (*type == 2)
                unit->SetKind(_QNBaseCommunicationUnit::kPresentation);
        } else if (*type == 1) {
            _QNSurveyMessage* survey =
                _newsChannel->AddSurveyUnit(*id, nullptr, *time, Number<int32_t>(element, "duration").value_or(0));
            const std::optional<int32_t> vote = Number<int32_t>(element, "vote");
            // A missing or negative vote leaves the survey open; 0 is a real answer, so the test
            // is for >= 0.
            if (vote && *vote >= 0) {
                survey->SetVoted(true);
                survey->SetAnswer(*vote);
            }
            if (const nlohmann::json* answers = List(element, "votes"))
                for (const nlohmann::json& answer : *answers)
                    if (answer.is_string())
                        survey->GetAnswers().push_back(answer.get<std::string>());
            unit = survey;
        } else {
            continue;
        }
        if (const nlohmann::json* images = List(element, "images")) {
            // A list in the reply replaces the unit's images, even when it is empty; without the
            // key they stay as they were.
            unit->GetImages().clear();
            for (const nlohmann::json& image : *images)
                if (image.is_string())
                    unit->GetImages().push_back(image.get<std::string>());
        }
        if (const std::string* message = Text(element, "message"))
            unit->SetText(message->c_str());
        if (const std::string* title = Text(element, "title"))
            unit->SetTitle(title->c_str());
    }
    // Units were added in the order of the reply, so the channel is sorted once, after the last of
    // them.
    _newsChannel->SortUnits();
}

void _QNCommunicationManager::ShowNextPresentation()
{
    // While one is open the next waits: marked now it would count as shown and never be seen.
    if (!_newsChannel || g_QNGUIManager == nullptr || g_QNGUIManager->GetPresenter() != nullptr)
        return;
    for (const auto& unit : _newsChannel->GetUnits()) {
        // On a presentation kUnitBlackListed serves as the mark for already shown, so each call
        // moves on to the next unmarked one.
        if (unit->GetKind() != _QNBaseCommunicationUnit::kPresentation || unit->HasFlag(kUnitBlackListed))
            continue;
        unit->SetFlag(kUnitBlackListed, true);
        // The saved time never goes back: showing a presentation from 200 when 500 is stored
        // leaves 500.
        if (g_QNConfig != nullptr)
            g_QNConfig->SetLastPresentationTime(std::max(g_QNConfig->GetLastPresentationTime(), unit->GetTime()));
        std::vector<_QNPresenterPage> pages;
        // The cast relies on ReadNewsReply, which gives the presentation kind just to units made
        // by AddNewsUnit.
        for (const std::string& image : static_cast<const _QNNewsMessage&>(*unit).GetImages()) {
            pages.emplace_back();
            pages.back().image = image;
        }
        g_QNGUIManager->ShowPresenter(std::move(pages));
        return;
    }
}

// Sends the vote but leaves the survey untouched; OnVoteReply marks it once the server has
// answered. Without a template or a device id nothing is sent.
void _QNCommunicationManager::VoteSurvey(int32_t surveyId, int32_t answer)
{
    const char* format = NewsTemplate("VoteSurveyUrl");
    const std::optional<std::string> device = format != nullptr ? DeviceId() : std::nullopt;
    if (!device || g_QNHTTPManager == nullptr)
        return;
    const std::optional<std::string> url = FillTemplate("VoteSurveyUrl", format, {*device, surveyId, answer});
    if (!url)
        return;
    _voteQueries.push_back(g_QNHTTPManager->Get(
        url->c_str(), new _QNDefaultHTTPQueryCallback<_QNCommunicationManager>(this, &_QNCommunicationManager::OnVoteReply),
        true, 0));
}

void _QNCommunicationManager::OnVoteReply(_QNHTTPQuery* query, int status)
{
    // A progress call must leave before the erase below, or a vote still running would drop out of
    // _voteQueries and could not be cancelled.
    if (status == _QNHTTPQuery::kProgress)
        return;
    // This query's votes are over; the others stay cancellable by the destructor.
    _voteQueries.erase(std::remove_if(_voteQueries.begin(), _voteQueries.end(),
                                      [query](int64_t id) { return query->HasCallback(id); }),
                       _voteQueries.end());
    if (status != _QNHTTPQuery::kDone || !_newsChannel)
        return;
    const nlohmann::json reply = ParseReply(query);
    if (!reply.is_object())
        return;
    const std::optional<int32_t> vote = Number<int32_t>(reply, "vote");
    const std::optional<int32_t> id = Number<int32_t>(reply, "news_id");
    if (!vote || !id)
        return;
    _QNBaseCommunicationUnit* unit = _newsChannel->FindUnit(*id);
    if (unit == nullptr || unit->GetKind() != _QNBaseCommunicationUnit::kSurvey)
        return;
    // The kind test above is what makes this cast valid. The stored answer is the one the server
    // reports, which need not be the one that was sent.
    auto* survey = static_cast<_QNSurveyMessage*>(unit);
    survey->SetVoted(true);
    survey->SetAnswer(*vote);
    if (g_QNGUIManager != nullptr && g_QNGUI != nullptr)
        g_QNGUIManager->ShowToast(LookupText("YourVoteAccepted"), true, g_QNGUI->GetScreenWidth() / 2.0f,
                                  g_QNGUI->GetScreenHeight() / 2.0f, 5.0f, 255.0f, 255.0f, 255.0f, 255.0f);
}

std::optional<std::string> _QNCommunicationManager::SurveyResultsUrl(int32_t surveyId)
{
    const char* format = NewsTemplate("GetSurveyResultsUrl");
    const std::optional<std::string> device = format != nullptr ? DeviceId() : std::nullopt;
    if (!device)
        return std::nullopt;
    return FillTemplate("GetSurveyResultsUrl", format, {*device, surveyId});
}

std::optional<_QNCommunicationManager::SurveyResults> _QNCommunicationManager::ReadSurveyResults(
    const _QNHTTPQuery* query)
{
    const nlohmann::json reply = ParseReply(query);
    if (!reply.is_object())
        return std::nullopt;
    const std::optional<int32_t> vote = Number<int32_t>(reply, "vote");
    const std::optional<int32_t> id = Number<int32_t>(reply, "news_id");
    const nlohmann::json* counts = List(reply, "results");
    // A list that is too long is refused whole, not cut as in ReadNewsReply.
    if (!vote || !id || counts == nullptr || counts->size() > kMaxNewsItems)
        return std::nullopt;
    SurveyResults results;
    results.vote = *vote;
    results.surveyId = *id;
    for (const nlohmann::json& count : *counts) {
        const std::optional<int64_t> value = NumberValue<int64_t>(count);
        // One bad count rejects the whole reply, because position carries meaning: leaving the
        // text out of [5, "x", 7] would move 7 from index 2 to index 1.
        if (!value || *value < 0)
            return std::nullopt;
        results.counts.push_back(*value);
    }
    return results;
}
