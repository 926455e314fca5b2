/*
 * Keeps the local play statistics in memory and moves them to and from one nested binary record.
 * The constructor calls Load, which passes the file's image to ReadFromPacket; records embedded in
 * options files reach the same method through ReadOptionsRecord. Save goes the other way, through
 * Write. Fields carry no names in the image, so Write and ReadFromPacket depend on the same order
 * of ints and nested records.
 */
#include "QNStatisticsStore.h"

#include "QNAtomicFile.h"
#include "QNFileManager.h"
#include "QNLog.h"
#include "QNMatchStatistics.h"
#include "QNNetworkPacket.h"

#include <vector>

_QNStatisticsStore* g_QNStatisticsStore = nullptr;

namespace {

// Stands for "no match" in the image. Write puts it where a slot is empty, so the three match
// records always keep their places, and StoreMatch skips it on reading.
constexpr int32_t kEmptyRecordType = -1;

// The image of an empty slot: a bare header of type -1.
std::unique_ptr<_QNNetworkPacket> EmptyRecord()
{
    auto record = std::make_unique<_QNNetworkPacket>(16);
    record->Build(kEmptyRecordType, 0);
    return record;
}

// Takes the next nested record, owned by the caller. Each call moves the read position, so a
// record that is not wanted must still be read to get past it.
std::unique_ptr<_QNNetworkPacket> ReadNested(_QNNetworkPacket& image)
{
    // Nested records of a header record are header records too (its NewFromBytes).
    return std::unique_ptr<_QNNetworkPacket>(static_cast<_QNNetworkPacket*>(image.ReadPacket()));
}

}  // namespace

_QNStatisticsStore::_QNStatisticsStore()
{
    Load();
}

_QNStatisticsStore::~_QNStatisticsStore() = default;

void _QNStatisticsStore::Load()
{
    if (g_QNFileManager == nullptr)
        return;
    const QNOwnedText path = g_QNFileManager->GetDocumentsPath(kFileName);
    if (!path)
        return;
    _QNAtomicFile::RemoveStaleTemporaries(path.get());  // of a save killed half-way
    ReadFromPacket(std::unique_ptr<_QNNetworkPacket>(_QNNetworkPacket::LoadHeaderFile(path.get())));
}

// The version is checked before anything is assigned, so a refused image leaves the counters and
// matches as they were.
void _QNStatisticsStore::ReadFromPacket(std::unique_ptr<_QNNetworkPacket> image)
{
    if (image == nullptr)
        return;
    const int32_t version = image->ReadInt();
    if (version < 5 || version > kVersion)
        return;
    // From here on the order is that of Write: four counter records, the finished match count,
    // then the computer, one-device and online matches.
    for (_QNPlayCounters& counters : _counters)
        counters.Read(ReadNested(*image));
    _finishedMatchCount = image->ReadInt();
    SetLastAIMatch(ReadNested(*image));
    SetLastHotseatMatch(ReadNested(*image));
    SetLastOnlineMatch(ReadNested(*image));
    if (version < kVersion)
        ReadNested(*image);  // a further record of older versions, not kept
}

void _QNStatisticsStore::ReadOptionsRecord(_QNPacket* record)
{
    // Ownership is taken first, so the record is freed on every way out. It also lives until the
    // new packet below has been read, which keeps its content bytes valid.
    std::unique_ptr<_QNPacket> owned(record);
    if (record == nullptr)
        return;
    // A header record's nested records are header records; a plain one is read again with its header.
    std::unique_ptr<_QNNetworkPacket> image(dynamic_cast<_QNNetworkPacket*>(record));
    // After a successful cast both pointers hold the same object; without the release it would be
    // deleted twice.
    if (image != nullptr)
        owned.release();
    else
        image = std::make_unique<_QNNetworkPacket>(record->GetContentData(), record->GetContentSize());
    if (g_QNStatisticsStore != nullptr)
        g_QNStatisticsStore->ReadFromPacket(std::move(image));
}

// Fills a new object instead of the old one, so nothing of the earlier match remains. Pointers
// taken earlier from the slot's getter are invalid afterwards.
void _QNStatisticsStore::StoreMatch(std::unique_ptr<_QNMatchStatistics>& slot, std::unique_ptr<_QNNetworkPacket> record)
{
    if (record == nullptr || record->GetType() == kEmptyRecordType)
        return;
    slot = std::make_unique<_QNMatchStatistics>();
    slot->Read(std::move(record));
}

void _QNStatisticsStore::SetLastAIMatch(std::unique_ptr<_QNNetworkPacket> record)
{
    StoreMatch(_lastAIMatch, std::move(record));
}

void _QNStatisticsStore::SetLastHotseatMatch(std::unique_ptr<_QNNetworkPacket> record)
{
    StoreMatch(_lastHotseatMatch, std::move(record));
}

void _QNStatisticsStore::SetLastOnlineMatch(std::unique_ptr<_QNNetworkPacket> record)
{
    StoreMatch(_lastOnlineMatch, std::move(record));
}

_QNPlayCounters* _QNStatisticsStore::GetAICounters(int32_t level)
{
    if (level == 0)
        return &_counters[1];
    if (level == 1)
        return &_counters[2];
    return nullptr;
}

std::unique_ptr<_QNNetworkPacket> _QNStatisticsStore::Write() const
{
    std::vector<std::unique_ptr<_QNNetworkPacket>> counters;
    for (const _QNPlayCounters& c : _counters)
        counters.push_back(c.Write());
    std::vector<std::unique_ptr<_QNNetworkPacket>> matches;
    for (const _QNMatchStatistics* match : {_lastAIMatch.get(), _lastHotseatMatch.get(), _lastOnlineMatch.get()})
        matches.push_back(match != nullptr ? match->Write() : EmptyRecord());
    // The 1024 bytes cover the two ints and what nesting adds per record. Four counters of 40
    // bytes and three matches of 200 would give 1024 + 160 + 600 = 1784.
    uint64_t size = 1024;
    for (const auto& record : counters)
        size += record->GetContentSize();
    for (const auto& record : matches)
        size += record->GetContentSize();
    auto image = std::make_unique<_QNNetworkPacket>(size);
    image->WriteInt(kVersion);
    for (const auto& record : counters)
        image->WritePacket(record.get());
    image->WriteInt(_finishedMatchCount);
    for (const auto& record : matches)
        image->WritePacket(record.get());
    image->Build(kRecordType, 0);
    return image;
}

// A missing file service returns quietly, while a missing path and a failed write are both logged.
bool _QNStatisticsStore::Save() const
{
    if (g_QNFileManager == nullptr)
        return false;
    const QNOwnedText path = g_QNFileManager->GetDocumentsPath(kFileName);
    if (path && Write()->SaveToFile(path.get()))
        return true;
    _QNLog::Instance().Write(_QNLog::Error, "Cannot save the statistics: the previous file is kept");
    return false;
}
