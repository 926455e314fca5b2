#pragma once

// Event-bus ids the round and the match post for the board, the panels and the notifications.
// Arguments: null unless noted; integers travel as the pointer value (intptr_t), texts as
// const char* valid for the post.
enum _QNGameBusEvent : int {
    kBusEditorOpened = 16,
    kBusRoundStarted = 17,
    kBusOpeningThrow = 18,
    kBusTurnStarted = 19,       // 1 when the turn plays the opening dice, else 0
    kBusThrowPrompt = 20,
    kBusDiceThrown = 21,
    kBusMovePrompt = 22,
    kBusCheckersMoved = 23,
    kBusTurnComplete = 24,
    kBusTurnEnded = 25,
    kBusRoundScored = 26,       // const int*: the winner's side
    kBusRoundFinished = 27,
    kBusDoubleOffered = 28,
    kBusDoubleAnswered = 29,
    kBusTurnClock = 30,         // 0 started, 1 stopped, 2 paused, 3 resumed, 4 restored
    kBusRevengeAsked = 31,
    kBusUserJoined = 32,        // the player
    kBusUserLeft = 33,          // the player
    kBusMatchEnded = 34,
    kBusAutoBearoff = 35,       // text
    kBusSideText0 = 36,         // text for side 0's plate
    kBusSideText1 = 37,         // text for side 1's plate
    kBusEmote = 56,             // emote id, negative for side 1
    kBusWaiting = 60,           // text, or null to hide the notice
};
