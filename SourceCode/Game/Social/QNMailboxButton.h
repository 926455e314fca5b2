#pragma once

#include "QNGUIButton.h"

class _QNBadge;

// The main menu's inbox button: the mailbox picture with the unread counter at its top right.
class _QNMailboxButton : public _QNGUIButton
{
public:
    _QNMailboxButton();
    ~_QNMailboxButton() override;

    _QNBadge* GetBadge() const { return _badge; }

private:
    _QNBadge* _badge = nullptr;  // a child
};
