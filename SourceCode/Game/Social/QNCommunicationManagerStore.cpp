// The message store: the conversations of one player account between runs, in
// "messages-<player id>.bin" of the documents folder.
#include "QNCommunicationManager.h"

#include "QNFileManager.h"
#include "QNLog.h"
#include "QNMyPlayer.h"
#include "QNNetworkPacket.h"

namespace {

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

void _QNCommunicationManager::SaveMessages(const _QNMyPlayer& player)
{
    const QNOwnedText path = StorePath(player);
    if (!path)
        return;
    _QNNetworkPacket file(1024);
    file.WriteByte(_rememberedChatMode);
    file.WriteInt(static_cast<int32_t>(_conversations.size()));
    file.WriteInt(_selected != nullptr ? static_cast<int32_t>(_selected->GetId()) : 0);
    for (const auto& channel : _conversations)
        file.WritePacket(channel->Serialize().get());
    file.Build(kStoreVersion, 0);
    // The file is replaced whole or not at all; the conversations stay in memory either way.
    if (!file.SaveToFile(path.get()))
        _QNLog::Instance().WriteFormat(_QNLog::Error, "Cannot save the messages of player %lld",
                                       static_cast<long long>(player.GetId()));
}

void _QNCommunicationManager::LoadMessages()
{
    const _QNMyPlayer* player = SignedInPlayer();
    const QNOwnedText path = player != nullptr ? StorePath(*player) : nullptr;
    if (!path || !_QNFileManager::FileExists(path.get()))
        return;
    const std::unique_ptr<_QNPacket> loaded(_QNPacket::LoadFile(&_QNNetworkPacket::FromFile, path.get(), kMaxStoreSize));
    auto* file = static_cast<_QNNetworkPacket*>(loaded.get());
    if (file == nullptr || (file->GetType() != kStoreVersion && file->GetType() != kStoreVersionAlso)) {
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "The message store %s cannot be read; it is left aside",
                                       path.get());
        return;
    }
    const int32_t version = file->GetType();
    _rememberedChatMode = file->ReadByte();
    const int32_t count = file->ReadInt();
    const int32_t selected = file->ReadInt();
    for (int32_t i = 0; i < count && file->GetRemaining() >= 4; ++i) {
        const std::unique_ptr<_QNNetworkPacket> record(static_cast<_QNNetworkPacket*>(file->ReadPacket()));
        // Records of conversations that no longer exist vanish at the next save.
        _QNCommunicationChannel* channel =
            record && record->GetType() > 0 ? FindConversation(record->GetType()) : nullptr;
        if (channel == nullptr)
            continue;
        channel->Deserialize(*record, version);
        channel->SortUnits();
        channel->TrimUnits();
    }
    // The selection comes back without marking anything read.
    if (selected > 0)
        _selected = FindConversation(selected);
    else if (selected < 0)
        _selected = nullptr;
}
