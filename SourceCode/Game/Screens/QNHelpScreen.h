#pragma once

#include "QNBaseScreen.h"

class _QNHelp;

// Screen kind 1: the menu background with the help view on it.
class _QNHelpScreen : public _QNBaseScreen
{
public:
    void BuildUI() override;

    _QNHelp* GetHelp() const { return _help; }

private:
    _QNHelp* _help = nullptr;  // a child
};
