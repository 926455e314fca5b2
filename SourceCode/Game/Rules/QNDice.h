#pragma once

#include <vector>

// The dice of one side: the values of the current throw still to play, the two dice of that
// throw, and a queue of preset values. Values never come from here: the round draws them and
// they travel inside game events into the queue, so an event stream replays the same throws.
class _QNDice
{
public:
    _QNDice() = default;
    virtual ~_QNDice() = default;

    // Removes and returns the first preset value; 0 when the queue is empty.
    virtual int PopPreset();

    void PushValue(int value) { _presets.push_back(value); }
    void ClearPresets() { _presets.clear(); }
    // The single opening die becomes the usable value; false (and no change) without a preset.
    bool TakeOpeningDie();
    // The next two presets become the throw (0 for a missing second one); false without a preset.
    bool TakeThrow();
    void SetUsableFromThrow();
    void ClearUsable() { _usable.clear(); }
    // Removes the first usable value equal to `value`; false when there is none.
    bool UseValue(int value);
    int SumUsable() const;
    // For the dice sprites of a non-double (k = 0 or 1).
    bool IsDieUsed(int k) const;

    const std::vector<int>& GetUsable() const { return _usable; }
    int GetDie(int k) const { return _dice[k & 1]; }
    const std::vector<int>& GetPresets() const { return _presets; }

private:
    std::vector<int> _usable;
    int _dice[2] = {0, 0};
    std::vector<int> _presets;
};
