#pragma once

// What the GUI manager's ready-made alerts ask of the game above the engine: whether a game runs
// that a modal server error must not interrupt, keeping the match an answer leaves, and the
// signed-in player's level. The application root installs the game's answers; every default
// answers as if there were no game and nobody were signed in.
class _QNAlertServices
{
public:
    virtual ~_QNAlertServices() = default;

    // A game runs that is not played online, or a replay.
    virtual bool IsLocalGameRunning() { return false; }
    // The current game keeps its interrupted match, if it has one to keep.
    virtual void SaveMatch() {}
    // The signed-in player's level; -1 while nobody is signed in.
    virtual int GetSignedInLevel() { return -1; }
};

// The installed services, or the absent ones.
_QNAlertServices& AlertServices();
// The root installs its services at start and removes them (null) before it ends; not owned.
void InstallAlertServices(_QNAlertServices* services);
