#pragma once

// Phase of a touch record and of a touch dispatch. Cancelled exists only as an input of
// _QNInputManager::OnTouch: it ends every tracked touch, which components then see as ended.
enum _QNTouchPhase : int
{
    kTouchIdle = -1,
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchEnded = 2,
    kTouchCancelled = 3,
};
