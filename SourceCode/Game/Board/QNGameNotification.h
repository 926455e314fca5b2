#pragma once

#include "QNBaseNotification.h"

class _QNBasePlayer;
class _QNPlayerStandard;

// What the start and finish notifications of a match share: a centre panel with a framed box for
// the match facts, and a player plate per side that also shows the players' quick phrases and
// emotes while the notification is up.
class _QNBaseGameNotification : public _QNBaseNotification
{
public:
    _QNBaseGameNotification();
    ~_QNBaseGameNotification() override;

    // A plate for local side `index` (0 left, 1 right): slid in from the top, or faded in.
    void AddPlayer(int index, const _QNBasePlayer* player, int mode, bool slideIn);
    // Bus 56: an emote id (4001 and above) or 1000 + a quick phrase number, negative for side 1.
    void OnEmote(void* argument);

    _QNGUIComponent* GetFramedContent() const { return _framedContent; }
    _QNGUIComponent* GetCentrePanel() const { return _centrePanel; }
    _QNPlayerStandard* GetPlate(int index) const { return index == 0 || index == 1 ? _plates[index] : nullptr; }

protected:
    _QNGUIComponent* _framedContent = nullptr;
    _QNPlayerStandard* _plates[2] = {nullptr, nullptr};
    // Plate centres; plate 1's x counts from the right edge.
    float _plateAnchors[2][2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
    _QNGUIComponent* _centrePanel = nullptr;
};
