#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class _QNMyPlayer;

// The logged-in account as the successful login answer carries it, in the order of arrival.
struct _QNLoginFriend
{
    int32_t id = 0;
    std::string name;
    std::string photo;
    int32_t colour = 0;
    int32_t chatChannel = 0;
    bool notifications = false;
};

struct _QNLoginAccount
{
    int32_t id = 0;
    std::string name;
    std::string photo;
    int32_t colour = 0;
    int32_t level = 0;
    int32_t valueA = 0;
    float valueB = 0.0f;
    int32_t money = 0;
    int32_t chatChannel = 0;
    bool notifications = false;
    std::vector<int32_t> blackList;
    int32_t valueC = 0;
    std::vector<_QNLoginFriend> friends;
    int32_t diceItem = 0;
    int32_t boardItem = 0;
    int32_t checkersItem = 0;
    std::vector<int32_t> emotes; // at most six; further ones are read and dropped
    float loginTime = 0.0f;
};

// A player offered by a login answer that asks for registration (statuses 5 and 8).
struct _QNLoginCandidate
{
    int32_t id = 0;
    std::string name;
    int32_t colour = 0;
    std::string photo;
};

// What the game-server client asks of the rest of the engine and of the game above it: the GUI
// manager, the server manager, the chat, sharing, the store, the resource manager, the options, the
// current game and the player model. The application root installs the implementation; every
// default answers as if that service did not exist.
class _QNNetworkServices
{
public:
    virtual ~_QNNetworkServices() = default;

    // Settings: "host" and "port" of the "GameServer" entry of "hosts.xml".
    virtual bool GetGameServer(std::string& host, int& port) { (void)host; (void)port; return false; }
    // The "path" of "TestUrl" in "sources.xml"; empty when there is none.
    virtual std::string GetTestUrl() { return {}; }

    // Resource manager and options.
    virtual int32_t GetPackListVersion() { return 0; }
    virtual void CheckPackListVersion(int32_t version) { (void)version; }
    virtual std::string GetLanguageCode() { return {}; }

    // Current game: its mode, or -1 when none is current.
    virtual int32_t GetCurrentGameMode() { return -1; }

    // Player model: the session made from a successful login, and its end. The signed-in account
    // is the game's player object, only declared here: the client keeps it without looking inside,
    // and the services that make it delete it. Without a player model no session is made.
    virtual _QNMyPlayer* CreateSession(const _QNLoginAccount& account)
    {
        (void)account;
        return nullptr;
    }
    virtual void DeleteSession(_QNMyPlayer* session) { (void)session; }
    // Posts event 39 with the offered player (status 5) or list (status 8); the argument lives
    // only for the post.
    virtual void PostRegistrationCandidates(int32_t status, const std::vector<_QNLoginCandidate>& players)
    {
        (void)status;
        (void)players;
    }

    // Server manager.
    virtual void SetServerTime(double seconds) { (void)seconds; }
    virtual void ResendTransactions() {}
    virtual void ClearSignals() {}

    // Chat and sharing: channel ids with the largest unit id held, for the kinds sharing a bit with the mask.
    virtual void ResetChannels() {}
    virtual std::vector<std::pair<int64_t, int32_t>> GetChannelsOfKind(int32_t mask) { (void)mask; return {}; }
    virtual void SendInvitationKeys() {}

    // Store.
    virtual void ResetStoreServerData() {}

    // GUI manager.
    virtual void HideBusyOverlay() {}
    virtual void ShowNewVersionAlert(bool required) { (void)required; }
    virtual void SetConnectionState(int level) { (void)level; }
    virtual bool IsAuthorizationShown() { return false; }
    virtual void ShowServerError(int kind) { (void)kind; }
    virtual void PostIntent(int32_t code) { (void)code; }
    // Hides the chat, the busy overlay and the connection indicator, clears the alerts and closes
    // the popover, every window and the page presenter.
    virtual void CloseEverythingOnDisconnect() {}
    virtual bool HasGUIManager() { return false; }
};
