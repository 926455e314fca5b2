#pragma once

#include <memory>
#include <string>

class _QNPacket;

// The stakes of a money game or the data of a tournament game, kept with the match and stored in
// its record.
class _QNGameDescription
{
public:
    virtual ~_QNGameDescription() = default;

    // Game kinds 1 and 3 to 6 are played for money, 2 in a tournament.
    static bool IsMoneyKind(int gameKind) { return gameKind == 1 || (gameKind >= 3 && gameKind <= 6); }
    static constexpr int kTournamentKind = 2;

    // The description of a record of that version; other kinds hold none (all fields 0).
    static std::unique_ptr<_QNGameDescription> Read(int gameKind, _QNPacket& record, int version);
    // In the newest layout.
    void Write(int gameKind, _QNPacket& record) const;

    int _bet = 0;      // current stake: the base stake raised by accepted doubles up to the maximum
    int _baseBet = 0;
    int _maxBet = 0;
    int _moneyExtra = 0;
    int _tournamentExtra = 0;
    int _roundNumber[2] = {0, 0};
    std::string _tournamentName; // empty: none
    int _tournamentValues[2] = {0, 0};
    int _extraValue = 0;
};
