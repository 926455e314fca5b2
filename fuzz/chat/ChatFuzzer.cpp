// Reads arbitrary bytes, as the first byte chooses, as the message store of a signed-in player or
// as the body of packet 61 or 151 for his communication manager. A store that loads saves an image
// that reads back to itself; no channel ever holds more than its hundred units.
#include "QNCommunicationManager.h"
#include "QNEventBus.h"
#include "QNFileManager.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNNetworkServices.h"
#include "QNTimerManager.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

std::string s_folder;

void RemoveFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(s_folder, ignored);
}

// Player 42 (channel 99) with friends 77 (channel 57) and 78 (channel 58), in a data folder of its own.
struct Session
{
    Session()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-chat-fuzz-XXXXXX").string();
        Require(mkdtemp(pattern.data()) != nullptr);
        s_folder = pattern;
        std::atexit(&RemoveFolder);
        setenv("VELMORA_DATA_DIR", s_folder.c_str(), 1);
        g_QNEventBus = new _QNEventBus();
        g_QNTimerManager = new _QNTimerManager();
        g_QNFileManager = new _QNFileManager();
        client = new _QNNetworkClient(&services);
        // Registered by the root's global handlers before the manager adds its own.
        for (int32_t type : {61, 151})
            client->RegisterPacket(type, nullptr, kPacketSession | kPacketSequenced);
        _QNLoginAccount account;
        account.id = 42;
        account.chatChannel = 99;
        account.notifications = true;
        account.blackList = {13};
        account.friends = {{77, "Ann", "", 2, 57, true}, {78, "Bo", "", 3, 58, false}};
        client->_session = new _QNMyPlayer(account);
        g_QNCommunicationManager = new _QNCommunicationManager();
        path = s_folder + "/" + _QNCommunicationManager::GetStoreName(42);
    }

    std::string ReadStore() const
    {
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    _QNNetworkServices services;
    _QNNetworkClient* client = nullptr;
    std::string path;
};

// The channels a reset retired are freed when the retire timer's minute has passed.
void FreeRetired()
{
    g_QNTimerManager->Update(61.0f);
    g_QNTimerManager->Update(61.0f);
}

void CheckChannels()
{
    _QNCommunicationManager& chat = *g_QNCommunicationManager;
    Require(chat.GetGlobalChat() == nullptr || chat.GetGlobalChat()->GetUnits().size() <= 100);
    for (const auto& channel : chat.GetConversations()) {
        Require(channel->GetUnits().size() <= 100);
        for (const auto& unit : channel->GetUnits())
            Require(unit->GetChannel() == channel.get());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Session session;
    if (size == 0)
        return 0;
    _QNCommunicationManager& chat = *g_QNCommunicationManager;
    const uint8_t mode = data[0] % 3;
    ++data;
    --size;
    if (mode == 0) {
        std::ofstream(session.path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), std::streamsize(size));
        chat.ResetChannels();
        CheckChannels();
        chat.SaveMessages();
        const std::string first = session.ReadStore();
        chat.ResetChannels();
        chat.SaveMessages();
        Require(session.ReadStore() == first);
        FreeRetired();
        return 0;
    }
    if (chat.GetGlobalChat() == nullptr || chat.GetConversations().empty())
        chat.ResetChannels();
    // The record header in front of the body, as the client hands packets on.
    std::vector<uint8_t> frame(8 + size);
    const int32_t type = mode == 1 ? 61 : 151;
    const int32_t length = int32_t(frame.size());
    std::memcpy(frame.data(), &type, 4);
    std::memcpy(frame.data() + 4, &length, 4);
    if (size > 0)
        std::memcpy(frame.data() + 8, data, size);
    auto* packet = new _QNNetworkPacket(frame.data(), frame.size());
    // Without a file layer packet 151 writes no store: the disk would set the pace.
    _QNFileManager* files = g_QNFileManager;
    g_QNFileManager = nullptr;
    const bool taken = mode == 1 ? chat.OnRoomEvents(packet) : chat.OnStoredMessages(packet);
    g_QNFileManager = files;
    if (!taken)
        delete packet;
    CheckChannels();
    return 0;
}
