// The message store: the conversations of one player account between runs, in
// "messages-<player id>.bin" of the documents folder.
#include "QNCommunicationManager.h"

#include "QNAtomicFile.h"
#include "QNCallback.h"
#include "QNFileManager.h"
#include "QNLog.h"
#include "QNMyPlayer.h"
#include "QNNetworkPacket.h"
#include "QNTimerManager.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unordered_map>

namespace {

// Int type, Int total length.
constexpr uint64_t kRecordHeader = 8;
// Each nested record follows its Int length.
constexpr uint64_t kRecordLength = 4;

// Reads the store front to back through a block of its own. A whole copy of a large store would be
// fresh memory at every load, a page fault each 4 KiB: most of the load's time, and more than its
// size in memory. Reads stop at the end given, as a record's reads stop at its end.
class StoreReader
{
public:
    StoreReader(int fd, uint64_t end) : _fd(fd), _left(end) {}
    ~StoreReader() { ::close(_fd); }
    StoreReader(const StoreReader&) = delete;
    StoreReader& operator=(const StoreReader&) = delete;

    uint64_t GetRemaining() const { return _left; }
    void Limit(uint64_t left) { _left = std::min(_left, left); }
    // The next bytes; false, with nothing taken, when fewer remain (or the file ends early).
    bool Read(void* bytes, uint64_t length)
    {
        if (length > _left)
            return false;
        auto* out = static_cast<uint8_t*>(bytes);
        for (uint64_t done = 0; done < length;) {
            if (_at == _have && !Fill())
                return false;
            const size_t part = static_cast<size_t>(std::min<uint64_t>(length - done, _have - _at));
            std::memcpy(out + done, _block + _at, part);
            _at += part;
            done += part;
        }
        _left -= length;
        return true;
    }
    // As a record reads them: 0 when they are not there.
    int32_t ReadInt()
    {
        uint8_t bytes[4] = {};
        if (!Read(bytes, 4))
            return 0;
        return static_cast<int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24);
    }
    uint8_t ReadByte()
    {
        uint8_t byte = 0;
        return Read(&byte, 1) ? byte : 0;
    }

private:
    bool Fill()
    {
        ssize_t got;
        do
            got = ::read(_fd, _block, sizeof _block);
        while (got < 0 && errno == EINTR);
        if (got <= 0) {
            // Shorter than it was (or unreadable from here on): what came is all there is.
            _left = 0;
            return false;
        }
        _at = 0;
        _have = static_cast<size_t>(got);
        return true;
    }

    int _fd;
    uint64_t _left;
    size_t _at = 0;
    size_t _have = 0;
    uint8_t _block[16 * 1024];
};

// The store's image written in place: each channel's record goes right behind its Int length, and
// its lengths are filled in once it is written. No record needs a buffer of its own.
class StoreImage : public _QNNetworkPacket
{
public:
    explicit StoreImage(uint64_t capacity) : _QNNetworkPacket(capacity) {}

    // Int length, then the record image: Int type (the channel id), Int total length, the body.
    void WriteRecord(const _QNCommunicationChannel& channel, const std::vector<bool>* leave,
                     std::vector<uint64_t>* unitSizes)
    {
        const uint64_t start = GetPosition();
        SetPosition(start + kRecordLength + kRecordHeader);
        channel.WriteRecordBody(*this, leave, unitSizes);
        const uint64_t end = GetPosition();
        const auto length = static_cast<int32_t>(end - start - kRecordLength);
        SetPosition(start);
        WriteInt(length);
        WriteInt(static_cast<int32_t>(channel.GetId()));
        WriteInt(length);
        SetPosition(end);
    }
};

QNOwnedText StorePath(const _QNMyPlayer& player)
{
    if (g_QNFileManager == nullptr)
        return nullptr;
    return g_QNFileManager->GetDocumentsPath(
        _QNCommunicationManager::GetStoreName(static_cast<int32_t>(player.GetId())).c_str());
}

}  // namespace

std::string _QNCommunicationManager::GetStoreName(int32_t playerId)
{
    return "messages-" + std::to_string(playerId) + ".bin";
}

void _QNCommunicationManager::SaveMessages()
{
    if (const _QNMyPlayer* player = SignedInPlayer())
        SaveMessages(*player);
}

void _QNCommunicationManager::RequestSave()
{
    if (_saveTimer.IsActive()) {
        _savePending = true;
        return;
    }
    SaveMessages();
    if (g_QNTimerManager != nullptr)
        _saveTimer = g_QNTimerManager->Schedule(
            new _QNDefaultCallback<_QNCommunicationManager>(this, &_QNCommunicationManager::OnSaveTimer), nullptr,
            false, kSaveInterval);
}

void _QNCommunicationManager::OnSaveTimer(void*)
{
    _saveTimer.Reset();
    if (_savePending)
        RequestSave();
}

std::unique_ptr<_QNNetworkPacket> _QNCommunicationManager::WriteStore(const std::vector<std::vector<bool>>* leave,
                                                                      StoreSizes* sizes) const
{
    // Channels whose units all go, and that keep no draft, are left out whole.
    std::vector<bool> skipped(_conversations.size(), false);
    int32_t records = 0;
    for (size_t c = 0; c < _conversations.size(); ++c) {
        const auto& units = _conversations[c]->GetUnits();
        skipped[c] = leave != nullptr && !units.empty() && _conversations[c]->GetPendingText() == nullptr &&
                     std::count((*leave)[c].begin(), (*leave)[c].end(), true) == static_cast<std::ptrdiff_t>(units.size());
        records += skipped[c] ? 0 : 1;
    }
    auto image = std::make_unique<StoreImage>(4096);
    image->WriteByte(_rememberedChatMode);
    image->WriteInt(records);
    image->WriteInt(_selected != nullptr ? static_cast<int32_t>(_selected->GetId()) : 0);
    for (size_t c = 0; c < _conversations.size(); ++c) {
        if (skipped[c])
            continue;
        const uint64_t before = image->GetPosition();
        image->WriteRecord(*_conversations[c], leave != nullptr ? &(*leave)[c] : nullptr,
                           sizes != nullptr ? &sizes->units : nullptr);
        if (sizes != nullptr)
            sizes->records.push_back(image->GetPosition() - before);
    }
    return image;
}

size_t _QNCommunicationManager::ChooseLeftOut(const StoreSizes& sizes, uint64_t total, uint64_t limit,
                                              std::vector<std::vector<bool>>& leave) const
{
    // The oldest units of all conversations go first, until the rest fits; a conversation left
    // with nothing to keep goes whole.
    struct Unit
    {
        int64_t time;
        size_t channel;
        size_t index;
        uint64_t bytes;
    };
    std::vector<Unit> units;
    units.reserve(sizes.units.size());
    std::vector<uint64_t> frame(_conversations.size());
    std::vector<size_t> kept(_conversations.size());
    leave.assign(_conversations.size(), {});
    size_t next = 0;
    for (size_t c = 0; c < _conversations.size(); ++c) {
        const auto& stored = _conversations[c]->GetUnits();
        leave[c].assign(stored.size(), false);
        kept[c] = stored.size();
        frame[c] = sizes.records[c];
        for (size_t i = 0; i < stored.size(); ++i, ++next) {
            units.push_back({stored[i]->GetTime(), c, i, sizes.units[next]});
            frame[c] -= sizes.units[next];
        }
    }
    std::sort(units.begin(), units.end(), [](const Unit& a, const Unit& b) {
        return a.time != b.time ? a.time < b.time : a.channel != b.channel ? a.channel < b.channel : a.index < b.index;
    });
    size_t leftOut = 0;
    for (const Unit& unit : units) {
        if (total <= limit)
            break;
        leave[unit.channel][unit.index] = true;
        total -= unit.bytes;
        ++leftOut;
        if (--kept[unit.channel] == 0 && _conversations[unit.channel]->GetPendingText() == nullptr)
            total -= frame[unit.channel];
    }
    return leftOut;
}

void _QNCommunicationManager::SaveMessages(const _QNMyPlayer& player)
{
    _savePending = false;
    const QNOwnedText path = StorePath(player);
    if (!path)
        return;
    StoreSizes sizes;
    std::unique_ptr<_QNNetworkPacket> image = WriteStore(nullptr, &sizes);
    const uint64_t total = kRecordHeader + image->GetPosition() - _QNNetworkPacket::kHeaderReserve;
    if (total > kMaxStoreSize) {
        std::vector<std::vector<bool>> leave;
        const size_t leftOut = ChooseLeftOut(sizes, total, kMaxStoreSize, leave);
        image.reset();
        image = WriteStore(&leave, nullptr);
        if (!_storeTrimLogged)
            _QNLog::Instance().WriteFormat(_QNLog::Warning,
                                           "The messages of player %lld pass %llu bytes: the %zu oldest are not stored",
                                           static_cast<long long>(player.GetId()),
                                           static_cast<unsigned long long>(kMaxStoreSize), leftOut);
        _storeTrimLogged = true;
    }
    image->Build(kStoreVersion, 0);
    // The file is replaced whole or not at all; the conversations stay in memory either way.
    if (!image->SaveToFile(path.get()))
        _QNLog::Instance().WriteFormat(_QNLog::Error, "Cannot save the messages of player %lld",
                                       static_cast<long long>(player.GetId()));
}

void _QNCommunicationManager::LoadMessages()
{
    const _QNMyPlayer* player = SignedInPlayer();
    const QNOwnedText path = player != nullptr ? StorePath(*player) : nullptr;
    if (!path)
        return;
    // A save killed half-way left its temporary behind: as large as the store, and never read.
    _QNAtomicFile::RemoveStaleTemporaries(path.get());
    _QNFileManager::ReadStatus status;
    struct stat info;
    const int fd = _QNFileManager::OpenForReading(path.get(), _QNFileManager::kOwnFile, &status, &info);
    if (fd < 0) {
        if (status != _QNFileManager::kReadMissing)
            _QNLog::Instance().WriteFormat(_QNLog::Warning, "The message store %s cannot be read; it is left aside",
                                           path.get());
        return;
    }
    const uint64_t size = static_cast<uint64_t>(info.st_size);
    // On the stack: a fresh block on the heap could be fresh pages too.
    StoreReader file(fd, std::min(size, kMaxStoreSize));
    const int32_t version = file.ReadInt();
    const int32_t total = file.ReadInt();
    if (size > kMaxStoreSize || (version != kStoreVersion && version != kStoreVersionAlso)) {
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "The message store %s (%llu bytes, version %d) cannot be "
                                       "read; it is left aside", path.get(), static_cast<unsigned long long>(size),
                                       static_cast<int>(version));
        return;
    }
    // The header's total, when shorter than the file, ends the store.
    const uint64_t declared = total > 0 ? static_cast<uint64_t>(total) : 0;
    file.Limit(declared > kRecordHeader ? declared - kRecordHeader : 0);
    std::unordered_map<int64_t, _QNCommunicationChannel*> byId;
    for (const auto& channel : _conversations)
        byId.emplace(channel->GetId(), channel.get());
    _rememberedChatMode = file.ReadByte();
    const int32_t count = file.ReadInt();
    const int32_t selected = file.ReadInt();
    std::vector<uint8_t> image;
    for (int32_t i = 0; i < count && file.GetRemaining() >= kRecordLength; ++i) {
        // A length the store cannot hold skips just the length, as a record's reader does.
        const int32_t length = file.ReadInt();
        if (length <= 0 || static_cast<uint64_t>(length) > file.GetRemaining())
            continue;
        image.resize(static_cast<size_t>(length));
        if (!file.Read(image.data(), image.size()))
            break;
        _QNNetworkPacket record(image.data(), image.size());
        // Records of conversations that no longer exist vanish at the next save.
        const auto found = record.GetType() > 0 ? byId.find(record.GetType()) : byId.end();
        if (found == byId.end())
            continue;
        _QNCommunicationChannel* channel = found->second;
        channel->Deserialize(record, version);
        channel->SortUnits();
        channel->TrimUnits();
    }
    // The selection comes back without marking anything read.
    if (selected > 0)
        _selected = FindConversation(selected);
    else if (selected < 0)
        _selected = nullptr;
}
