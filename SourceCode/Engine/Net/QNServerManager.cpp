/*
 * Handles what the server sends beside the game itself: purchase answers, its clock, a settings
 * table, timed signals and room previews. Load reads the saved purchases and registers the
 * handlers for signals and settings, so it must run before those can arrive here. Purchase records
 * sit in one list that is saved to disk and reported to the server until it confirms them. Signals
 * live in a map by id and reach their listeners both on arrival and on expiry. A preview is two
 * chained HTTP requests that share one id, so starting another preview or destroying the manager
 * can cancel whichever is running.
 */
#include "QNServerManager.h"

#include "QNAtomicFile.h"
#include "QNBaseSignal.h"
#include "QNCallback.h"
#include "QNFileManager.h"
#include "QNFormat.h"
#include "QNHTTPManager.h"
#include "QNHTTPQuery.h"
#include "QNHTTPQueryCallback.h"
#include "QNLog.h"
#include "QNNetworkClient.h"
#include "QNPeerText.h"
#include "QNServerServices.h"
#include "QNSettings.h"
#include "QNText.h"

#include <algorithm>
#include <cstring>

// Neither the constructor nor Load sets this; the destructor clears it, but only while it still
// points to the manager being destroyed.
_QNServerManager* g_QNServerManager = nullptr;

namespace {

constexpr _QNColour kWhite = {255, 255, 255, 255};
constexpr float kPreviewBusySeconds = 60.0f;
constexpr int kOnlineMode = 3;

// Only plain web addresses are followed: the server names them, and the HTTP client would also
// take file and other schemes.
bool IsWebUrl(const std::string& url)
{
    const bool web = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    // Spaces, control characters and DEL are refused anywhere in the address. The unsigned char
    // matters: as a signed char, a byte from 0x80 up would be negative, count as below the space
    // and be refused too.
    return web && std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= ' ' || c == 0x7f; });
}

// One record of "transactions.bin" in the layout of its version; false when the record is cut.
bool ReadTransaction(_QNPacket& file, int32_t version, _QNTransaction& record)
{
    // This ends the loading loop when the count promises more than the file holds: with 5
    // announced and 2 stored, the third call finds no product number and returns false.
    if (file.GetRemaining() < 4)
        return false;
    record.product = file.ReadInt();
    if (version >= 3) {
        record.serverId = file.ReadInt();
    } else {
        // Before version 3 a string stood where the server id is now. It must still be read, or
        // the fields after it would be taken from the wrong place; ReadString allocates, hence the
        // delete[].
        record.serverId = -1;
        delete[] file.ReadString();
    }
    // The receipt is optional and has a flag in front. Version 0 has neither, and the
    // short-circuit keeps the flag from being read there.
    if (version >= 1 && file.ReadBool())
        record.receipt = TakePeerString(file);
    if (version >= 2) {
        // SaveTransactions writes an empty store id as a single space; here it becomes empty
        // again.
        record.storeId = TakePeerString(file);
        if (record.storeId == " ")
            record.storeId.clear();
    }
    // Fields newer than the file's version are not read and keep the defaults of _QNTransaction.
    if (version >= 3)
        record.state = file.ReadInt();
    if (version >= 4)
        record.time = file.ReadLong();
    if (version >= 5)
        record.done = file.ReadBool();
    return true;
}

} // namespace

_QNServerManager::_QNServerManager(_QNNetworkClient* client, _QNServerServices* services)
    : _client(client), _services(services)
{
    // Started here so that GetTimeSince has a running clock even before the first SetServerTime.
    _syncClock.Start();
}

_QNServerManager::~_QNServerManager()
{
    // The pending request's callback points to this manager, so it must not outlive it.
    if (_previewId != 0 && g_QNHTTPManager != nullptr)
        g_QNHTTPManager->Cancel(_previewId, false);
    // Signals first: their expiry callbacks point here.
    _signals.clear();
    _listeners.clear();
    if (g_QNServerManager == this)
        g_QNServerManager = nullptr;
}

void _QNServerManager::Load()
{
    LoadTransactions();
    if (_client != nullptr) {
        _client->RegisterPacket(kPacketSignals, new _QNPacketCallback<_QNServerManager>(this, &_QNServerManager::OnSignals),
                                kPacketSession | kPacketSequenced);
        _client->RegisterPacket(kPacketSettings, new _QNPacketCallback<_QNServerManager>(this, &_QNServerManager::OnSettings),
                                kPacketSession | kPacketSequenced);
    }
    // The manager listens to its own restart signal through the ordinary listener list, so arrival
    // and expiry both reach OnRestartSignal.
    AddSignalListener(_QNBaseSignal::kSignalRestart, new _QNDefaultCallback<_QNServerManager>(this, &_QNServerManager::OnRestartSignal));
}

// ---------------------------------------------------------------------------------------------
// Purchase records

void _QNServerManager::LoadTransactions()
{
    _transactions.clear();
    if (g_QNFileManager == nullptr)
        return;
    const QNOwnedText path = g_QNFileManager->GetDocumentsPath(kTransactionsFile);
    if (path)
        _QNAtomicFile::RemoveStaleTemporaries(path.get());  // of a save killed half-way
    std::unique_ptr<_QNNetworkPacket> file(_QNNetworkPacket::LoadHeaderFile(path ? path.get() : nullptr));
    if (!file)
        return;
    // The file is stored as a packet whose type field holds the layout version; SaveTransactions
    // puts it there through Build.
    const int32_t version = file->GetType();
    if (version < 0 || version > kTransactionsVersion) {
        _QNLog::Instance().WriteFormat(_QNLog::Error, "%s has the unknown version %d; no purchase record is read",
                                       kTransactionsFile, version);
        return;
    }
    const int64_t now = CurrentTime();
    const int32_t count = file->ReadInt();
    int32_t read = 0;
    for (; read < count; ++read) {
        auto record = std::make_unique<_QNTransaction>();
        if (!ReadTransaction(*file, version, *record))
            break;
        // Confirmed records are dropped here, not when the confirmation arrives:
        // MarkTransactionDone only flags them, and they stay in memory until the next load.
        if (record->done)
            continue;
        // A paid record is a payment the server has not confirmed yet: kept, whatever its age.
        // Records older than version 4 carry no time: older than any other retention.
        const int64_t keep = record->state == _QNTransaction::kDeferred ? kDeferredRetention : kRetention;
        // The bound is exclusive: a record exactly as old as its retention is dropped. With now at
        // 1000 and a retention of 100, time 900 goes and 901 stays.
        if (record->state != _QNTransaction::kPaid && (version < 4 || record->time <= now - keep))
            continue;
        record->done = false;
        _transactions.push_back(std::move(record));
    }
    if (count > read)
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "%s: %d purchase records announced, the file ends after %d",
                                       kTransactionsFile, count, read);
}

bool _QNServerManager::SaveTransactions() const
{
    if (g_QNFileManager == nullptr)
        return false;
    // Receipts are the long part of a record, so their real sizes are added to a fixed allowance
    // for the rest.
    uint64_t capacity = 8192;
    for (const auto& record : _transactions)
        capacity += record->receipt.size();
    _QNNetworkPacket file(capacity);
    file.WriteInt(int32_t(_transactions.size()));
    // Field order and types must match the newest branch of ReadTransaction. A change here needs a
    // higher kTransactionsVersion and a version test there, or existing files would be misread.
    for (const auto& record : _transactions) {
        file.WriteInt(record->product);
        file.WriteInt(record->serverId);
        file.WriteBool(!record->receipt.empty());
        if (!record->receipt.empty())
            file.WriteString(record->receipt.c_str());
        file.WriteString(record->storeId.empty() ? " " : record->storeId.c_str());
        file.WriteInt(record->state);
        file.WriteLong(record->time);
        file.WriteBool(record->done);
    }
    file.Build(kTransactionsVersion, 0);
    const QNOwnedText path = g_QNFileManager->GetDocumentsPath(kTransactionsFile);
    return path && file.SaveToFile(path.get());
}

// Appends without looking for a record of the same product and without saving; the caller saves.
// Null texts become empty strings. Appending at the back is what lets FindTransaction treat the
// last match as the newest.
void _QNServerManager::AddTransaction(int32_t product, int32_t serverId, const char* receipt, const char* storeId,
                                      int32_t state)
{
    auto record = std::make_unique<_QNTransaction>();
    record->product = product;
    record->serverId = serverId;
    record->receipt = receipt != nullptr ? receipt : "";
    record->storeId = storeId != nullptr ? storeId : "";
    record->state = state;
    record->time = CurrentTime();
    _transactions.push_back(std::move(record));
}

// Searches from the back, so of several records for one product the newest wins. State -1 matches
// any state. The list keeps ownership, and the pointer is valid until the record is erased.
_QNTransaction* _QNServerManager::FindTransaction(int32_t product, int32_t state)
{
    for (auto it = _transactions.rbegin(); it != _transactions.rend(); ++it)
        if ((*it)->product == product && (state == -1 || (*it)->state == state))
            return it->get();
    return nullptr;
}

// Moves the newest record of the product in state `match` (-1 for any) to a new state, then
// reports and saves. Null texts erase the stored ones instead of keeping them. False means no such
// record, and then *saved is left untouched; a failed write still returns true and shows only in
// *saved.
bool _QNServerManager::UpdateTransaction(int32_t product, int32_t state, int32_t match, const char* storeId,
                                         const char* receipt, bool* saved)
{
    _QNTransaction* record = FindTransaction(product, match);
    if (record == nullptr)
        return false;
    // A record confirmed earlier has to be reported again in its new state, and ResendTransactions
    // skips those marked done.
    record->done = false;
    record->state = state;
    record->storeId = storeId != nullptr ? storeId : "";
    record->receipt = receipt != nullptr ? receipt : "";
    record->time = CurrentTime();
    ResendTransactions();
    const bool written = SaveTransactions();
    if (saved != nullptr)
        *saved = written;
    return true;
}

void _QNServerManager::MarkTransactionDone(int32_t serverId)
{
    for (const auto& record : _transactions) {
        if (record->serverId == serverId) {
            record->done = true;
            return;
        }
    }
}

void _QNServerManager::AnnouncePurchase(int32_t product)
{
    if (_client == nullptr)
        return;
    // The wire carries a byte: a larger number would be announced as another product.
    if (product < 0 || product > 255) {
        _QNLog::Instance().WriteFormat(_QNLog::Error, "Product number %d does not fit the purchase announcement", product);
        return;
    }
    // The leading bool tells the two uses of this packet type apart: true announces a purchase
    // about to be made, false starts the record report of ResendTransactions.
    auto* packet = new _QNNetworkPacket(64);
    packet->WriteBool(true);
    packet->WriteByte(product);
    packet->WriteInt(0);
    _client->Send(kPacketPurchase, packet);
}

// Reports the records that are neither approved nor done, and drops approved ones past their
// retention. An approved record has no purchase result to report yet, so it just waits for
// UpdateTransaction or old age. Without a session nothing happens, not even the cleanup; the
// records stay for a later call.
void _QNServerManager::ResendTransactions()
{
    if (_client == nullptr || !_client->HasSession() || _transactions.empty())
        return;
    const int64_t now = CurrentTime();
    bool deleted = false;
    // Plain pointers stay valid while the loop erases: the list owns its records through smart
    // pointers, so erasing moves the owners and not the records, and an erased record is an
    // approved one, which is never put in the report.
    std::vector<const _QNTransaction*> report;
    for (auto it = _transactions.begin(); it != _transactions.end();) {
        const _QNTransaction& record = **it;
        if (record.state == _QNTransaction::kApproved) {
            if (record.time < now - kApprovedRetention) {
                it = _transactions.erase(it);
                deleted = true;
                continue;
            }
        } else if (!record.done) {
            report.push_back(&record);
        }
        ++it;
    }
    if (!report.empty()) {
        // Reserves 64 bytes per record for the fixed fields, plus the real length of both texts.
        uint64_t capacity = 256;
        for (const _QNTransaction* record : report)
            capacity += 64 + record->receipt.size() + record->storeId.size();
        auto* packet = new _QNNetworkPacket(capacity);
        packet->WriteBool(false);
        packet->WriteInt(int32_t(report.size()));
        for (const _QNTransaction* record : report) {
            packet->WriteInt(record->serverId);
            packet->WriteByte(record->state);
            packet->WriteBool(!record->receipt.empty());
            if (!record->receipt.empty())
                packet->WriteString(record->receipt.c_str());
            // An empty store id travels as a single space, as it does in the saved file.
            packet->WriteString(record->storeId.empty() ? " " : record->storeId.c_str());
        }
        _client->Send(kPacketPurchase, packet);
    }
    // The report alone changes nothing that is stored, so the file is rewritten only after a
    // deletion.
    if (deleted)
        SaveTransactions();
}

// Answers both kinds of purchase packet. A leading true replies to AnnouncePurchase: approval
// creates a record and starts the purchase, refusal shows a toast. A leading false confirms one
// reported record by its server id.
bool _QNServerManager::OnPurchaseAnswer(_QNNetworkPacket* packet)
{
    // Returning true tells Dispatch that the packet is taken, so it has to be freed here; the
    // owner does that on every path.
    std::unique_ptr<_QNNetworkPacket> owned(packet);
    if (packet->ReadBool()) {
        const bool approved = packet->ReadBool();
        const int32_t serverId = packet->ReadInt();
        const int32_t product = packet->ReadByte();
        if (approved) {
            // The record is added and saved before the purchase starts, so that UpdateTransaction
            // finds it when a result comes and the server's id is already on disk.
            AddTransaction(product, serverId, nullptr, nullptr, _QNTransaction::kApproved);
            SaveTransactions();
            _services->BuyProduct(product);
        } else {
            _services->ShowToast(LookupText("ShopIsUnavailable"), kWhite);
            _services->HideBusyOverlay();
        }
    } else {
        MarkTransactionDone(packet->ReadInt());
        SaveTransactions();
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Server time

float _QNServerManager::HalfLatency() const
{
    return _client != nullptr ? _client->_latency * 0.5f : 0.0f;
}

void _QNServerManager::SetServerTime(float seconds)
{
    // The value was sent half a round trip ago, so that much is added to bring it up to the
    // present. With a latency of 0.2, a sent time of 100 is kept as 100.1.
    _syncTime = seconds + HalfLatency();
    _syncClock.GetElapsed(true);
}

// Seconds passed since a moment given in server time; negative when that moment is still ahead.
// With 100.1 stored at the sync, 5 seconds elapsed and a latency of 0.2, the answer for 103 is 5 +
// 100.1 - 103 + 0.1 = 2.2.
float _QNServerManager::GetTimeSince(float serverTime)
{
    // Half the latency enters twice, at the sync and here: the server's own clients expect it.
    return _syncClock.GetElapsed() + _syncTime - serverTime + HalfLatency();
}

// ---------------------------------------------------------------------------------------------
// Server settings

bool _QNServerManager::OnSettings(_QNNetworkPacket* packet)
{
    std::unique_ptr<_QNNetworkPacket> owned(packet);
    // Each packet replaces the whole table: names it does not repeat are gone, and pointers into
    // the old table become invalid.
    _settings.clear();
    ReadSettings(*packet, _settings, 1);
    return true;
}

// Fills the table from a count and that many entries, calling itself for nested tables. False
// means the nesting limit was hit and the reading position is no longer usable, so every level
// above stops as well. A record that merely ends early returns true and keeps what was read.
bool _QNServerManager::ReadSettings(_QNPacket& packet, _QNServerSettings& table, int depth)
{
    constexpr uint64_t kEntrySize = 1 + 4; // Byte type, String name
    constexpr uint64_t kElementSize = 4;   // Int, Float, or a String's length
    const int32_t count = packet.ReadInt();
    int32_t read = 0;
    // The count comes from the wire, so the remaining bytes limit the loop too: an entry needs at
    // least 5, a type byte and the 4-byte length of its name. A huge count therefore ends with the
    // data, and a negative one reads nothing.
    for (; read < count && packet.GetRemaining() >= kEntrySize; ++read) {
        _QNServerSetting value;
        const int32_t kind = packet.ReadByte();
        const std::string name = TakePeerString(packet);
        switch (kind) {
        case _QNServerSetting::kInt:
            value.intValue = packet.ReadInt();
            break;
        case _QNServerSetting::kFloat:
            value.floatValue = packet.ReadFloat();
            break;
        case _QNServerSetting::kString:
            value.text = TakePeerString(packet);
            break;
        case _QNServerSetting::kBool:
            // A bool arrives as a string: empty is false, any other text is true.
            value.boolValue = !TakePeerString(packet).empty();
            break;
        case _QNServerSetting::kList: {
            const int32_t elements = packet.ReadInt();
            const int32_t type = packet.ReadByte();
            value.elementKind = type == 1 ? _QNServerSetting::kFloat : type == 0 ? _QNServerSetting::kInt : _QNServerSetting::kString;
            // The same limit as for entries: whatever its type, an element takes at least 4 bytes,
            // so a false element count cannot grow the list beyond the data.
            for (int32_t i = 0; i < elements && packet.GetRemaining() >= kElementSize; ++i) {
                if (type == 1)
                    value.floats.push_back(packet.ReadFloat());
                else if (type == 0)
                    value.ints.push_back(packet.ReadInt());
                else
                    value.strings.push_back(TakePeerString(packet));
            }
            break;
        }
        case _QNServerSetting::kTable:
            if (depth >= kMaxSettingsDepth) {
                // What follows cannot be read without the nesting: the rest of the packet is dropped.
                _QNLog::Instance().WriteFormat(_QNLog::Error, "Server settings nested deeper than %d; the rest is dropped",
                                               kMaxSettingsDepth);
                return false;
            }
            // Set already here because the early return below skips the assignment after the
            // switch; a partly filled table must still be marked as one.
            value.kind = _QNServerSetting::kTable;
            value.table = std::make_unique<_QNServerSettings>();
            if (!ReadSettings(packet, *value.table, depth + 1)) {
                // The entries read before the limit was hit are kept under their name while the
                // failure travels up.
                table.emplace(name, std::move(value));
                return false;
            }
            break;
        default:
            break;
        }
        // Types outside the known range are stored as kNone, so the name exists but carries no
        // value.
        value.kind = kind >= _QNServerSetting::kInt && kind <= _QNServerSetting::kTable ? _QNServerSetting::Kind(kind)
                                                                                       : _QNServerSetting::kNone;
        table.emplace(name, std::move(value)); // the first value of a name stays
    }
    if (count > read)
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "Server settings: %d entries announced, the record ends after %d",
                                       count, read);
    return true;
}

// ---------------------------------------------------------------------------------------------
// Signals

bool _QNServerManager::OnSignals(_QNNetworkPacket* packet)
{
    std::unique_ptr<_QNNetworkPacket> owned(packet);
    const int32_t count = packet->ReadInt();
    for (int32_t i = 0; i < count; ++i) {
        // Each signal sits in a packet of its own, so an unknown id, or a Read that takes less
        // than was sent, does not shift the next record.
        std::unique_ptr<_QNPacket> record(packet->ReadPacket());
        if (!record) {
            _QNLog::Instance().WriteFormat(_QNLog::Warning, "Signals: %d announced, the record ends after %d", count, i);
            break;
        }
        const int32_t id = record->ReadInt();
        auto it = _signals.find(id);
        if (it == _signals.end()) {
            _QNBaseSignal* made = CreateSignal(id);
            if (made == nullptr)
                continue; // no class for that id
            // The callback is set once, when the signal is first seen. Later records with the same
            // id are read into the same object, so state such as a request being shown survives
            // the update.
            made->SetExpiryCallback(new _QNDefaultCallback<_QNServerManager>(this, &_QNServerManager::OnSignalExpired));
            it = _signals.emplace(id, std::unique_ptr<_QNBaseSignal>(made)).first;
        }
        _QNBaseSignal* signal = it->second.get();
        signal->Read(*record);
        // Arm comes after Read, which supplies the end time, and before the listeners, so that
        // they see the signal in its new state.
        signal->Arm();
        CallListeners(id, signal);
    }
    return true;
}

void _QNServerManager::CallListeners(int32_t id, _QNBaseSignal* signal)
{
    const auto it = _listeners.find(id);
    if (it == _listeners.end())
        return;
    // A listener may add or remove listeners: walk a copy, skipping those removed meanwhile.
    std::vector<_QNCallback*> copy;
    for (const auto& callback : it->second)
        copy.push_back(callback.get());
    for (_QNCallback* callback : copy) {
        const auto current = _listeners.find(id);
        if (current == _listeners.end())
            return;
        const auto& list = current->second;
        if (std::none_of(list.begin(), list.end(), [callback](const auto& held) { return held.get() == callback; }))
            continue;
        // A listener added during the walk is not in the copy and first hears the next call.
        callback->Invoke(signal);
    }
}

void _QNServerManager::OnSignalExpired(void* signal)
{
    auto* expired = static_cast<_QNBaseSignal*>(signal);
    // Expiry goes through the same path as arrival. A listener is not told which one it was and
    // must look at the signal, as OnRestartSignal does with the seconds left.
    CallListeners(int32_t(expired->GetKind()), expired);
}

// Takes ownership of the callback. A target can be listed once per id; a second callback for it is
// deleted and the first stays, so the caller must not use the pointer afterwards.
void _QNServerManager::AddSignalListener(int32_t id, _QNCallback* callback)
{
    if (callback == nullptr)
        return;
    auto& list = _listeners[id];
    for (const auto& held : list) {
        if (held->GetTarget() == callback->GetTarget()) {
            delete callback;
            return;
        }
    }
    list.emplace_back(callback);
}

void _QNServerManager::RemoveSignalListener(int32_t id, void* target)
{
    const auto it = _listeners.find(id);
    if (it == _listeners.end())
        return;
    auto& list = it->second;
    const auto found = std::find_if(list.begin(), list.end(), [target](const auto& held) { return held->GetTarget() == target; });
    if (found != list.end())
        list.erase(found);
}

// Ended signals remain in the map for reuse by the next record, so being found is not enough: an
// inactive one is reported as null.
_QNBaseSignal* _QNServerManager::FindSignal(int32_t id) const
{
    const auto it = _signals.find(id);
    return it != _signals.end() && it->second->IsActive() ? it->second.get() : nullptr;
}

// Repeats an active signal to its listeners, which serves one that was added after the signal
// arrived. An ended or unknown signal does nothing.
void _QNServerManager::NotifySignal(int32_t id)
{
    if (_QNBaseSignal* signal = FindSignal(id))
        CallListeners(id, signal);
}

// Forgets the signals but not the listeners, which stay registered for signals that arrive later.
void _QNServerManager::ClearSignals()
{
    _services->DestroyNotifications();
    _signals.clear();
}

void _QNServerManager::OnRestartSignal(void* argument)
{
    auto* signal = static_cast<_QNBaseSignal*>(argument);
    if (signal == nullptr)
        return;
    // End times are whole seconds, so a signal with under a second left is one that has ended
    // (arriving late, or expiring): its countdown goes.
    const int64_t left = signal->GetSecondsLeft();
    if (left < 1) {
        _services->DestroyNotifications();
        return;
    }
    _QNNotificationRequest banner;
    banner.text = LookupText("ServerRestartAnnounce");
    banner.flags = 0x80;
    // The banner lasts as long as the countdown: 90 seconds left give 90.0.
    banner.seconds = float(left);
    banner.coloured = true;
    banner.colour = {219, 167, 167, 255};
    banner.pulsing = true;
    _QNPulseRequest& pulse = banner.pulse;
    pulse.pulsesPerGroup = 3;
    pulse.period = 0.5f;
    pulse.pause = 0.5f;
    pulse.groupPause = 2.0f;
    pulse.scaleAmplitude[0] = pulse.scaleAmplitude[1] = 0.07f;
    pulse.colourAmplitude = -0.3f;
    pulse.scale = pulse.alpha = pulse.tinted = true;
    pulse.brightness = false;
    _services->ShowNotification(banner);
}

// ---------------------------------------------------------------------------------------------
// Room preview

void _QNServerManager::OpenRoomPreview(int32_t roomId)
{
    if (g_QNHTTPManager == nullptr)
        return;
    // One preview at a time: an older request, whether still asking for the address or already
    // downloading, is dropped before a new one starts.
    g_QNHTTPManager->Cancel(_previewId, false);
    _previewId = 0;
    const char* base = g_QNSettings != nullptr ? g_QNSettings->GetValue(_QNSettings::kSources, "RoomPreviewUrl", "path") : nullptr;
    if (base == nullptr)
        return;
    // The room number is appended as the query: room 42 adds "?id=42" to the configured address.
    const std::string url = std::string(base) + "?id=" + std::to_string(roomId);
    if (!IsWebUrl(url)) {
        _QNLog::Instance().WriteFormat(_QNLog::Error, "The room preview address is not a web address: %s", base);
        return;
    }
    _services->ShowBusyOverlay(kPreviewBusySeconds);
    _previewId = g_QNHTTPManager->Get(url.c_str(),
                                      new _QNDefaultHTTPQueryCallback<_QNServerManager>(this, &_QNServerManager::OnPreviewAnswer),
                                      true, 0);
}

// First half of the preview: the response body is expected to be the address of the record file.
// Status 1 is handled as failure and 0 as success; other values leave the request and the busy
// overlay as they are.
void _QNServerManager::OnPreviewAnswer(_QNHTTPQuery* query, int status)
{
    if (status == 1) {
        _previewId = 0;
        _services->HideBusyOverlay();
        _services->ShowToast(LookupText("PreviewFailed"), kWhite);
        return;
    }
    if (status != 0)
        return;
    _previewId = 0;
    _services->HideBusyOverlay();
    std::string text(query->GetResponseBytes() != nullptr ? query->GetResponseBytes() : "",
                     size_t(std::max<int64_t>(query->GetResponseLength(), 0)));
    // Surrounding blanks must go first, since IsWebUrl refuses an address with even a trailing
    // line end. A body of nothing but blanks becomes empty and fails that test.
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    if (!IsWebUrl(text)) {
        if (text.find("http://") != std::string::npos || text.find("https://") != std::string::npos)
            _QNLog::Instance().Write(_QNLog::Warning, "The room preview names an address that is not followed");
        _services->ShowToast(LookupText("PreviewFailed"), kWhite);
        return;
    }
    const std::vector<std::string> pieces = SplitString(text.c_str(), "/");
    // The last piece between slashes must contain a dot, as a file name does; otherwise the
    // preview ends without a message.
    if (pieces.size() < 2 || pieces.back().find('.') == std::string::npos || g_QNFileManager == nullptr)
        return;
    const QNOwnedText path = g_QNFileManager->GetCachesPath("temp.info");
    if (!path)
        return;
    // The id now stands for the download, so OpenRoomPreview and the destructor can cancel this
    // second step too. The fixed file name means one preview overwrites the last.
    _previewId = g_QNHTTPManager->Download(
        text.c_str(), path.get(),
        new _QNDefaultHTTPQueryCallback<_QNServerManager>(this, &_QNServerManager::OnPreviewDownloaded), true, 0);
}

void _QNServerManager::OnPreviewDownloaded(_QNHTTPQuery*, int status)
{
    _previewId = 0;
    if (status != 0 || g_QNFileManager == nullptr)
        return;
    const QNOwnedText path = g_QNFileManager->GetCachesPath("temp.info");
    if (!path || !_QNFileManager::FileExists(path.get()))
        return;
    // The file comes from wherever the server pointed: it must at least be a whole record.
    const std::unique_ptr<_QNNetworkPacket> record(_QNNetworkPacket::LoadHeaderFile(path.get()));
    // A missing, unreadable or too short record is logged and goes no further; the replay opens
    // only from a file that loaded and has at least 8 bytes of content.
    if (!record || record->GetContentSize() < 8) {
        _QNLog::Instance().Write(_QNLog::Error, "The room preview is not a match record");
        return;
    }
    _services->OpenReplay(kOnlineMode, path.get());
}
