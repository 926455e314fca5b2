#pragma once

// One checker move in the mover's own numbering: points 0..23, 24 the bar (as a source),
// -1 off the board (borne off as a target, taken back from the tray as a source).
struct _QNMove
{
    int from;
    int to;
    int die;

    static constexpr int kBar = 24;
    static constexpr int kOff = -1;

    bool operator==(const _QNMove& other) const
    {
        return from == other.from && to == other.to && die == other.die;
    }
};
