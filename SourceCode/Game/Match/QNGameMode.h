#pragma once

// How a match is played: by whom, and over which link.
struct _QNGameMode
{
    enum : int {
        Computer = 0,         // against the computer
        Hotseat = 1,          // two players on one device
        Nearby = 2,           // two nearby devices
        Online = 3,           // online against another player
        ComputerOnly = 4,     // computer against computer
        OnlineComputer = 7,   // online, the local side played by the computer
    };

    static bool IsNetworked(int mode) { return mode == Nearby || IsOnline(mode); }
    static bool IsOnline(int mode) { return mode == Online || mode == OnlineComputer; }
};
