#pragma once

#include <string>

// The stakes of a money game or the data of a tournament game, kept with the match.
class _QNGameDescription
{
public:
    virtual ~_QNGameDescription() = default;

    // Game kinds 1 and 3 to 6 are played for money, 2 in a tournament.
    static bool IsMoneyKind(int gameKind) { return gameKind == 1 || (gameKind >= 3 && gameKind <= 6); }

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
