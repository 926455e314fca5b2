/*
 * Plays the server's side of one tournament game and one weekly challenge, holding all state in
 * memory. Take changes that state when a player's packet arrives and sends the answers through the
 * room; Poll picks up the ends of games, which it finds by looking at the room's tables. The
 * tournament moves one way only: registration, _started, a nonzero _match, _finished. Each message
 * about it is built from these fields at the moment of sending, so a flag must be set before the
 * send that should show it.
 */
#include "TournamentDesk.h"

#include "RoomTable.h"

#include <algorithm>
#include <utility>

TournamentDesk::TournamentDesk(FakeGameRoom& room, std::vector<FakeGameRoom::Account> players, Settings settings)
    : _room(room), _players(std::move(players)), _settings(std::move(settings))
{
}

// The pointer goes into _players, which does not change after construction, so it stays valid as
// long as the desk. An unknown account gives null.
const FakeGameRoom::Account* TournamentDesk::Player(int32_t account) const
{
    for (const FakeGameRoom::Account& player : _players)
        if (player.id == account)
            return &player;
    return nullptr;
}

int32_t TournamentDesk::Balance(int32_t account) const
{
    // A lookup with find adds no entry; being in _challenge is what counts as being registered.
    const auto it = _challenge.find(account);
    return it != _challenge.end() ? it->second.balance : 0;
}

int32_t TournamentDesk::Wins(int32_t account) const
{
    const auto it = _challenge.find(account);
    return it != _challenge.end() ? it->second.wins : 0;
}

RecordBody TournamentDesk::Tournament() const
{
    RecordBody image;
    image.Int(_settings.tournamentId).Byte(0).String(_settings.tournamentKey);
    // The countdown drops to 0 once the tournament has started. With the default settings the
    // fields before that are 3600, 100, 8 and false.
    image.Int(_started || _finished ? 0 : _settings.secondsToStart).Int(_settings.fee).Int(8).Bool(_finished);
    // A finished tournament has a shorter image: player count and winner, then name, colour and
    // reward if the winner is one of _players. No registration list follows.
    if (_finished) {
        const FakeGameRoom::Account* winner = Player(_winner);
        image.Int(int32_t(_players.size())).Int(_winner);
        if (winner != nullptr)
            image.String(winner->name).Byte(winner->colour).Int(_settings.reward);
        return image;
    }
    image.Bool(_started);
    if (_started)
        image.Int(1).Int(1).Bool(false);
    // The set yields the registered ids in ascending order, whatever the order of registration.
    image.Int(int32_t(_registered.size()));
    for (int32_t id : _registered)
        image.Int(id);
    // Before the start a single 0 ends the image. Afterwards a 1 comes first and then the players
    // in seat order.
    if (!_started) {
        image.Int(0);
        return image;
    }
    image.Int(1);
    for (const FakeGameRoom::Account& player : _players)
        image.Int(player.id);
    return image;
}

RecordBody TournamentDesk::Challenge(int32_t account) const
{
    const auto it = _challenge.find(account);
    RecordBody record;
    record.Int(_settings.challengeId).String(_settings.challengeName).Int(1).Int(_settings.challengeFee);
    // The two times are fixed and lie 604800 seconds apart, which is 7 * 86400 or one week, so the
    // record does not depend on the clock.
    record.Byte(_settings.variant).Long(1700000000).Long(1700604800);
    // Six days of the week left, registration for one more, playing for five, less half an hour: a
    // count in whole hours shows the same for a while.
    record.Int(6 * 86400 - 1800).Int(86400 - 1800).Int(5 * 86400 - 1800);
    // An account outside the challenge gets false and a balance of 0.
    record.Bool(it != _challenge.end()).Int(it != _challenge.end() ? it->second.balance : 0);
    return record;
}

void TournamentDesk::SendLobbyState(int32_t account)
{
    RecordBody state;
    state.Byte(0).Int(1).Raw(Tournament().GetBytes());
    // The challenge record is built for this account, while the tournament image above is the same
    // for everybody.
    state.Byte(1).Byte(_settings.variant).Bool(true).Nested(1, Challenge(account)).Byte(1).Byte(_settings.variant);
    _room.SendTo(account, 31, state.GetBytes());
}

void TournamentDesk::SendUpdate()
{
    // One body serves all, since nothing in it depends on the receiver. Players who have not
    // registered get it too.
    RecordBody update;
    update.Int(1).Byte(1).Raw(Tournament().GetBytes());
    for (const FakeGameRoom::Account& player : _players)
        _room.SendTo(player.id, 33, update.GetBytes());
}

void TournamentDesk::SendInformation(int32_t account)
{
    RecordBody info;
    info.Int(_settings.tournamentId).String(_settings.tournamentKey).Int(int32_t(_players.size()));
    info.Long(1700000000).Byte(_finished ? 1 : 0);
    if (_finished) {
        const FakeGameRoom::Account* winner = Player(_winner);
        info.Int(1).Int(0).String(winner != nullptr ? winner->name : "").Int(0).Int(_settings.reward);
    }
    // A _match of 0 means that no game has been opened yet, so a lone 0 stands where the game's
    // fields would be.
    if (_match == 0) {
        info.Int(0);
    } else {
        const RoomTable* table = _room.MatchById(_match);
        // Seat 0's score comes first, for example "1:0". If the room has no table with this id,
        // the text is "0:0".
        const std::string score = table != nullptr ? std::to_string(table->Score(0)) + ":" + std::to_string(table->Score(1)) : "0:0";
        // Indexing the first two players is valid here because _match is set only after a game was
        // opened for exactly these two.
        info.Int(1).Int(1).Int(1).String(_players[0].name).String(_players[1].name).String(score);
        // A game being played is watched through the server; a finished one is its replay.
        info.Int(_finished ? -_match : _match);
    }
    _room.SendTo(account, 105, info.GetBytes());
}

void TournamentDesk::SendStandings(int32_t account)
{
    std::vector<std::pair<int32_t, const FakeGameRoom::Account*>> ranking;
    for (const auto& [id, entry] : _challenge)
        ranking.emplace_back(entry.balance, Player(id));
    // Highest balance first. Only balances are compared, so the order among equal ones is not
    // fixed.
    std::sort(ranking.begin(), ranking.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    RecordBody list;
    int32_t place = 0;
    for (std::size_t i = 0; i < ranking.size(); ++i) {
        const FakeGameRoom::Account* player = ranking[i].second;
        // The challenge accepts any account, but name and colour are known only for those in
        // _players.
        if (player == nullptr)
            continue;
        // Places count from 1; place stays 0 for an account that is not in the challenge.
        if (player->id == account)
            place = int32_t(i + 1);
        list.Int(player->id).String(player->name).String("").Byte(player->colour).Int(0).Int(ranking[i].first).Int(0);
    }
    const int32_t count = int32_t(ranking.size());
    RecordBody standings;
    // The last field is the place as a percentage of the field: place 1 of 2 gives 50, place 2 of
    // 2 gives 100. The check on count avoids a division by zero.
    standings.Int(0).Int(place).Int(count).Int(count > 0 ? 100 * place / count : 0);
    standings.Int(ranking.empty() ? 0 : ranking.front().first);
    standings.Int(Wins(account)).Int(_settings.winsNeeded).Int(0).Int(1);
    standings.Nested(1, list);
    _room.SendTo(account, 193, standings.GetBytes());
}

bool TournamentDesk::Take(int32_t account, int32_t type, const Bytes& body)
{
    // The reader works on whole frames, so the bare body is wrapped in one again. Returning true
    // means the packet was dealt with here.
    const Bytes frame = MakeFrame(type, 0, body);
    FrameReader reader(frame, false);
    switch (type) {
    case 30:
        SendLobbyState(account);
        return true;
    case 100:
        if (reader.Int() == _settings.tournamentId && !_started && !_finished) {
            _registered.insert(account);
            // The set ignores a repeated registration, so with two players it takes two different
            // accounts to start. The flag is set before SendUpdate, so that same update already
            // announces the start.
            _started = _registered.size() == _players.size();
            SendUpdate();
        }
        return true;
    case 101:
        // Withdrawing works only until the start, so the set stays complete from then on.
        if (reader.Int() == _settings.tournamentId && !_started) {
            _registered.erase(account);
            SendUpdate();
        }
        return true;
    case 102:
        // Requiring _match to be 0 keeps a further request from opening a second game.
        if (reader.Int() == _settings.tournamentId && _started && !_finished && _match == 0) {
            _asked.insert(account);
            // The last player's request opens the game. If the room returns no table, _match stays
            // 0 and the next request tries again, since _asked is still full.
            if (_asked.size() == _players.size())
                if (const RoomTable* table = _room.StartTournamentMatch(_players[0].id, _players[1].id, _settings.variant, 1,
                                                                        _settings.tournamentKey, 1, 1))
                    _match = table->Id();
        }
        return true;
    case 104:
        SendInformation(account);
        return true;
    case 190:
        // Only the first registration sets the balance and is answered; a repeat must not reset
        // what weekly games have changed.
        if (!_challenge.count(account)) {
            _challenge[account].balance = _settings.startingBalance;
            // The answer's first byte repeats the first byte of the request.
            _room.SendTo(account, 191, RecordBody().Byte(reader.Byte()).Int(_settings.startingBalance).GetBytes());
        }
        return true;
    case 192:
        SendStandings(account);
        return true;
    case 34: {
        // The search's last field says whether it is a weekly game: the room pairs it all the same.
        reader.Byte();
        // The fields are read in order just to reach the last one: a count of 2 means two more
        // bytes to skip, then one bool, then the weekly flag.
        const int count = reader.Byte();
        for (int i = 0; i < count; ++i)
            reader.Byte();
        reader.Bool();
        if (reader.Bool())
            _weeklySearch.insert(account);
        // False leaves the search to the room. The desk only remembers the account, and Poll later
        // finds the match it led to.
        return false;
    }
    default:
        return false;
    }
}

void TournamentDesk::Poll()
{
    if (_match != 0 && !_finished) {
        const RoomTable* table = _room.MatchById(_match);
        if (table != nullptr && table->Finished()) {
            // Set before SendUpdate so the update carries the finished image, and it keeps this
            // block from running again on later polls.
            _finished = true;
            _winner = table->GetSeat(table->Winner()).id;
            SendUpdate();
        }
    }
    // Iterates over a copy because the loop erases from _weeklySearch.
    for (int32_t account : std::vector<int32_t>(_weeklySearch.begin(), _weeklySearch.end())) {
        const RoomTable* table = _room.MatchOf(account);
        // The tournament's own game is not a weekly one, so the account stays marked until it sits
        // at another table.
        if (table == nullptr || table->Id() == _match)
            continue;
        _weeklyMatches.insert(table->Id());
        _weeklySearch.erase(account);
    }
    for (int32_t id : _weeklyMatches) {
        const RoomTable* table = _room.MatchById(id);
        // Poll runs again and again over the same matches; _weeklyCounted makes each one move the
        // stake once.
        if (table == nullptr || !table->Finished() || _weeklyCounted.count(id))
            continue;
        _weeklyCounted.insert(id);
        const int32_t winner = table->GetSeat(table->Winner()).id;
        // A table has seats 0 and 1, so 1 minus the winner's seat is the loser's.
        const int32_t loser = table->GetSeat(1 - table->Winner()).id;
        // Checked first because operator[] would enter an unregistered player into the challenge.
        if (_challenge.count(winner)) {
            _challenge[winner].balance += _settings.weeklyStake;
            ++_challenge[winner].wins;
        }
        // The balance stops at 0: with 10 left and a stake of 20 the loser ends at 0, while a
        // registered winner still gains the full 20.
        if (_challenge.count(loser))
            _challenge[loser].balance = std::max(0, _challenge[loser].balance - _settings.weeklyStake);
    }
}
