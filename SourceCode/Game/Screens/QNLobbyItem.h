#pragma once

#include "QNGUIComponent.h"

class _QNBaseUnit;

// The base of the list items shown on lobby pages: it shows a record it does not own, and keeps an
// owned record slot that subclasses fill.
class _QNLobbyItem : public _QNGUIComponent
{
public:
    _QNLobbyItem();
    ~_QNLobbyItem() override;

    // Stores the record to show (not owned) and redraws.
    virtual void SetRecord(_QNBaseUnit* record);
    virtual void Refresh() {}

    // The tap handler of player components whose tag is a player id: asks for that profile.
    bool OnPlayerTap(_QNGUIComponent* sender);

    _QNBaseUnit* GetRecord() const { return _record; }

protected:
    _QNBaseUnit* _owned = nullptr;
    _QNBaseUnit* _record = nullptr;
};
