/*
 * Fans the reports on one transfer out to its callbacks, which may cancel entries or the query
 * itself meanwhile. Start gives the platform client the URL, the query and its serial. Deliver
 * then walks the callbacks, and a count of running deliveries postpones deletions until the
 * outermost one ends.
 */
#include "QNHTTPQuery.h"

#include "HTTPClient.h"
#include "QNCallback.h"
#include "QNHTTPQueryCallback.h"
#include "QNTimerManager.h"

_QNHTTPQuery::_QNHTTPQuery(const std::string& url, uint64_t serial) : _url(url), _serial(serial) {}

_QNHTTPQuery::~_QNHTTPQuery()
{
    _timeout.Cancel();
    for (auto& [id, callback] : _callbacks)
        delete callback;
    for (_QNHTTPQueryCallback* callback : _removed)
        delete callback;
}

void _QNHTTPQuery::Start()
{
    SetFlag(kInProgress, true);
    HTTPClient::sharedInstance()->Get(_url, this, _serial, HasFlag(kProxyAllowed));
}

void _QNHTTPQuery::Abort() { HTTPClient::sharedInstance()->AbortRequestByQuery(this); }

void _QNHTTPQuery::Deliver(int status)
{
    // Any report, progress included, ends the time-out, so it covers only the wait for the first
    // one.
    _timeout.Cancel();
    _timeout.Reset();
    if (HasFlag(kTimedOutFlag))
        return;
    ++_delivering;
    // The loop runs over a copy of the ids because callbacks may change the map; each id is looked
    // up again before its call.
    std::vector<int64_t> ids;
    for (const auto& [id, callback] : _callbacks)
        ids.push_back(id);
    for (int64_t id : ids)
    {
        if (_discarded)
            break; // aborted by a callback: the others are dropped unheard
        auto it = _callbacks.find(id);
        if (it != _callbacks.end())
            it->second->Invoke(this, status);
    }
    if (--_delivering == 0)
    {
        for (_QNHTTPQueryCallback* callback : _removed)
            delete callback;
        _removed.clear();
    }
}

void _QNHTTPQuery::SetTimeout(int seconds)
{
    if (seconds <= 0 || !g_QNTimerManager)
        return;
    _timeout.Cancel();
    _timeout = g_QNTimerManager->Schedule(new _QNDefaultCallback<_QNHTTPQuery>(this, &_QNHTTPQuery::OnTimeout),
                                          nullptr, false, static_cast<float>(seconds));
}

void _QNHTTPQuery::OnTimeout(void*)
{
    _timeout.Reset();
    if (HasFlag(kTimedOutFlag))
        return;
    Deliver(kTimedOut);
    // Set only after the delivery, since Deliver returns early once this flag is present.
    SetFlag(kTimedOutFlag, true);
    if (_discarded)
        delete this; // a listener aborted the query while hearing of the time-out
}

void _QNHTTPQuery::AddCallback(int64_t id, _QNHTTPQueryCallback* callback) { _callbacks[id] = callback; }

bool _QNHTTPQuery::RemoveCallback(int64_t id)
{
    auto it = _callbacks.find(id);
    if (it == _callbacks.end())
        return false;
    if (_delivering > 0)
        _removed.push_back(it->second); // it may be the one running right now
    else
        delete it->second;
    _callbacks.erase(it);
    return true;
}

nlohmann::json _QNHTTPQuery::GetJSON() const
{
    if (!_responseBytes || _responseLength <= 0)
        return nullptr;
    // Exceptions are switched off, so a parse failure comes back as a discarded value.
    nlohmann::json value = nlohmann::json::parse(_responseBytes, _responseBytes + _responseLength, nullptr, false, false);
    if (value.is_discarded())
        return nullptr;
    return value;
}
