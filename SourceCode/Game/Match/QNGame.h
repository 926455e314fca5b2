#pragma once

#include "QNClock.h"
#include "QNNetworkPacket.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class _QNBaseGameEvent;
struct _QNGameTime;
class _QNMatch;

// The current game: at most one exists. It owns the match and the game-time record and drives the
// match once per frame with its own stopwatch.
class _QNGame
{
public:
    // Makes its game-time record the global one, and the match.
    _QNGame();
    // Deletes the match and the game-time record (the global becomes null when it was this one).
    virtual ~_QNGame();
    _QNGame(const _QNGame&) = delete;
    _QNGame& operator=(const _QNGame&) = delete;

    // The game is abandoned for a new one: its interrupted-match file goes with it.
    virtual void Close();
    // Networked games send the events of the sides played on this device; a game on one device
    // has nobody to send them to.
    virtual void SendEvent(_QNBaseGameEvent& event) { (void)event; }

    // The match takes the mode, the editor flag and the options' variant and length, and is set up.
    // False when the record cannot be read.
    bool SetUp(int mode, std::unique_ptr<_QNNetworkPacket> record, bool positionEditor);
    int GetMode() const;
    bool IsReplay() const;
    // The real time since the last call drives the match.
    void Update();
    // The interrupted match of one-device play, for the application leaving the foreground or
    // ending: only modes 0 and 1, neither finished, a replay nor started from an edited position.
    void SaveMatch();
    // Replays the record from its start up to `fraction` (0..1) of its span in one step.
    void SeekReplay(float fraction);
    // Asks the menu for a new game of this mode (intent 0x1000002).
    void RequestRestart();

    _QNMatch* GetMatch() const { return _match.get(); }
    const std::string& GetReplayPath() const { return _replayPath; }

protected:
    std::unique_ptr<_QNGameTime> _time;
    std::unique_ptr<_QNMatch> _match;
    _QNClock _stopwatch;
    std::string _replayPath; // empty: not opened from a record file

    friend _QNGame* OpenReplay(int mode, const std::string& path, float startOffset);
};

// The current game; null while there is none.
extern _QNGame* g_QNGame;

// Closes and deletes the current game, then makes the game of the mode current and sets it up;
// the board screen is requested. Null (and nothing changes) for a mode whose game is not built.
_QNGame* CreateGame(int mode, std::unique_ptr<_QNNetworkPacket> record = nullptr, bool positionEditor = false);
// The same with the game made by `make` once the old game is gone (network games, tests).
using GameFactory = std::function<std::unique_ptr<_QNGame>()>;
_QNGame* CreateGame(const GameFactory& make, int mode, std::unique_ptr<_QNNetworkPacket> record, bool positionEditor);
// Deletes the current game without closing it (engine shutdown).
void DestroyGame();

// The interrupted-match file "match_two.bin" (two nonzero) or "match_single.bin".
bool SavedMatchExists(int two);
// Restores it as the current game (mode 1 for "two", 0 for "single"); the file is deleted once
// read, also when it turned out unreadable, but kept when it could not be opened. Null when no
// game was made.
_QNGame* LoadSavedMatch(int two);
void DeleteSavedMatch(int two);
// The replay of a record file: `path`, or the archive of the mode when empty. Null (and the
// current game stays) when the file cannot be read. A negative offset opens it as a live match.
_QNGame* OpenReplay(int mode, const std::string& path, float startOffset);
// The documents folder's file of that name.
std::string GetDocumentsFile(const char* name);

// The localised name of a variant; any unknown variant is named Backgammon.
const char* GetVariantName(int variant);
// The options' chosen variants that the quick game offers; [5, 0] or [1] when none remain.
std::vector<int> GetEnabledVariants();
// Their names joined with ", "; Narde and Nardegammon are named once.
std::string GetEnabledVariantNames();
