/*
 * Runs one match from set-up to final score. Setup resets the clock and makes the random source,
 * the players and the first round; Start makes the opening roll where this device is the one to do
 * so. Each Update moves the clock, lets the queue promote due events and applies the ready ones to
 * the current round, while ReceiveEvent feeds in outside events after turning their sides to the
 * local view. OnRoundScored adds a round's points and either opens the next round or calls
 * EndMatch. Where there is a local player, scores and events know it as side 0, and PlayerOfSide
 * maps a side to _players.
 */
#include "QNMatch.h"

#include "QNConfig.h"
#include "QNDefaultAIPlayer.h"
#include "QNEmoteEvent.h"
#include "QNEventQueue.h"
#include "QNFinishEvent.h"
#include "QNFormat.h"
#include "QNGame.h"
#include "QNGameBusEvent.h"
#include "QNGameDescription.h"
#include "QNGameMode.h"
#include "QNGameRound.h"
#include "QNGameServices.h"
#include "QNGameTime.h"
#include "QNLog.h"
#include "QNMatchStatistics.h"
#include "QNMyPlayer.h"
#include "QNNetworkPacket.h"
#include "QNRandom.h"
#include "QNStartEvent.h"

#include <algorithm>
#include <iterator>

namespace {

// Player ids of games without a server.
constexpr int kFirstPlayerId = 1;
constexpr int kSecondPlayerId = 2;
// Content ids of the account's equipped items: dice from 3001, boards from 2000, checkers from 1000.
constexpr int kDiceBase = 3000;
constexpr int kBoardBase = 2000;
constexpr int kCheckerBase = 1000;
constexpr int kWoodenSkin = 4;
constexpr int kNotEnoughMoney = 9;

// The caller owns the new player: MakePlayers stores it in _players, and the match's destructor
// deletes it from there.
_QNBasePlayer* PlainPlayer(const char* nameKey, int id)
{
    auto* player = new _QNBasePlayer;
    player->SetName(LookupText(nameKey));
    player->SetId(id);
    return player;
}

_QNBasePlayer* ComputerPlayer(int level)
{
    auto* player = new _QNDefaultAIPlayer;
    player->SetAILevel(level);
    return player;
}

// Each complete pair of opening dice swapped, so that the local player's die comes first.
void SwapOpeningPairs(_QNBaseGameEvent& event)
{
    // The cast below holds only for a start event; the other kinds pass through unchanged.
    if (event._kind != _QNGameEventKind::Start)
        return;
    std::vector<int>& dice = static_cast<_QNStartEvent&>(event)._openingDice;
    // An odd last die stays where it is: 3, 5, 2 becomes 5, 3, 2. Testing i + 1 also keeps an
    // empty list out of the loop.
    for (size_t i = 0; i + 1 < dice.size(); i += 2)
        std::swap(dice[i], dice[i + 1]);
}

} // namespace

_QNMatch::_QNMatch()
    : _eventQueue(std::make_unique<_QNEventQueue>())
    , _statistics(std::make_unique<_QNMatchStatistics>())
    , _random(std::make_unique<_QNRandom>())
    , _description(std::make_unique<_QNGameDescription>())
{
    // The counter is shared by all events of the program, so a new match restarts its numbering at
    // 0.
    _QNBaseGameEvent::ResetSequenceCounter();
}

_QNMatch::~_QNMatch()
{
    // The rounds first: their timers and callbacks reach into the match.
    _round.reset();
    _retiredRounds.clear();
    // A player may stand in both _players and _users. Such a one is left to the second loop, or it
    // would be deleted twice.
    for (_QNBasePlayer* player : _players)
        if (!IsListed(player))
            delete player;
    for (_QNBasePlayer* user : _users)
        delete user;
}

bool _QNMatch::IsListed(const _QNBasePlayer* player) const
{
    return std::find(_users.begin(), _users.end(), player) != _users.end();
}

bool _QNMatch::IsNetworked() const
{
    return _QNGameMode::IsNetworked(_mode);
}

bool _QNMatch::IsOnline() const
{
    return _QNGameMode::IsOnline(_mode);
}

// --- set-up --------------------------------------------------------------------------------------

void _QNMatch::Setup(std::unique_ptr<_QNNetworkPacket> record)
{
    const _QNConfig& options = GameOptions();
    if (g_QNGameTime != nullptr) {
        g_QNGameTime->clock = 0.0f;
        g_QNGameTime->paused = false;
    }
    _startTime = CurrentTime();
    // Replaced before NewRound, which passes the raw pointer on to the round.
    _random = std::make_unique<_QNRandom>(static_cast<uint32_t>(_startTime));
    _statistics = std::make_unique<_QNMatchStatistics>();
    // Set before MakePlayers, which leaves the account's board item unused when this is the wooden
    // skin.
    _boardSkin = options.GetBoardSkin();
    // Has to happen before the variant reaches the statistics and the round below. A networked
    // match keeps Narde whatever the local cube option says.
    if (!IsNetworked() && _variant == _QNVariant::Narde && options._useCube)
        _variant = _QNVariant::Nardegammon;
    if ((_positionEditor || _variant == _QNVariant::FreeStyle) && g_QNGameTime != nullptr)
        g_QNGameTime->tempo = 0.3f;
    MakePlayers();
    if (record != nullptr) {
        // The match record is read with saved matches and replays, which are not built yet.
        _QNLog::Instance().Write(_QNLog::Warning, "Match records are not read yet: the match starts afresh");
    } else if (_mode == _QNGameMode::Computer) {
        GameServices().AddGame(options._aiLevel);
    } else if (_mode == _QNGameMode::Hotseat) {
        GameServices().AddGame(_QNGameServices::kHotseatCounters);
    }
    // Begin comes before NewRound, which reports the first round to the same statistics object.
    _statistics->Begin(static_cast<int>(_id), GetGameKind(), _variant, _matchLength, _startTime);
    NewRound();
}

void _QNMatch::MakePlayers()
{
    const int level = GameOptions()._aiLevel;
    switch (_mode) {
    case _QNGameMode::Computer:
        // The account's id, name, photo and colour are put into a new player, and the account
        // object itself is not stored, so the match can delete its players freely.
        if (const _QNMyPlayer* account = GameServices().GetSignedInPlayer()) {
            auto* player = new _QNOnlinePlayer;
            player->SetId(account->GetId());
            player->SetName(account->GetName());
            player->SetPhoto(account->GetPhoto());
            player->SetColor(account->GetColor());
            _players[0] = player;
            const int dice = account->GetLoginValue(0);
            const int checkers = account->GetLoginValue(1);
            const int board = account->GetLoginValue(2);
            // Ids below the first dice item fall back to dice 1: 3004 gives 4, while 3000 and 0
            // both give 1. Boards and checkers fall back to 0 instead, so 2003 gives board 3 and
            // an id of 0 gives board 0.
            _diceItems[0] = dice >= kDiceBase + 1 ? dice - kDiceBase : 1;
            if (_boardSkin != kWoodenSkin)
                _boardItems[0] = board >= kBoardBase ? board - kBoardBase : 0;
            _checkerItems[0] = checkers >= kCheckerBase ? checkers - kCheckerBase : 0;
        } else {
            _players[0] = PlainPlayer("You", kFirstPlayerId);
        }
        _players[1] = ComputerPlayer(level);
        _players[1]->SetId(kSecondPlayerId);
        _localSide = 0;
        break;
    case _QNGameMode::ComputerOnly:
        // The two computers get different levels: level 0 plays against 1, and any other level
        // plays against 0.
        _players[0] = ComputerPlayer(level == 0 ? 1 : 0);
        _players[1] = ComputerPlayer(level);
        _players[1]->SetId(kSecondPlayerId);
        break;
    case _QNGameMode::Hotseat:
        _players[0] = PlainPlayer("BluePlayerName", kFirstPlayerId);
        _players[1] = PlainPlayer("RedPlayerName", kSecondPlayerId);
        break;
    case _QNGameMode::Nearby:
        _players[0] = PlainPlayer("You", kFirstPlayerId);
        _players[1] = PlainPlayer("Opponent", kSecondPlayerId);
        _localSide = 0;
        break;
    default: // online: the record brings the players
        break;
    }
}

// --- rounds --------------------------------------------------------------------------------------

void _QNMatch::NewRound()
{
    ++_roundCount;
    if (_round != nullptr) {
        // The old round may still be on the call stack, since an event it is applying can lead
        // here. It is parked instead of destroyed, with its timers cancelled so that they cannot
        // act on the match any more.
        _round->CancelTimers();
        _retiredRounds.push_back(std::move(_round));
    }
    _round = std::make_unique<_QNGameRound>(this, _mode, _variant, _random.get());
    _round->SetEventQueue(_eventQueue.get());
    _statistics->NewRound();
}

void _QNMatch::BeginRound()
{
    // No roll is made here for a replay or an online match, nor on the nearby device with side 1;
    // otherwise the two devices of a nearby match would each roll their own opening dice.
    if (_replay || IsOnline() || (_mode == _QNGameMode::Nearby && _localSide == 1))
        return;
    _round->MakeOpeningRoll();
}

void _QNMatch::Start()
{
    // Set before the Update call below, because Update leaves the round alone until the match
    // runs.
    _running = true;
    if (g_QNGameTime != nullptr && g_QNGameTime->paused) {
        // A paused clock marks a match to be resumed: time moves on by _startOffset and no new
        // opening roll is made.
        g_QNGameTime->paused = false;
        Update(_startOffset);
        return;
    }
    BeginRound();
}

void _QNMatch::Update(float dt)
{
    // Update may be entered again from within itself. Only the outermost call destroys retired
    // rounds, since an inner one could delete a round whose event is still being applied further
    // up the stack.
    if (_updateDepth == 0)
        _retiredRounds.clear();
    ++_updateDepth;
    // Without a game clock this stays 0, and PromoteDue then finds no event with time 0 due.
    float now = 0.0f;
    if (g_QNGameTime != nullptr) {
        g_QNGameTime->Advance(dt);
        now = g_QNGameTime->clock;
    }
    _eventQueue->PromoteDue(now);
    // A round whose result is set gets no more updates or events. Once the match is finished they
    // flow again, so that emotes and messages still arrive after the end.
    if (_running && _round != nullptr && (_round->GetState() != _QNRoundState::ResultSet || _finished)) {
        _round->Update(dt);
        // Only the events ready now: events made while applying wait for a later frame. An event
        // may end the round, and the next one goes to the round that follows it.
        const size_t ready = _eventQueue->GetReady().size();
        for (size_t i = 0; i < ready; ++i) {
            _QNBaseGameEvent* event = _eventQueue->PopReady();
            // Apply may replace _round. Keeping the pointer makes the reset of the current event
            // reach the round that was given it, which is then still alive among the retired ones.
            _QNGameRound* round = _round.get();
            round->SetCurrentEvent(event);
            event->Apply(*round);
            round->SetCurrentEvent(nullptr);
        }
    }
    --_updateDepth;
    if (_updateDepth == 0)
        _retiredRounds.clear();
}

void _QNMatch::ReceiveEvent(_QNBaseGameEvent* event)
{
    if (event == nullptr)
        return;
    if (_finished) {
        // A start after the end is the opponent asking for a revenge match.
        if (event->_kind == _QNGameEventKind::Start && !_viewOnly)
            PostGameBusEvent(kBusRevengeAsked, nullptr);
        // After the end only user, message and emote events go on to the queue. The others are
        // deleted here, because the queue that would have owned them never gets them.
        if (event->_kind != _QNGameEventKind::User && event->_kind != _QNGameEventKind::Message &&
            event->_kind != _QNGameEventKind::Emote) {
            delete event;
            return;
        }
    }
    if (IsOnline() && !_viewOnly) {
        if (_localSide == 1)
            SwapOpeningPairs(*event);
        // Incoming sides follow the order of _players, local ones start from this player. With
        // _localSide 1, side 1 becomes 0 and side 0 becomes 1; with _localSide 0 both stay. A
        // viewer's events skip this branch and keep their sides.
        event->_side = event->_side == _localSide ? 0 : 1;
    } else if (_mode == _QNGameMode::Nearby) {
        // Everything comes from the other device, except that its giving up makes this side win.
        const bool gaveUp = event->_kind == _QNGameEventKind::Finish &&
            (static_cast<_QNFinishEvent*>(event)->_reason == _QNFinishReason::Surrendered ||
             static_cast<_QNFinishEvent*>(event)->_reason == _QNFinishReason::MatchLeft);
        event->_side = gaveUp ? 0 : 1;
        if (_localSide == 1)
            SwapOpeningPairs(*event);
    }
    _eventQueue->Push(event);
}

void _QNMatch::OnRoundScored()
{
    // Reason and winner are read before anything else, because NewRound below puts another round
    // into _round.
    const int reason = _round->GetFinishReason();
    const int winner = _round->GetWinner();
    if (reason == _QNFinishReason::Draw) {
        // Side 2 stands for no winner here, and neither score changes.
        EndMatch(2, _QNFinishReason::Draw, 0);
        return;
    }
    if (winner != 0 && winner != 1) {
        _QNLog::Instance().WriteFormat(_QNLog::Error, "A round finished without a winner (side %d)", winner);
        return;
    }
    _statistics->SetLastRoundWinner(winner);
    int points = _round->GetWinPoints();
    // These reasons give up the whole match, so the winner gets at least the points still missing:
    // in a match to 7 with 2 points scored, a round worth 1 counts as 5 and the score reaches 7.
    if (reason == _QNFinishReason::MatchLeft || reason == _QNFinishReason::TimeOut || reason == _QNFinishReason::Exit ||
        reason == _QNFinishReason::NoShow)
        points = std::max(points, _matchLength - _scores[winner]);
    _scores[winner] += points;
    int scored = winner;
    // The bus gets the address of a local variable, which is valid only until this method returns.
    PostGameBusEvent(kBusRoundScored, &scored);
    if (_scores[winner] < _matchLength) {
        NewRound();
        BeginRound();
    } else {
        EndMatch(winner, reason, _round->GetFinishValue());
    }
}

// --- the end of the match ------------------------------------------------------------------------

void _QNMatch::EndMatch(int winner, int reason, int revenge)
{
    // A second call is ignored, so the result, the counters and the bus event come once per match.
    if (_finished)
        return;
    _finished = true;
    _winner = winner;
    _finishReason = reason;
    _revenge = revenge;
    // A draw or a no-show leaves the statistics, the counters and the offers alone; only the sound
    // and the bus event below still follow.
    if (reason != _QNFinishReason::Draw && reason != _QNFinishReason::NoShow) {
        _statistics->End();
        for (int side = 0; side < 2; ++side) {
            const _QNBasePlayer* player = PlayerOfSide(side);
            _statistics->SetName(side, player != nullptr ? player->GetName() : nullptr);
            _statistics->SetScore(side, _scores[side]);
        }
        // For a winner other than 0 or 1 PlayerOfSide gives null, and the result name is then null
        // too.
        const _QNBasePlayer* champion = PlayerOfSide(winner);
        _statistics->SetResultName(champion != nullptr ? champion->GetName() : nullptr);
        if (!_viewOnly) {
            // Comes after End, the names and the scores, because it writes the statistics out, and
            // before OfferAfterMatch, which reads the match count raised here.
            CountMatchEnd(winner);
            OfferAfterMatch(winner);
        }
    }
    // The archive of the finished match is written with saved matches and replays (not built yet).
    GameServices().StopSound("timer_tick");
    PostGameBusEvent(kBusMatchEnded, nullptr);
}

void _QNMatch::CountMatchEnd(int winner)
{
    _QNGameServices& services = GameServices();
    // A missing store is only logged; the counting below goes on all the same.
    if (!services.HasStatisticsStore())
        _QNLog::Instance().Write(_QNLog::Warning, "No statistics store: the finished match is not kept");
    // Cut to whole seconds: 125.7 counts as 125.
    const float seconds = static_cast<float>(static_cast<int>(_statistics->_duration));
    // Stays -1 for nearby and online matches, which have no win, loss or play time counters.
    int counters = -1;
    if (_mode == _QNGameMode::Computer || _mode == _QNGameMode::ComputerOnly)
        counters = GameOptions()._aiLevel;
    else if (_mode == _QNGameMode::Hotseat)
        counters = _QNGameServices::kHotseatCounters;
    if (counters >= 0) {
        // Wins are counted for side 0. Against the computer any other winner is a loss, while a
        // hotseat loss needs winner 1.
        if (winner == 0)
            services.AddWin(counters);
        else if (winner == 1 || counters != _QNGameServices::kHotseatCounters)
            services.AddLoss(counters);
        services.AddPlayTime(counters, seconds);
    }
    if (_mode == _QNGameMode::Computer || _mode == _QNGameMode::ComputerOnly)
        services.SetLastMatch(_QNGameServices::kComputerMatch, _statistics->Write());
    else if (_mode == _QNGameMode::Hotseat)
        services.SetLastMatch(_QNGameServices::kHotseatMatch, _statistics->Write());
    else if (IsOnline())
        services.SetLastMatch(_QNGameServices::kOnlineMatch, _statistics->Write());
    services.SetFinishedMatchCount(services.GetFinishedMatchCount() + 1);
    services.SaveStatistics();
}

void _QNMatch::OfferAfterMatch(int winner)
{
    _QNGameServices& services = GameServices();
    // An alert that is already waiting keeps its place: nothing is offered on top of it.
    if (services.IsAlertQueued())
        return;
    const int kind = GetGameKind();
    const _QNMyPlayer* account = services.GetSignedInPlayer();
    // An account with 9 or less gets the alert and one with 10 does not. The alert comes whoever
    // won and replaces the other offers.
    if (IsOnline() && (kind == 1 || kind == 3) && account != nullptr && account->GetMoney() <= kNotEnoughMoney) {
        services.ShowNotEnoughMoneyAlert(LookupText("NoMoreGold"));
        return;
    }
    // CountMatchEnd has already counted this match, so wins in the first, third or fifth finished
    // match can bring an offer, and those in the second or fourth cannot.
    if (kind == 4 || winner != 0 || services.GetFinishedMatchCount() % 2 == 0)
        return;
    const _QNConfig& options = GameOptions();
    const int64_t now = CurrentTime();
    // A _nextVoteTime of 1 keeps the vote alert away although the current time is later; the
    // online offer is then tried instead.
    if (now >= options._nextVoteTime && options._nextVoteTime != 1)
        services.ShowVoteAlert();
    else if (now >= options._nextPlayOnlineOfferTime &&
             (_mode == _QNGameMode::Computer || _mode == _QNGameMode::ComputerOnly))
        services.ShowPlayOnlineOffer();
}

// --- doubling and surrender ----------------------------------------------------------------------

bool _QNMatch::IsDoublingAllowed() const
{
    if (_mode == _QNGameMode::Computer && !GameOptions()._useCube)
        return false;
    if (_variant == _QNVariant::Narde || _variant == _QNVariant::OldEnglish || _variant == _QNVariant::Tavla)
        return false;
    // In a match to one point a doubled round wins no more than a plain one, unless the kind is
    // played for money.
    if (_matchLength == 1 && !_QNGameDescription::IsMoneyKind(GetGameKind()))
        return false;
    if (_statistics == nullptr || (_scores[0] == 0 && _scores[1] == 0))
        return true;
    // Crawford as the game applies it: no cube while the last round's winner is one point short.
    const int last = _statistics->_lastRoundWinner;
    // In a match to 5 at 4-2, won last by side 0, 5 - 4 = 1 and there is no cube. If side 1 then
    // wins one point, 5 - 3 = 2 and the cube is back.
    return !((last == 0 || last == 1) && _matchLength - _scores[last] == 1);
}

bool _QNMatch::CanSurrenderRound() const
{
    if (_mode == _QNGameMode::Hotseat)
        return false;
    // Answered without a look at the round; Surrender checks its state itself.
    if (_mode == _QNGameMode::Computer || _mode == _QNGameMode::ComputerOnly)
        return true;
    if (_viewOnly || _round == nullptr)
        return false;
    // Side 0 gives up, so side 1 would score a regular win, or a gammon where side 0 stands to
    // lose one. This must not decide the match: in a match to 7 with side 1 on 4, a loss of 2
    // gives 6 and is allowed; on 5 it gives 7 and is refused.
    const int loss = _round->GetWinPoints(_round->IsGammonLoss(0) ? _QNWinKind::Gammon : _QNWinKind::Regular);
    return _matchLength >= 2 && _scores[1] + loss < _matchLength && _round->GetState() == _QNRoundState::Playing;
}

void _QNMatch::SurrenderRound()
{
    Surrender(_QNFinishReason::Surrendered);
}

void _QNMatch::SurrenderMatch()
{
    Surrender(_QNFinishReason::MatchLeft);
}

void _QNMatch::Surrender(int reason)
{
    // Relies on the states that follow Playing having greater values: a round past play cannot be
    // given up.
    if (_round == nullptr || _round->GetState() > _QNRoundState::Playing)
        return;
    if (IsNetworked() && g_QNGame != nullptr) {
        // This event is for the other end only; the local round gets its own through
        // PostFinishEvent. In a nearby match both are needed: ReceiveEvent on the other device
        // makes its own side 0 the winner, while here side 1 wins.
        _QNFinishEvent event;
        event._reason = reason;
        g_QNGame->SendEvent(event);
    }
    // Online the server's answer finishes the round.
    if (!IsOnline())
        _round->PostFinishEvent(1, reason);
}

void _QNMatch::PostEmote(int id)
{
    auto* event = new _QNEmoteEvent;
    // The local player is side 0. The time is left at 0, so the emote falls due at the next
    // promotion.
    event->_side = 0;
    event->_emoteId = id;
    _eventQueue->Push(event);
}

void _QNMatch::PostQuickPhrase(int id)
{
    PostEmote(id);
}

// --- what the board and the panels read ----------------------------------------------------------

int _QNMatch::GetBoardSkin() const
{
    // The option wins over the skin stored by Setup and is read anew at each call, so a change
    // shows during the match.
    return GameOptions()._woodenBoardByDefault ? 1 : _boardSkin;
}

float _QNMatch::GetStartCountdown() const
{
    const float countdown = static_cast<float>(_countdown);
    if (!IsOnline() || _replay || g_QNGameTime == nullptr || g_QNGameTime->clock <= 2.0f)
        return countdown;
    // The first two seconds do not count: with a _countdown of 10 and the clock at 5, 10 - (5 - 2)
    // = 7 remain. The result is not held at 0 and can go negative.
    return countdown - (g_QNGameTime->clock - 2.0f);
}

bool _QNMatch::HasTimeLimit() const
{
    // Values outside 1 to 998 mean no limit, so 0 and 999 are both untimed.
    return IsOnline() && _timePerMove >= 1 && _timePerMove <= 998;
}

bool _QNMatch::IsPlayingTournament() const
{
    return GetGameKind() == 2 && !_finished && !_viewOnly;
}

_QNBasePlayer* _QNMatch::PlayerOfSide(int side) const
{
    if (side != 0 && side != 1)
        return nullptr;
    // With _localSide 1 the order is turned round: side 0, the local player, is _players[1].
    return _players[_localSide == 1 ? 1 - side : side];
}

int _QNMatch::CountSpectators() const
{
    int count = 0;
    for (const _QNBasePlayer* user : _users) {
        // Compared by id, because the list may hold a different object for the same player.
        const bool player = std::any_of(std::begin(_players), std::end(_players), [user](const _QNBasePlayer* p) {
            return p != nullptr && p->GetId() == user->GetId();
        });
        count += player ? 0 : 1;
    }
    return count;
}

void _QNMatch::AddUser(_QNBasePlayer* player)
{
    if (player == nullptr)
        return;
    // The match owns the player from here on: RemoveUser or the destructor deletes it.
    _users.push_back(player);
    if (IsNetworked())
        PostGameBusEvent(kBusUserJoined, player);
}

void _QNMatch::RemoveUser(_QNBasePlayer* player)
{
    if (player == nullptr)
        return;
    _QNBasePlayer* removed = nullptr;
    // Looked up by id, so the caller may pass an object of its own instead of the list's entry.
    const auto it = std::find_if(_users.begin(), _users.end(),
                                 [player](const _QNBasePlayer* user) { return user->GetId() == player->GetId(); });
    if (it != _users.end()) {
        // Erasing drops only the pointer, so the object can outlive the post below. A player also
        // held in _players is left for the destructor.
        removed = *it;
        _users.erase(it);
    }
    if (IsNetworked())
        PostGameBusEvent(kBusUserLeft, player);
    // After the post: the caller usually passes the list's own entry. A stored player stays.
    if (removed != nullptr && removed != _players[0] && removed != _players[1])
        delete removed;
}

_QNBasePlayer* _QNMatch::FindUser(int64_t id) const
{
    const auto it = std::find_if(_users.begin(), _users.end(), [id](const _QNBasePlayer* user) { return user->GetId() == id; });
    return it != _users.end() ? *it : nullptr;
}

bool _QNMatch::MarkReported(const char* text)
{
    // True the first time a text comes in and false for repeats. Null counts as an empty text,
    // since a std::string cannot be built from null.
    return _reportedErrors.insert(text != nullptr ? text : "").second;
}

_QNMatch* GetCurrentMatch()
{
    // Null while there is no game, so callers have to check.
    return g_QNGame != nullptr ? g_QNGame->GetMatch() : nullptr;
}
