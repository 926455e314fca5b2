#pragma once

#include "QNBaseUnit.h"

#include <string>

// Whoever sits at a side of the board: the unit id is the player id.
class _QNBasePlayer : public _QNBaseUnit
{
public:
    // A null or empty text leaves the player without a name; returns the stored text (null when none).
    const char* SetName(const char* text);
    void SetLevel(int level) { _level = level; }

    // Null when the player has no name.
    const char* GetName() const { return _name.empty() ? nullptr : _name.c_str(); }
    int GetLevel() const { return _level; }

private:
    std::string _name;
    int _level = 1;
};
