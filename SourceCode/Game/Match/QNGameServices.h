#pragma once

#include "QNNetworkPacket.h"

#include <functional>
#include <memory>
#include <string>

class _QNConfig;
class _QNMyPlayer;

// What the game model asks of services it cannot link: the application root, the usage tracker,
// sound, the game-server client's session, the statistics store and the GUI manager. The application
// root installs the implementation; every default answers as if that service did not exist, so a
// game also runs in a test without an engine, and a service not built yet stays visibly absent.
// A question for the player on the GUI manager's alert queue.
struct _QNGameAlert {
    std::string title;
    std::string text;
    std::string leftButton;  // tag 0
    std::string rightButton; // tag 1
    int flags = 0;
    int userData = 0;
    // The pressed button's tag; may come after the round that asked is gone.
    std::function<void(int button)> answer;
};

class _QNGameServices
{
public:
    // Play counters of the statistics store: 0 and 1 for games against the computer at that level,
    // kHotseatCounters for two players on one device.
    static constexpr int kHotseatCounters = 2;
    // Kinds of the last finished match the store keeps.
    enum MatchKind { kComputerMatch = 0, kHotseatMatch = 1, kOnlineMatch = 2 };

    virtual ~_QNGameServices() = default;

    // Application root: the version text of error reports.
    virtual std::string GetAppVersion() { return {}; }

    // Usage tracker: counter 0 online, 1 computer, 2 one device, 3 nearby, 4 every game.
    virtual void CountGame(int counter) { (void)counter; }
    virtual void WriteCrashReport(const std::string& text) { (void)text; }

    // Sound: rate and volume factors 1.
    virtual void PlaySound(const char* name) { (void)name; }
    virtual void StopSound(const char* name) { (void)name; }

    // Game-server client: the signed-in account, null when nobody is signed in.
    virtual const _QNMyPlayer* GetSignedInPlayer() { return nullptr; }

    // Statistics store. False: there is no store, and the calls below do nothing.
    virtual bool HasStatisticsStore() { return false; }
    virtual void AddGame(int counters) { (void)counters; }
    virtual void AddWin(int counters) { (void)counters; }
    virtual void AddLoss(int counters) { (void)counters; }
    virtual void AddPlayTime(int counters, float seconds) { (void)counters; (void)seconds; }
    // Takes the record written by _QNMatchStatistics::Write.
    virtual void SetLastMatch(MatchKind kind, std::unique_ptr<_QNNetworkPacket> record) { (void)kind; (void)record; }
    virtual int GetFinishedMatchCount() { return 0; }
    virtual void SetFinishedMatchCount(int count) { (void)count; }
    virtual void SaveStatistics() {}

    // Server request queue: seconds that have passed on the game server since that server time.
    virtual float GetServerTimeSince(float serverSeconds) { (void)serverSeconds; return 0.0f; }
    // Global packet handlers: a new current game is set up (room events kept for it arrive now).
    virtual void OnGameCreated() {}

    // GUI manager.
    virtual bool IsAlertQueued() { return false; }
    virtual bool IsScreenShown(int kind) { (void)kind; return false; }
    virtual void SwitchScreen(int kind) { (void)kind; }
    // The restart intent (0x1000002) the menu answers with a new game of that mode.
    virtual void PostRestartIntent(int mode, bool positionEditor) { (void)mode; (void)positionEditor; }
    virtual void ShowNotEnoughMoneyAlert(const char* text) { (void)text; }
    virtual void ShowVoteAlert() {}
    virtual void ShowPlayOnlineOffer() {}
    virtual void HideChat() {}
    // The alert object queued as it is (EnqueueAlert); false when nothing was queued.
    virtual bool EnqueueAlert(_QNGameAlert alert) { (void)alert; return false; }
    // A message alert whose flags the manager chooses by the text (ShowMessageAlert).
    virtual bool ShowMessageAlert(_QNGameAlert alert) { (void)alert; return false; }
};

// The installed services, or the absent ones.
_QNGameServices& GameServices();
// The root installs its services at start and removes them (null) before it ends; not owned.
void InstallGameServices(_QNGameServices* services);

// The engine's options, or the defaults where there are none (tests, benchmarks).
const _QNConfig& GameOptions();
// Posts on the engine's event bus when there is one.
void PostGameBusEvent(int id, void* argument);
