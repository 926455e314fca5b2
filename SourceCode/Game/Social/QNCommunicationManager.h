#pragma once

#include "QNCommunicationChannel.h"
#include "QNTimer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class _QNCommunicationMessage;
class _QNHTTPQuery;
class _QNMyPlayer;
class _QNNetworkClient;
class _QNNetworkPacket;

// The one chat and inbox service of the local player: the global chat room, one conversation per
// friend, the notification channel with the server's messages, and the news channel. It turns the
// chat packets (61 room events, 151 stored messages) into units, announces new ones on the bus and
// in banners, remembers the chat window's mode and conversation, counts unread units, keeps the
// player's last lines for flood control, and keeps the conversations in the message store
// ("messages-<player id>.bin") between runs.
class _QNCommunicationManager
{
public:
    enum ChatMode : int32_t
    {
        kModeBack = 1,
        kModeGlobal = 2,
        kModePersonal = 4,
        kModeEmotes = 8,
    };
    enum : int32_t
    {
        kPacketRoomEvents = 61,
        kPacketStoredMessages = 151,
    };
    static constexpr int32_t kGlobalChatId = 1;
    static constexpr int32_t kNewsChannelId = 2;
    // CheckOutgoingText's answers.
    enum Check : int32_t
    {
        kCheckEmpty = 0,
        kCheckAccepted = 1,
        kCheckTooFast = 2,
        kCheckRepeated = 3,
    };
    static constexpr size_t kMaxHistory = 100;
    // Lines longer than this many characters that share a longer run count as repeated.
    static constexpr int kRepeatLength = 24;
    static constexpr size_t kMaxBanners = 5;
    static constexpr float kBannerSeconds = 5.0f;
    static constexpr int kBannerSound = 0x10;
    static constexpr float kRetireSeconds = 60.0f;
    static constexpr int32_t kStoreVersion = 4;
    static constexpr int32_t kStoreVersionAlso = 5;
    // A store beyond this size is damaged: 100 units of 4 KiB for a few hundred conversations. A
    // save never writes one: the oldest units are left out of the file until the rest fits.
    static constexpr uint64_t kMaxStoreSize = 32u << 20;
    // Writes asked for by arriving messages come at most this often (seconds of engine time).
    static constexpr float kSaveInterval = 1.0f;

    // Creates the news channel, follows bus events 13 and 76 and handles packets 61 and 151 of
    // the engine's network client.
    _QNCommunicationManager();
    // Saves the message store first.
    ~_QNCommunicationManager();
    _QNCommunicationManager(const _QNCommunicationManager&) = delete;
    _QNCommunicationManager& operator=(const _QNCommunicationManager&) = delete;

    // Rebuilds the channels for the client's session: a new global chat, and with a signed-in
    // player one conversation per friend (by ascending player id) and the notification channel,
    // filled from the message store. The old channels are retired. Both chat modes become 2.
    void ResetChannels();

    // 8 keeps the remembered mode; 1 goes back to it; any other mode is remembered.
    void SetChatMode(int32_t mode);
    int32_t GetChatMode() const { return _chatMode; }
    int32_t GetRememberedChatMode() const { return _rememberedChatMode; }
    // Selects the conversation of that id and marks its units read; the selected id again changes
    // nothing; 0, a negative or an unknown id clears the selection.
    void SelectConversation(int32_t id);
    _QNCommunicationChannel* GetSelectedConversation() const { return _selected; }

    // The conversations whose kind shares a bit with the mask, in their order.
    std::vector<_QNCommunicationChannel*> GetChannelsOfKind(int32_t mask) const;
    _QNCommunicationChannel* FindConversation(int64_t id) const;
    const std::vector<std::unique_ptr<_QNCommunicationChannel>>& GetConversations() const { return _conversations; }
    // Null before the first ResetChannels.
    _QNCommunicationChannel* GetGlobalChat() const { return _globalChat.get(); }
    _QNCommunicationChannel* GetNewsChannel() const { return _newsChannel.get(); }
    // Null without a signed-in player.
    _QNCommunicationChannel* GetNotificationChannel() const { return _notifications; }
    // Channels retired and not freed yet.
    size_t GetRetiredCount() const { return _retired.size(); }

    // News and notifications.
    int32_t GetInboxUnreadCount() const;
    // Every personal conversation.
    int32_t GetPersonalUnreadCount() const;
    // The global chat and the personal conversations.
    int32_t GetChatUnreadCount() const;

    // Flood control of a line the player is about to send: 0 empty, 1 accepted, 2 too soon after
    // the newest line (a pause of one second per 20 characters, plus one), 3 a long line repeating
    // a long run of an earlier one.
    int32_t CheckOutgoingText(const char* text) const;
    // Keeps a copy of a sent line (the newest kMaxHistory).
    void RememberOutgoingText(const char* text);
    const std::vector<std::unique_ptr<_QNCommunicationMessage>>& GetSentHistory() const { return _history; }

    // Writes the message store of the signed-in player now; nothing without one.
    void SaveMessages();
    // The same for a change as messages bring: at once when the last write is a second old, else
    // when that second ends, with every change asked for meanwhile.
    void RequestSave();
    // The same for a session that is ending: the channels still are that player's.
    void SaveMessages(const _QNMyPlayer& player);
    // Reads the signed-in player's store into the conversations that exist.
    void LoadMessages();
    // Takes a channel out of use; it is freed kRetireSeconds later (with those retired meanwhile),
    // so views that still point at it stay valid until then.
    void RetireChannel(std::unique_ptr<_QNCommunicationChannel> channel);

    // ---- news, surveys and presentations from the web service ----
    static constexpr float kNewsCheckSeconds = 60.0f;
    static constexpr int kNewsCheckDays = 7;
    // Replies beyond this size are not read, and elements beyond this count of one reply are
    // not looked at: a page holds ten.
    static constexpr int64_t kMaxNewsReply = 8 << 20;
    static constexpr size_t kMaxNewsItems = 1000;
    // The periodic check: at most once a minute, it replaces the news channel with what the
    // service has since the newest known item and shows waiting presentations.
    void CheckNews();
    // One page of the bulletin board from the time given (0 for the first), added to the channel.
    void RequestNews(int64_t time);
    void CancelNewsRequest();
    // Hands the oldest presentation not shown yet to the GUI manager's presenter.
    void ShowNextPresentation();
    void VoteSurvey(int32_t surveyId, int32_t answer);
    // The address of a survey's results; nothing without the template or a device id, or when the
    // template does not match its values.
    static std::optional<std::string> SurveyResultsUrl(int32_t surveyId);
    // A results reply: the player's answer (negative when none), the survey and each answer's count.
    struct SurveyResults
    {
        int32_t vote = -1;
        int32_t surveyId = 0;
        std::vector<int64_t> counts;
    };
    // Nothing for a body that is not such an object, or with a count that is not a number from 0.
    static std::optional<SurveyResults> ReadSurveyResults(const _QNHTTPQuery* query);
    // Adds the items of a news reply that the channel does not hold yet and sorts it. Elements
    // lacking "type", "id" or "published_date" as numbers, or of an unknown type, are skipped.
    void ReadNewsReply(const char* bytes, int64_t length);
    int64_t GetNewsQuery() const { return _newsQuery; }

    // "messages-<id>.bin".
    static std::string GetStoreName(int32_t playerId);

    // The handlers of packets 61 (not taken while no global chat exists) and 151 (always taken).
    bool OnRoomEvents(_QNNetworkPacket* packet);
    bool OnStoredMessages(_QNNetworkPacket* packet);

private:
    void OnCheckReply(_QNHTTPQuery* query, int status);
    void OnPageReply(_QNHTTPQuery* query, int status);
    void OnVoteReply(_QNHTTPQuery* query, int status);
    // The news request and the votes, unheard from now on.
    void DropNewsQueries();
    void IssueNewsRequest(const std::string& url, void (_QNCommunicationManager::*reply)(_QNHTTPQuery*, int));
    void OnFriendChanged(void* player);
    void OnBlackListChanged(void* unused);
    void OnRetireTimer(void* unused);
    void OnSaveTimer(void* unused);
    // The bytes each nested record and each unit took in a store image, in their order.
    struct StoreSizes
    {
        std::vector<uint64_t> records;
        std::vector<uint64_t> units;
    };
    // The store's image, not built yet: every conversation, less the units `leave` marks (per
    // conversation, per unit); one whose units all go and that keeps no draft is left out whole.
    std::unique_ptr<_QNNetworkPacket> WriteStore(const std::vector<std::vector<bool>>* leave, StoreSizes* sizes) const;
    // Marks the oldest units of all conversations in `leave` until an image of `total` bytes (with
    // these sizes) fits in `limit`; answers how many.
    size_t ChooseLeftOut(const StoreSizes& sizes, uint64_t total, uint64_t limit,
                         std::vector<std::vector<bool>>& leave) const;

    // Participant record of packet 61: Int id, String name, String photo, Byte colour, Byte state.
    void ApplyParticipant(_QNNetworkPacket& packet);
    // A room line of the system: "GlobalChatWelcome", "EnterToChat" or "LeaveChat".
    _QNBaseCommunicationUnit* AddRoomUnit(const std::string& text);
    // Appends the conversation with the friend, the local player taking part too.
    void AddConversation(const _QNOnlinePlayer& mate, const _QNMyPlayer& player);
    // A server message of the notification channel as shown, and its banner category.
    static std::string RewriteServerMessage(const std::string& text, uint64_t& category);
    void ShowBanners(const std::vector<_QNBaseCommunicationUnit*>& units);
    static _QNMyPlayer* SignedInPlayer();

    int32_t _rememberedChatMode = kModeGlobal;
    int32_t _chatMode = kModeGlobal;
    std::vector<std::unique_ptr<_QNCommunicationChannel>> _conversations;
    std::vector<std::unique_ptr<_QNCommunicationChannel>> _retired;
    std::unique_ptr<_QNCommunicationChannel> _globalChat;
    std::unique_ptr<_QNCommunicationChannel> _newsChannel;
    _QNCommunicationChannel* _notifications = nullptr;
    _QNCommunicationChannel* _selected = nullptr;
    _QNTimer _retireTimer;
    // Runs for kSaveInterval after each write of RequestSave; a request meanwhile waits for it.
    _QNTimer _saveTimer;
    bool _savePending = false;
    bool _storeTrimLogged = false;
    std::vector<std::unique_ptr<_QNCommunicationMessage>> _history;
    // When the newest line of _history was sent, on the monotonic clock: the flood pause is timed
    // on it, so a wall clock set back does not refuse every line until it catches up.
    uint64_t _newestLineTicks = 0;
    // The running news request's callback id, 0 when none.
    int64_t _newsQuery = 0;
    // Votes cannot be cancelled by the player, only dropped when the manager goes.
    std::vector<int64_t> _voteQueries;
    float _lastNewsCheck = 0.0f;
    // The client the packet handlers were added to.
    _QNNetworkClient* _client = nullptr;
};

// Null outside the engine's life.
extern _QNCommunicationManager* g_QNCommunicationManager;
