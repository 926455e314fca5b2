#pragma once

// Key codes routed through the GUI root.
enum _QNKeyCode : int
{
    kKeyKeyboardShown = 1,  // keyboard shown or its frame changed: the focused input only
    kKeyKeyboardHidden = 2,
    kKeyReturn = 3,
    kKeyShake = 5,
    kKeyClose = 33,  // windows close, alerts answer with their left button
};

// States of a pan gesture.
enum _QNGestureState : int
{
    kGestureBegan = 0,
    kGestureChanged = 1,
    kGestureEnded = 2,
};
