#pragma once

#include "AdNetwork.h"
#include "MainLoop.h"
#include "PlatformOverlay.h"

#include <nlohmann/json.hpp>

#include <set>
#include <string>

class SimulatedAd;

// A full-screen ad as the simulation shows it: black, "Advertisement (simulated)", the network, and
// a countdown after which it can be closed.
class SimulatedAdSheet final : public PlatformOverlay
{
public:
    static constexpr const char* kTitle = "Advertisement (simulated)";
    static constexpr const char* kClose = "Close";

    SimulatedAdSheet(SimulatedAd& ad, std::string network) : _ad(ad), _network(std::move(network)) {}
    void SetSecondsLeft(int seconds)
    {
        _secondsLeft = seconds;
        Invalidate();
    }
    int GetSecondsLeft() const { return _secondsLeft; }

    void Compose(OverlayCanvas& canvas, float unit) override;
    void OnButton(const std::string& caption) override;
    bool IsOpaque() const override { return true; }

private:
    SimulatedAd& _ad;
    std::string _network;
    int _secondsLeft = 0;
};

// One of the two simulated networks of the development configuration ("primary" and "secondary").
// Loads follow the developer file's script for the network, one entry per load in order, then
// succeed: {"load": "loaded" or "failed", "delay": SECONDS (0.5), "error": TEXT,
// "present": "shown" or "failed", "reward": false}. A shown ad covers the view with its sheet, counts
// 5 s down, grants its reward (rewarded ads) and closes when "Close" is pressed.
class SimulatedAdNetwork final : public AdNetwork
{
public:
    static constexpr double kDefaultDelay = 0.5;
    static constexpr int kCountdownSeconds = 5;

    SimulatedAdNetwork(Which which, nlohmann::json script);

    void Start() override { ++_starts; }
    std::unique_ptr<AdNetworkAd> CreateAd(AdNetworkAd::Kind kind, const std::string& unitId, const std::string& userId,
                                          AdNetworkListener* listener) override;

    Which GetWhich() const { return _which; }
    const char* GetName() const { return _which == kPrimary ? "primary" : "secondary"; }
    int GetStarts() const { return _starts; }
    int GetLoads() const { return _loads; }
    // The next load's entry of the script (an empty object once it is used up).
    nlohmann::json TakeScriptEntry();

private:
    Which _which;
    nlohmann::json _script;
    size_t _position = 0;
    int _starts = 0;
    int _loads = 0;
};

class SimulatedAd final : public AdNetworkAd
{
public:
    SimulatedAd(SimulatedAdNetwork& network, Kind kind, std::string unitId, std::string userId,
                AdNetworkListener* listener);
    ~SimulatedAd() override;

    Kind GetKind() const override { return _kind; }
    const std::string& GetUserId() const override { return _userId; }
    void Load() override;
    bool IsLoaded() const override { return _loaded; }
    bool CanPresent(std::string* error) const override;
    void Present() override;

    // The player closed the sheet.
    void Close();
    const SimulatedAdSheet& GetSheet() const { return _sheet; }

private:
    void Later(double seconds, std::function<void()> task);
    void Tick(int secondsLeft);

    SimulatedAdNetwork& _network;
    Kind _kind;
    std::string _unitId;
    std::string _userId;
    AdNetworkListener* _listener;
    nlohmann::json _entry;
    bool _loading = false;
    bool _loaded = false;
    bool _presented = false;
    std::set<MainLoop::Id> _timers;
    SimulatedAdSheet _sheet;
};
