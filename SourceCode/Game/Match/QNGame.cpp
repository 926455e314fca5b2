/*
 * Creates, replaces, saves, replays and destroys the one current game, kept in g_QNGame. Each game
 * owns its time and its match, and publishes the time through g_QNGameTime while it lives.
 * CreateGame checks a record, closes and destroys the game in place, then sets up the new one;
 * LoadSavedMatch goes through it as well. OpenReplay builds its game by itself and skips Close, so
 * that a saved match outlives a replay. Pointers to a game go stale as soon as another is created
 * or opened.
 */
#include "QNGame.h"

#include "QNAtomicFile.h"
#include "QNBluetoothGame.h"
#include "QNConfig.h"
#include "QNFileManager.h"
#include "QNFormat.h"
#include "QNGameMode.h"
#include "QNGameServices.h"
#include "QNGameTime.h"
#include "QNInternetGame.h"
#include "QNLog.h"
#include "QNMatch.h"
#include "QNNetworkPacket.h"
#include "QNVariant.h"

// Owning pointer: CreateGame and OpenReplay fill it, DestroyGame deletes and clears it.
_QNGame* g_QNGame = nullptr;

namespace {

constexpr int kBoardScreen = 3;
// Usage counters of the tracker.
constexpr int kCounterOnline = 0;
constexpr int kCounterComputer = 1;
constexpr int kCounterHotseat = 2;
constexpr int kCounterNearby = 3;
// Counted for each created game on top of its mode's own counter.
constexpr int kCounterEvery = 4;

// Any mode other than Computer gets the two-player name, so callers must sort out the modes that
// are not saved.
const char* SavedMatchName(int mode)
{
    return mode == _QNGameMode::Computer ? "match_single.bin" : "match_two.bin";
}

} // namespace

_QNGame::_QNGame() : _time(std::make_unique<_QNGameTime>())
{
    // Published before the match is built, so the match's constructor already finds this game's
    // time.
    g_QNGameTime = _time.get();
    _match = std::make_unique<_QNMatch>();
}

_QNGame::~_QNGame()
{
    // The match goes first, while its time still exists and is still published.
    _match.reset();
    // Clears the global only if it is still this game's.
    if (g_QNGameTime == _time.get())
        g_QNGameTime = nullptr;
}

// CreateGame calls this on the game it replaces: giving up a computer or hotseat match also gives
// up its saved file.
void _QNGame::Close()
{
    // A replay never owned the interrupted match of its mode, and a computer-only game is never
    // saved: the file they name belongs to another match.
    const int mode = GetMode();
    if (IsReplay() || (mode != _QNGameMode::Computer && mode != _QNGameMode::Hotseat))
        return;
    DeleteSavedMatch(mode);
}

// False means the record could not be used; both callers then destroy the game.
bool _QNGame::SetUp(int mode, std::unique_ptr<_QNNetworkPacket> record, bool positionEditor)
{
    _match->_mode = mode;
    _match->_positionEditor = positionEditor;
    _match->_variant = GameOptions()._trainingVariant;
    _match->_matchLength = GameOptions()._matchLength;
    const bool ready = _match->Setup(std::move(record));
    // Started after Setup, so the time spent loading does not count in the first Update.
    _stopwatch.Start();
    return ready;
}

int _QNGame::GetMode() const
{
    return _match->_mode;
}

bool _QNGame::IsReplay() const
{
    // The match can be null here: the destructor's reset empties the pointer before the match
    // itself is destroyed.
    return _match != nullptr && _match->_replay;
}

void _QNGame::Update()
{
    _match->Update(_stopwatch.GetElapsed(true));
}

void _QNGame::SaveMatch()
{
    const int mode = GetMode();
    // Returning here leaves an earlier saved file untouched.
    if ((mode != _QNGameMode::Computer && mode != _QNGameMode::Hotseat) || _match->_finished || IsReplay() ||
        _match->StartsFromEditedPosition())
        return;
    const std::string path = GetDocumentsFile(SavedMatchName(mode));
    // Atomic: a failed save is logged and leaves the previous file whole.
    _match->WriteRecord()->SaveToFile(path.c_str());
}

// The fraction covers the record's whole span: with start 20 and end 120, 0.25 gives an offset of
// 25 and a seek point of 45.
void _QNGame::SeekReplay(float fraction)
{
    if (g_QNGameTime == nullptr || _replayPath.empty())
        return;
    const float start = g_QNGameTime->start;
    const float span = g_QNGameTime->end - start;
    const int mode = GetMode();
    // Copied, like the values above, because OpenReplay destroys this game and its members with
    // it.
    const std::string path = _replayPath;
    // Re-reads the record from its beginning: this game is gone afterwards.
    if (OpenReplay(mode, path, span * fraction) == nullptr)
        return;
    // The global now points to the new game's time, while start was read from the old one.
    g_QNGameTime->seekPoint = start + span * fraction;
    g_QNGame->GetMatch()->Start();
}

void _QNGame::RequestRestart()
{
    GameServices().PostRestartIntent(GetMode(), _match->StartsFromEditedPosition());
}

// Picks the game class by mode and leaves the rest to the overload below. Outside the online modes
// the record may be null.
_QNGame* CreateGame(int mode, std::unique_ptr<_QNNetworkPacket> record, bool positionEditor)
{
    if (_QNGameMode::IsOnline(mode)) {
        // The server's match record brings the players and the match: there is no online game without it.
        if (record == nullptr) {
            _QNLog::Instance().WriteFormat(_QNLog::Error, "No game of mode %d without the server's match record", mode);
            return nullptr;
        }
        return CreateGame([] { return std::make_unique<_QNInternetGame>(); }, mode, std::move(record), positionEditor);
    }
    if (mode == _QNGameMode::Nearby)
        return CreateGame([] { return std::make_unique<_QNBluetoothGame>(); }, mode, std::move(record), positionEditor);
    return CreateGame([] { return std::make_unique<_QNGame>(); }, mode, std::move(record), positionEditor);
}

_QNGame* CreateGame(const GameFactory& make, int mode, std::unique_ptr<_QNNetworkPacket> record, bool positionEditor)
{
    // An unreadable record starts nothing, and the current game goes on as it was.
    int32_t matchId = 0;
    // Checked before anything is torn down, which is what lets the current game survive a bad
    // record.
    if (record != nullptr && !_QNMatch::CheckRecord(*record, mode, &matchId)) {
        _QNLog::Instance().WriteFormat(_QNLog::Error, "No game of mode %d: its record cannot be read", mode);
        return nullptr;
    }
    // The server's record of the online match already current resumes it: no leave message for it.
    if (record != nullptr && _QNGameMode::IsOnline(mode))
        _QNInternetGame::ResumeCurrentMatch(matchId);
    // The old game is gone before the new one is made, so two never exist side by side.
    if (g_QNGame != nullptr) {
        g_QNGame->Close();
        DestroyGame();
    }
    // Set before SetUp, so code that runs during the set-up finds the new game as the current one.
    g_QNGame = make().release();
    // Unlike the check above, a failure here leaves no current game, since the old one is already
    // destroyed.
    if (!g_QNGame->SetUp(mode, std::move(record), positionEditor)) {
        _QNLog::Instance().WriteFormat(_QNLog::Error, "No game of mode %d: its record cannot be read", mode);
        DestroyGame();
        return nullptr;
    }
    // Online chat settings (emotes, the friend's conversation) come with online games.
    _QNGameServices& services = GameServices();
    switch (mode) {
    case _QNGameMode::Online:
        services.CountGame(kCounterOnline);
        break;
    case _QNGameMode::Computer:
        services.CountGame(kCounterComputer);
        break;
    case _QNGameMode::Hotseat:
        services.CountGame(kCounterHotseat);
        break;
    case _QNGameMode::Nearby:
        services.CountGame(kCounterNearby);
        break;
    default:
        break;
    }
    // A hotseat game thus adds one to counter 2 and one to counter 4; a mode without a case adds
    // to counter 4 alone.
    services.CountGame(kCounterEvery);
    services.OnGameCreated();
    services.SwitchScreen(kBoardScreen);
    return g_QNGame;
}

// Harmless without a game. The global still points to the game while its destructor runs.
void DestroyGame()
{
    delete g_QNGame;
    g_QNGame = nullptr;
}

std::string GetDocumentsFile(const char* name)
{
    if (g_QNFileManager != nullptr)
        return g_QNFileManager->GetDocumentsPath(name).get();
    // Without a file manager the path is put together by hand, so saved matches can be found
    // before one exists.
    return _QNFileManager::DocumentsFolder() + "/" + name;
}

bool SavedMatchExists(int two)
{
    return _QNFileManager::FileExists(GetDocumentsFile(SavedMatchName(two != 0 ? 1 : 0)).c_str());
}

// Close passes its mode as the flag, so this relies on Computer being 0 and Hotseat not.
void DeleteSavedMatch(int two)
{
    _QNFileManager::RemovePath(GetDocumentsFile(SavedMatchName(two != 0 ? 1 : 0)).c_str());
}

_QNGame* LoadSavedMatch(int two)
{
    const int mode = two != 0 ? _QNGameMode::Hotseat : _QNGameMode::Computer;
    const std::string path = GetDocumentsFile(SavedMatchName(mode));
    _QNAtomicFile::RemoveStaleTemporaries(path);  // of a save killed half-way
    if (!_QNFileManager::FileExists(path.c_str()))
        return nullptr;
    std::unique_ptr<_QNNetworkPacket> record(_QNNetworkPacket::LoadHeaderFile(path.c_str()));
    if (record == nullptr) {
        // Perhaps only for now (permissions, a full disk): the match stays for a later try.
        _QNLog::Instance().WriteFormat(_QNLog::Error, "Cannot open the interrupted match %s", path.c_str());
        return nullptr;
    }
    // The record is loaded by now; CreateGame closes the current game, and that can delete this
    // very file.
    _QNGame* game = CreateGame(mode, std::move(record), false);
    if (game == nullptr)
        _QNLog::Instance().WriteFormat(_QNLog::Error, "The interrupted match %s is unreadable and is deleted", path.c_str());
    // Removed either way: a resumed match is written again by SaveMatch, and an unreadable one
    // would fail at each try.
    _QNFileManager::RemovePath(path.c_str());
    return game;
}

// An unreadable file returns before the current game is touched; a record that fails in SetUp
// leaves no game at all. The match is not started here: SeekReplay does that itself after its
// call.
_QNGame* OpenReplay(int mode, const std::string& path, float startOffset)
{
    const std::string file = path.empty() ? GetDocumentsFile(ArchiveName(mode)) : path;
    // Only our own archive: a file named from outside may sit among files that are not ours.
    if (path.empty())
        _QNAtomicFile::RemoveStaleTemporaries(file);
    std::unique_ptr<_QNNetworkPacket> record(_QNNetworkPacket::LoadHeaderFile(file.c_str()));
    if (record == nullptr) {
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "No replay: cannot read %s", file.c_str());
        return nullptr;
    }
    // Without Close: the interrupted match of the mode survives a replay.
    DestroyGame();
    // A plain game whatever the mode, so replaying a nearby match never involves the link.
    // Bypassing CreateGame also leaves the usage counters alone.
    g_QNGame = new _QNGame;
    g_QNGame->_replayPath = file;
    _QNMatch& match = *g_QNGame->GetMatch();
    match._startOffset = startOffset;
    // A negative offset opens the record as an ordinary game, neither replay nor view-only; 0 is
    // already a replay, from the beginning. The flags are in place before SetUp takes the record.
    if (startOffset >= 0.0f) {
        match._replay = true;
        match._viewOnly = true;
    }
    if (!g_QNGame->SetUp(mode, std::move(record), false)) {
        _QNLog::Instance().WriteFormat(_QNLog::Error, "No replay: %s is unreadable", file.c_str());
        DestroyGame();
        return nullptr;
    }
    _QNGameServices& services = GameServices();
    // Seeking comes through here again and again with the board already shown.
    if (!services.IsScreenShown(kBoardScreen))
        services.SwitchScreen(kBoardScreen);
    return g_QNGame;
}

const char* GetVariantName(int variant)
{
    // Indexed by variant number, so the order must follow _QNVariant. A variant added without a
    // key here would leave a null entry.
    static constexpr const char* kKeys[_QNVariant::Count] = {"NardeName",   "BackgammonName",  "NackgammonName",
                                                             "OldEnglishName", "TavlaName", "NardegammonName",
                                                             "FreeStyleName"};
    // An unknown number gets the Backgammon name instead of reading past the table.
    return LookupText(_QNVariant::IsValid(variant) ? kKeys[variant] : kKeys[_QNVariant::Backgammon]);
}

std::vector<int> GetEnabledVariants()
{
    return GameOptions().GetEnabledVariants();
}

std::string GetEnabledVariantNames()
{
    std::string names;
    // Narde-like variants share one entry, named after the first enabled: two of them around
    // Backgammon give the first one's name, then Backgammon.
    bool nardeNamed = false;
    for (int variant : GetEnabledVariants()) {
        if (_QNVariant::IsNardeLike(variant)) {
            if (nardeNamed)
                continue;
            nardeNamed = true;
        }
        if (!names.empty())
            names += ", ";
        names += GetVariantName(variant);
    }
    return names;
}
