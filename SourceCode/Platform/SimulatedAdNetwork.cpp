#include "SimulatedAdNetwork.h"

#include "QNLog.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

std::string Text(const nlohmann::json& object, const char* key, const char* fallback)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : fallback;
}

constexpr OverlayCanvas::Colour kBlack{0, 0, 0, 255};
constexpr OverlayCanvas::Colour kLight{0xF2, 0xF2, 0xF2, 255};
constexpr OverlayCanvas::Colour kMuted{0xA8, 0xB0, 0xBC, 255};
constexpr OverlayCanvas::Colour kRing{0x3C, 0x4A, 0x5C, 255};

}  // namespace

// ---- the sheet ----

void SimulatedAdSheet::Compose(OverlayCanvas& canvas, float unit)
{
    canvas.Fill(kBlack);
    const float centreX = float(canvas.Width()) / 2.0f;
    const float centreY = float(canvas.Height()) / 2.0f;
    canvas.DrawText(kTitle, OverlayCanvas::Weight::kBold, 28.0f * unit, centreX, centreY - 14.0f * unit, kLight);
    canvas.DrawText(_network + " network", OverlayCanvas::Weight::kRegular, 18.0f * unit, centreX, centreY + 22.0f * unit,
                    kMuted);
    const float margin = 16.0f * unit;
    if (_secondsLeft > 0) {
        const float size = 40.0f * unit;
        const float x = float(canvas.Width()) - margin - size;
        canvas.FillRoundedRect(x, margin, size, size, size / 2.0f, kRing);
        canvas.FillRoundedRect(x + 3.0f * unit, margin + 3.0f * unit, size - 6.0f * unit, size - 6.0f * unit,
                               size / 2.0f - 3.0f * unit, kBlack);
        canvas.DrawText(std::to_string(_secondsLeft), OverlayCanvas::Weight::kBold, 20.0f * unit, x + size / 2.0f,
                        margin + size / 2.0f, kLight);
        return;
    }
    const float width = 120.0f * unit, height = 44.0f * unit;
    _buttons = {{kClose, float(canvas.Width()) - margin - width, margin, width, height, false}};
    DrawButton(canvas, _buttons.front(), unit);
}

void SimulatedAdSheet::OnButton(const std::string& caption)
{
    if (caption == kClose)
        _ad.Close();
}

// ---- the network ----

SimulatedAdNetwork::SimulatedAdNetwork(Which which, nlohmann::json script)
    : _which(which), _script(script.is_array() ? std::move(script) : nlohmann::json::array())
{
}

nlohmann::json SimulatedAdNetwork::TakeScriptEntry()
{
    ++_loads;
    if (_position < _script.size() && _script[_position].is_object())
        return _script[_position++];
    if (_position < _script.size())
        ++_position;
    return nlohmann::json::object();
}

std::unique_ptr<AdNetworkAd> SimulatedAdNetwork::CreateAd(AdNetworkAd::Kind kind, const std::string& unitId,
                                                          const std::string& userId, AdNetworkListener* listener)
{
    return std::make_unique<SimulatedAd>(*this, kind, unitId, userId, listener);
}

// ---- one ad ----

SimulatedAd::SimulatedAd(SimulatedAdNetwork& network, Kind kind, std::string unitId, std::string userId,
                         AdNetworkListener* listener)
    : _network(network), _kind(kind), _unitId(std::move(unitId)), _userId(std::move(userId)), _listener(listener),
      _sheet(*this, network.GetName())
{
}

SimulatedAd::~SimulatedAd()
{
    for (MainLoop::Id id : _timers)
        MainLoop::sharedInstance()->CancelTimer(id);
}

void SimulatedAd::Later(double seconds, std::function<void()> task)
{
    MainLoop& loop = *MainLoop::sharedInstance();
    for (auto it = _timers.begin(); it != _timers.end();)
        it = loop.HasTimer(*it) ? std::next(it) : _timers.erase(it);
    _timers.insert(loop.AddTimer(seconds, false, std::move(task)));
}

void SimulatedAd::Load()
{
    if (_loading || _loaded)
        return;
    _loading = true;
    _entry = _network.TakeScriptEntry();
    const auto delay = _entry.find("delay");
    const double seconds = delay != _entry.end() && delay->is_number() ? std::clamp(delay->get<double>(), 0.0, 60.0)
                                                                       : SimulatedAdNetwork::kDefaultDelay;
    // Each notice is the last thing done: the listener may delete the ad.
    Later(seconds, [this] {
        _loading = false;
        if (_unitId.empty()) {
            _listener->AdFailedToLoad(this, "No ad unit is configured");
            return;
        }
        if (Text(_entry, "load", "loaded") == "failed") {
            _listener->AdFailedToLoad(this, Text(_entry, "error", "No fill"));
            return;
        }
        _loaded = true;
        _listener->AdLoaded(this);
    });
}

bool SimulatedAd::CanPresent(std::string* error) const
{
    const char* reason = !_loaded ? "The ad is not loaded" : _presented ? "The ad has been shown already" : nullptr;
    if (reason != nullptr && error != nullptr)
        *error = reason;
    return reason == nullptr;
}

void SimulatedAd::Present()
{
    if (!CanPresent(nullptr))
        return;
    _presented = true;
    if (Text(_entry, "present", "shown") == "failed") {
        Later(0.0, [this] { _listener->AdFailedToPresent(this, Text(_entry, "present_error", "Presentation failed")); });
        return;
    }
    _sheet.SetSecondsLeft(SimulatedAdNetwork::kCountdownSeconds);
    _sheet.Show();
    // Every second counted from the presentation itself, so the countdown does not drift.
    for (int second = 1; second <= SimulatedAdNetwork::kCountdownSeconds; ++second)
        Later(double(second), [this, second] { Tick(SimulatedAdNetwork::kCountdownSeconds - second); });
    Later(0.0, [this] {
        _listener->AdPresented(this);
        Later(0.0, [this] { _listener->AdImpression(this); });
    });
}

void SimulatedAd::Tick(int secondsLeft)
{
    _sheet.SetSecondsLeft(secondsLeft);
    if (secondsLeft > 0)
        return;
    // Watched to the end: a rewarded ad grants its reward now, and may be closed.
    if (_kind == kRewarded) {
        const auto reward = _entry.find("reward");
        const bool granted = reward == _entry.end() || !reward->is_boolean() || reward->get<bool>();
        _listener->AdRewarded(this, granted);
    }
}

void SimulatedAd::Close()
{
    if (!_sheet.IsShown())
        return;
    _sheet.Hide();
    Later(0.0, [this] { _listener->AdDismissed(this); });
}
