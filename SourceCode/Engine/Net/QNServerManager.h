#pragma once

#include "QNClock.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class _QNBaseSignal;
class _QNCallback;
class _QNHTTPQuery;
class _QNNetworkClient;
class _QNNetworkPacket;
class _QNPacket;
class _QNServerServices;

// One purchase record: what must reach the game server until it confirms it.
struct _QNTransaction
{
    // States; all but 0 are set by the store processor.
    enum : int32_t { kApproved = 0, kPaid = 1, kFailed = 2, kPaying = 3, kDeferred = 7 };

    int32_t serverId = -1; // the number the server gave the purchase; -1 from old files
    int32_t product = 0;
    std::string receipt;   // empty: none
    std::string storeId;   // the store's transaction identifier; empty: none
    int32_t state = kApproved;
    int64_t time = 0;      // seconds since 1970 of the creation or last change
    bool done = false;
};

// A value of the server's settings table (packet 9).
struct _QNServerSetting
{
    enum Kind : int32_t { kInt = 0, kFloat = 1, kString = 2, kBool = 3, kList = 4, kTable = 5, kNone = -1 };

    Kind kind = kNone;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    bool boolValue = false;
    std::string text;
    // A list holds elements of one type: Ints, Floats or Strings.
    Kind elementKind = kNone;
    std::vector<int32_t> ints;
    std::vector<float> floats;
    std::vector<std::string> strings;
    std::unique_ptr<std::map<std::string, _QNServerSetting>> table;
};
using _QNServerSettings = std::map<std::string, _QNServerSetting>;

// The client's view of state the game server owns: its clock, the purchase records that must
// reach it, its settings and its signals with their listeners; and the replay preview of a room it
// points to.
class _QNServerManager
{
public:
    static constexpr const char* kTransactionsFile = "transactions.bin";
    static constexpr int32_t kTransactionsVersion = 5;
    static constexpr int32_t kPacketPurchase = 90;
    static constexpr int32_t kPacketSettings = 9;
    static constexpr int32_t kPacketSignals = 132;
    static constexpr int64_t kDeferredRetention = 86400;    // state 7: one day
    static constexpr int64_t kRetention = 604800;           // other unpaid states: seven days
    static constexpr int64_t kApprovedRetention = 259200;   // state 0 when re-sending: three days
    // Settings tables nest far less deeply than this; a deeper packet is cut here.
    static constexpr int kMaxSettingsDepth = 32;

    _QNServerManager(_QNNetworkClient* client, _QNServerServices* services);
    ~_QNServerManager();
    _QNServerManager(const _QNServerManager&) = delete;
    _QNServerManager& operator=(const _QNServerManager&) = delete;

    // Reads the purchase records, registers packets 132 and 9, listens to signal 2.
    void Load();

    // Purchase records.
    bool SaveTransactions() const;
    // The caller saves.
    void AddTransaction(int32_t product, int32_t serverId, const char* receipt, const char* storeId, int32_t state);
    // The newest record of the product in `match` (-1: any state) takes the new state and texts
    // (null or empty clears); re-sent and saved (`saved` tells whether the file was written). False
    // when there is none.
    bool UpdateTransaction(int32_t product, int32_t state, int32_t match, const char* storeId, const char* receipt,
                           bool* saved = nullptr);
    _QNTransaction* FindTransaction(int32_t product, int32_t state);
    void MarkTransactionDone(int32_t serverId);
    // Packet 90, first form: the shop is about to buy the product.
    void AnnouncePurchase(int32_t product);
    void ResendTransactions();
    const std::vector<std::unique_ptr<_QNTransaction>>& GetTransactions() const { return _transactions; }
    // The purchase answer (packet 91), also for the global handlers.
    bool OnPurchaseAnswer(_QNNetworkPacket* packet);

    // Server time, in seconds of the server's clock.
    void SetServerTime(float seconds);
    float GetTimeSince(float serverTime);

    // Signals and their listeners.
    void AddSignalListener(int32_t id, _QNCallback* callback);
    void RemoveSignalListener(int32_t id, void* target);
    // The signal when it exists and is active.
    _QNBaseSignal* FindSignal(int32_t id) const;
    void NotifySignal(int32_t id);
    void ClearSignals();
    size_t GetSignalCount() const { return _signals.size(); }

    const _QNServerSettings& GetSettings() const { return _settings; }

    void OpenRoomPreview(int32_t roomId);

private:
    bool OnSignals(_QNNetworkPacket* packet);
    bool OnSettings(_QNNetworkPacket* packet);
    // False when the nesting went too deep and reading stopped.
    bool ReadSettings(_QNPacket& packet, _QNServerSettings& table, int depth);
    void CallListeners(int32_t id, _QNBaseSignal* signal);
    void OnSignalExpired(void* signal);
    void OnRestartSignal(void* signal);
    void OnPreviewAnswer(_QNHTTPQuery* query, int status);
    void OnPreviewDownloaded(_QNHTTPQuery* query, int status);
    void LoadTransactions();
    float HalfLatency() const;

    float _syncTime = 0.0f;
    _QNClock _syncClock;
    std::vector<std::unique_ptr<_QNTransaction>> _transactions;
    _QNServerSettings _settings;
    std::map<int32_t, std::unique_ptr<_QNBaseSignal>> _signals;
    std::map<int32_t, std::vector<std::unique_ptr<_QNCallback>>> _listeners;
    int64_t _previewId = 0;

    _QNNetworkClient* _client;
    _QNServerServices* _services;
};

extern _QNServerManager* g_QNServerManager;
