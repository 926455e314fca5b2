/*
 * Runs the one current game, held in g_QNGame, and supplies the variant names shown to the player.
 * CreateGame closes and deletes a previous game, builds and sets up the new one, counts it and
 * switches to the board screen; DestroyGame ends it. The game owns its clock and its match: SetUp
 * fills the match from the options and starts the stopwatch, whose elapsed time Update then passes
 * on to the match.
 */
#include "QNGame.h"

#include "QNConfig.h"
#include "QNFormat.h"
#include "QNGameMode.h"
#include "QNGameServices.h"
#include "QNGameTime.h"
#include "QNLog.h"
#include "QNMatch.h"
#include "QNNetworkPacket.h"
#include "QNVariant.h"

_QNGame* g_QNGame = nullptr;

namespace {

constexpr int kBoardScreen = 3;
// Usage counters of the tracker.
constexpr int kCounterOnline = 0;
constexpr int kCounterComputer = 1;
constexpr int kCounterHotseat = 2;
constexpr int kCounterNearby = 3;
constexpr int kCounterEvery = 4;

} // namespace

_QNGame::_QNGame() : _time(std::make_unique<_QNGameTime>())
{
    // Published before the match is built, so the global clock is already in place while the match
    // is constructed.
    g_QNGameTime = _time.get();
    _match = std::make_unique<_QNMatch>();
}

_QNGame::~_QNGame()
{
    // The match goes first, while the clock still exists. The global pointer is cleared only if it
    // is still this game's, so the clock of another game stays published.
    _match.reset();
    if (g_QNGameTime == _time.get())
        g_QNGameTime = nullptr;
}

void _QNGame::Close()
{
    // The interrupted-match file of the mode goes with the game once saved matches are built.
}

void _QNGame::SetUp(int mode, std::unique_ptr<_QNNetworkPacket> record, bool positionEditor)
{
    // Mode, variant and length are put in place before Setup runs, and the stopwatch starts after
    // it, so the time Setup takes is not counted as play.
    _match->_mode = mode;
    _match->_positionEditor = positionEditor;
    _match->_variant = GameOptions()._trainingVariant;
    _match->_matchLength = GameOptions()._matchLength;
    _match->Setup(std::move(record));
    _stopwatch.Start();
}

int _QNGame::GetMode() const
{
    return _match->_mode;
}

bool _QNGame::IsReplay() const
{
    return _match != nullptr && _match->_replay;
}

void _QNGame::Update()
{
    _match->Update(_stopwatch.GetElapsed(true));
}

_QNGame* CreateGame(int mode, std::unique_ptr<_QNNetworkPacket> record, bool positionEditor)
{
    // Refused before anything is touched: a running game carries on, and `record` is deleted on
    // return.
    if (_QNGameMode::IsNetworked(mode)) {
        // _QNBluetoothGame (nearby) and _QNInternetGame (online) are not built yet.
        _QNLog::Instance().WriteFormat(_QNLog::Error, "Network games are not built yet: no game of mode %d", mode);
        return nullptr;
    }
    return CreateGame([] { return std::make_unique<_QNGame>(); }, mode, std::move(record), positionEditor);
}

_QNGame* CreateGame(const GameFactory& make, int mode, std::unique_ptr<_QNNetworkPacket> record, bool positionEditor)
{
    if (g_QNGame != nullptr) {
        g_QNGame->Close();
        DestroyGame();
    }
    // From here g_QNGame owns the game until DestroyGame. It is assigned before SetUp, so code
    // reached from there already finds the new game.
    g_QNGame = make().release();
    g_QNGame->SetUp(mode, std::move(record), positionEditor);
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
    // Counted on top of the mode's own counter, so a hotseat game raises two counters and an
    // unlisted mode only this one.
    services.CountGame(kCounterEvery);
    services.SwitchScreen(kBoardScreen);
    return g_QNGame;
}

void DestroyGame()
{
    delete g_QNGame;
    g_QNGame = nullptr;
}

const char* GetVariantName(int variant)
{
    // Indexed by variant number, so the order must follow that of _QNVariant.
    static constexpr const char* kKeys[_QNVariant::Count] = {"NardeName",   "BackgammonName",  "NackgammonName",
                                                             "OldEnglishName", "TavlaName", "NardegammonName",
                                                             "FreeStyleName"};
    return LookupText(_QNVariant::IsValid(variant) ? kKeys[variant] : kKeys[_QNVariant::Backgammon]);
}

std::vector<int> GetEnabledVariants()
{
    return GameOptions().GetEnabledVariants();
}

std::string GetEnabledVariantNames()
{
    std::string names;
    // Narde-like variants share one entry, named after the first one enabled: three variants, two
    // of them Narde-like, give two names.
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
