// The chat's heavy moments: a packet 151 of 50 conversations x 100 units, a packet 61 of 1,000
// lines, and saving and loading the message store those 50 full conversations make; the store's
// load at 1k, 5k and 25k units, and a stream of 10,000 lines into a store of 5,000 conversations.

#include "QNCommunicationManager.h"
#include "QNEventBus.h"
#include "QNFileManager.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNNetworkServices.h"
#include "QNTimerManager.h"

#include <benchmark/benchmark.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kConversations = 50;
constexpr int kUnits = 100;
constexpr int kLines = 1000;
constexpr int32_t kFirstChannel = 1000;

// The image of a built record.
std::vector<uint8_t> ImageOf(_QNNetworkPacket& record, int32_t type)
{
    record.Build(type, 0);
    return std::vector<uint8_t>(record.GetContentData(), record.GetContentData() + record.GetContentSize());
}

// Player 42 with 50 friends, each with a conversation, in a data folder of its own.
class ChatWorld
{
public:
    explicit ChatWorld(int conversations = kConversations)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-chat-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        _folder = pattern;
        setenv("VELMORA_DATA_DIR", _folder.c_str(), 1);
        g_QNEventBus = new _QNEventBus();
        g_QNTimerManager = new _QNTimerManager();
        g_QNFileManager = new _QNFileManager();
        _client = new _QNNetworkClient(&_services);
        for (int32_t type : {61, 151})
            _client->RegisterPacket(type, nullptr, kPacketSession | kPacketSequenced);
        _QNLoginAccount account;
        account.id = 42;
        account.chatChannel = 99;
        for (int i = 0; i < conversations; ++i)
            account.friends.push_back({100 + i, "Friend " + std::to_string(i), "", 2, kFirstChannel + i, true});
        _client->_session = new _QNMyPlayer(account);
        g_QNCommunicationManager = new _QNCommunicationManager();
        g_QNCommunicationManager->ResetChannels();
    }
    ~ChatWorld()
    {
        delete g_QNCommunicationManager;
        g_QNCommunicationManager = nullptr;
        delete _client;
        delete g_QNFileManager;
        g_QNFileManager = nullptr;
        delete g_QNTimerManager;
        g_QNTimerManager = nullptr;
        delete g_QNEventBus;
        g_QNEventBus = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(_folder, ignored);
    }

    // Packet 151: 50 nested records of 100 unread chat lines each.
    static std::vector<uint8_t> StoredMessages()
    {
        _QNNetworkPacket packet(1024);
        packet.WriteInt(kConversations);
        for (int c = 0; c < kConversations; ++c) {
            _QNNetworkPacket entries(1024);
            entries.WriteInt(kUnits);
            entries.WriteBool(true);
            for (int u = 0; u < kUnits; ++u) {
                entries.WriteInt(c * kUnits + u + 1);
                entries.WriteInt(100 + c);
                entries.WriteLong(1700000000 + u);
                const std::string text = (u % 4 == 0 ? "[#3]" : "") + std::string("message ") + std::to_string(u) +
                                         " of the conversation, about the last match :)";
                entries.WriteString(text.c_str());
            }
            entries.Build(kFirstChannel + c, 0);
            packet.WritePacket(&entries);
        }
        return ImageOf(packet, 151);
    }

    // Packet 61: 1,000 lines of one member of the room.
    static std::vector<uint8_t> RoomLines()
    {
        _QNNetworkPacket packet(1024);
        packet.WriteInt(kLines);
        for (int i = 0; i < kLines; ++i) {
            packet.WriteInt(2);
            packet.WriteInt(7);
            const std::string text = (i % 3 == 0 ? "[#1E90FF]" : "") + std::string("line ") + std::to_string(i) +
                                     " of the global chat room, with some words";
            packet.WriteString(text.c_str());
            packet.WriteLong(1700000000 + i);
        }
        return ImageOf(packet, 61);
    }

    // The room joined, with member 7.
    void JoinRoom()
    {
        _QNNetworkPacket packet(1024);
        packet.WriteInt(1);
        packet.WriteInt(3);
        packet.WriteInt(1);
        packet.WriteInt(7);
        packet.WriteString("Member");
        packet.WriteString("photo_member");
        packet.WriteByte(3);
        packet.WriteByte(1);
        Handle(ImageOf(packet, 61));
    }

    // Every friend's conversation filled with `units` lines of a minute each, newest last.
    static void Fill(int units)
    {
        for (_QNCommunicationChannel* channel : g_QNCommunicationManager->GetChannelsOfKind(4))
            for (int u = 0; u < units; ++u) {
                const std::string text = "line " + std::to_string(u) + " of an older talk about the last match";
                channel->AddTextUnit(u + 1, 100, text.c_str(), 1600000000 + 60 * u, 0xFFFFFF);
            }
    }

    // Packet 151 with one unread line for one conversation.
    static std::vector<uint8_t> OneLine(int32_t channel, int32_t id, int64_t time)
    {
        _QNNetworkPacket packet(256);
        packet.WriteInt(1);
        _QNNetworkPacket entries(256);
        entries.WriteInt(1);
        entries.WriteBool(true);
        entries.WriteInt(id);
        entries.WriteInt(100);
        entries.WriteLong(time);
        entries.WriteString("a new line of the stream, about the next match :)");
        entries.Build(channel, 0);
        packet.WritePacket(&entries);
        return ImageOf(packet, 151);
    }

    const std::string& Folder() const { return _folder; }

    static void Handle(const std::vector<uint8_t>& frame)
    {
        auto* packet = new _QNNetworkPacket(frame.data(), frame.size());
        _QNCommunicationManager& chat = *g_QNCommunicationManager;
        const bool taken = packet->GetType() == 61 ? chat.OnRoomEvents(packet) : chat.OnStoredMessages(packet);
        if (!taken)
            delete packet;
    }

private:
    std::string _folder;
    _QNNetworkServices _services;
    _QNNetworkClient* _client = nullptr;
};

// The handler as the client calls it: 5,000 units read, sorted and trimmed, then the store saved
// (a second of engine time after each packet, so that each asks for a write that comes).
void BM_StoredMessages(benchmark::State& state)
{
    ChatWorld world;
    const std::vector<uint8_t> frame = ChatWorld::StoredMessages();
    for (auto _ : state) {
        ChatWorld::Handle(frame);
        g_QNTimerManager->Update(1.0f);
    }
    state.counters["bytes"] = double(frame.size());
}
BENCHMARK(BM_StoredMessages)->Unit(benchmark::kMillisecond);

// The same without the store's file (no file layer): reading and sorting alone.
void BM_StoredMessagesWithoutSave(benchmark::State& state)
{
    ChatWorld world;
    const std::vector<uint8_t> frame = ChatWorld::StoredMessages();
    _QNFileManager* files = g_QNFileManager;
    g_QNFileManager = nullptr;
    for (auto _ : state)
        ChatWorld::Handle(frame);
    g_QNFileManager = files;
}
BENCHMARK(BM_StoredMessagesWithoutSave)->Unit(benchmark::kMillisecond);

void BM_RoomLines(benchmark::State& state)
{
    ChatWorld world;
    world.JoinRoom();
    const std::vector<uint8_t> frame = ChatWorld::RoomLines();
    for (auto _ : state)
        ChatWorld::Handle(frame);
    state.counters["bytes"] = double(frame.size());
}
BENCHMARK(BM_RoomLines)->Unit(benchmark::kMillisecond);

void BM_SaveStore(benchmark::State& state)
{
    ChatWorld world;
    _QNFileManager* files = g_QNFileManager;
    g_QNFileManager = nullptr;
    ChatWorld::Handle(ChatWorld::StoredMessages());
    g_QNFileManager = files;
    for (auto _ : state)
        g_QNCommunicationManager->SaveMessages();
}
BENCHMARK(BM_SaveStore)->Unit(benchmark::kMillisecond);

// Reads the store back into the emptied conversations; answers the units they then hold.
size_t TimeLoads(benchmark::State& state)
{
    _QNCommunicationManager& chat = *g_QNCommunicationManager;
    for (auto _ : state) {
        state.PauseTiming();
        for (const auto& channel : chat.GetConversations())
            channel->ClearUnits();
        state.ResumeTiming();
        chat.LoadMessages();
    }
    size_t units = 0;
    for (const auto& channel : chat.GetConversations())
        units += channel->GetUnits().size();
    return units;
}

// Reading the 50 full conversations back into emptied ones.
void BM_LoadStore(benchmark::State& state)
{
    ChatWorld world;
    ChatWorld::Handle(ChatWorld::StoredMessages());
    state.counters["units"] = double(TimeLoads(state));
}
BENCHMARK(BM_LoadStore)->Unit(benchmark::kMillisecond);

// The store's load by its size: conversations of 100 units, 10 / 50 / 250 of them.
void BM_LoadStoreUnits(benchmark::State& state)
{
    const int units = int(state.range(0));
    ChatWorld world(units / kUnits);
    ChatWorld::Fill(kUnits);
    g_QNCommunicationManager->SaveMessages();
    const size_t loaded = TimeLoads(state);
    if (loaded != size_t(units))
        state.SkipWithError("the store did not load whole");
    state.counters["units"] = double(loaded);
    state.counters["us/unit"] = benchmark::Counter(double(units) * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                                            benchmark::Counter::kInvert);
}
BENCHMARK(BM_LoadStoreUnits)->Arg(1000)->Arg(5000)->Arg(25000)->Unit(benchmark::kMillisecond);

// 10,000 lines, one packet each, 50 a second of engine time, into random conversations of a store
// of 5,000 conversations of 4 lines; each rename of the store's file counts as one write (read
// after every step: the kernel merges like events that wait).
void BM_MessageStream(benchmark::State& state)
{
    constexpr int kStreamConversations = 5000;
    constexpr int kStreamLines = 10000;
    constexpr float kLineStep = 1.0f / 50.0f;
    ChatWorld world(kStreamConversations);
    ChatWorld::Fill(4);
    _QNCommunicationManager& chat = *g_QNCommunicationManager;
    chat.SaveMessages();
    const std::string store = _QNCommunicationManager::GetStoreName(42);
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, world.Folder().c_str(), IN_MOVED_TO) < 0) {
        state.SkipWithError("no inotify");
        return;
    }
    int writes = 0;
    auto countWrites = [&] {
        alignas(inotify_event) char buffer[64 * 1024];
        for (ssize_t got; (got = read(watch, buffer, sizeof buffer)) > 0;)
            for (char* at = buffer; at < buffer + got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(at);
                if (event->len > 0 && store == event->name)
                    ++writes;
                at += sizeof(inotify_event) + event->len;
            }
    };
    std::vector<std::vector<uint8_t>> frames;
    uint32_t random = 12345;
    for (int i = 0; i < kStreamLines; ++i) {
        random = random * 1103515245u + 12345u;
        frames.push_back(ChatWorld::OneLine(kFirstChannel + int32_t((random >> 8) % kStreamConversations), 1000 + i,
                                            1700000000 + i));
    }
    double cpu = 0;
    double seconds = 0;
    for (auto _ : state) {
        countWrites();
        writes = 0;
        const std::clock_t start = std::clock();
        for (const auto& frame : frames) {
            ChatWorld::Handle(frame);
            countWrites();
            g_QNTimerManager->Update(kLineStep);
            countWrites();
        }
        // The stream's end: what is still due is written within the next second.
        g_QNTimerManager->Update(1.0f);
        countWrites();
        g_QNTimerManager->Update(0.0f);
        cpu = double(std::clock() - start) / CLOCKS_PER_SEC;
        seconds = kStreamLines * kLineStep + 1.0;
        countWrites();
    }
    close(watch);
    state.counters["writes"] = writes;
    state.counters["writes/s"] = writes / seconds;
    state.counters["cpu_us/line"] = cpu * 1e6 / kStreamLines;
    state.counters["store_MB"] = double(std::filesystem::file_size(world.Folder() + "/" + store)) / 1e6;
}
BENCHMARK(BM_MessageStream)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
