#pragma once
// The communication manager as the root makes it: beside a client on the fake game server, with the
// root's global packet handlers and the root's own answers for the chat (sessions, channels, friend
// requests), over a headless GUI manager that shows the banners. Player 42 (own channel 99,
// notifications on) signs in with friend 77 "Ann" (channel 57, notifications on); every clock is
// virtual.

#include "../EnglishTexts.h"
#include "NetworkFixture.h"
#include "QNCommunicationChannel.h"
#include "QNCommunicationManager.h"
#include "QNCommunicationMessage.h"
#include "QNConfig.h"
#include "QNEngineServices.h"
#include "QNFileManager.h"
#include "QNFont.h"
#include "QNFormat.h"
#include "QNGUI.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIManager.h"
#include "QNInputManager.h"
#include "QNNetworkHandlers.h"
#include "QNRandom.h"
#include "QNTimerBox.h"
#include "SceneHost.h"
#include "TiXml.h"

#include <array>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

// The game's English texts; a key without one is its own text.
inline const char* ChatText(const char* key)
{
    const auto it = EnglishTexts().find(key != nullptr ? key : "");
    return it != EnglishTexts().end() ? it->second.c_str() : nullptr;
}

using UnitList = std::vector<_QNBaseCommunicationUnit*>;

// The unit lists posted on one bus event, copied: a list lives for its post only.
struct UnitLists
{
    void Take(void* argument)
    {
        lists.push_back(argument != nullptr ? *static_cast<UnitList*>(argument) : UnitList());
        nulls += argument == nullptr ? 1 : 0;
    }
    std::vector<UnitList> lists;
    int nulls = 0;
};

class ChatTest : public NetworkTest
{
protected:
    static constexpr int32_t kMe = 42;
    static constexpr int32_t kOwnChannel = 99;
    static constexpr int32_t kAnn = 77;
    static constexpr int32_t kAnnChannel = 57;
    // Emoji of the banner categories: 0x80, 0x40 and the default.
    static constexpr const char* kWarning = "\xE2\x9D\x97";
    static constexpr const char* kAnnouncement = "\xF0\x9F\x93\xA3 ";
    static constexpr const char* kMessage = "\xF0\x9F\x93\x9C ";

    struct Friend
    {
        int32_t id;
        const char* name;
        int32_t channel;
        bool notifications;
    };

    // The login answer of player 42, with his black list and friends.
    static RecordBody Account(std::vector<Friend> friends = {{kAnn, "Ann", kAnnChannel, true}},
                              bool notifications = true, std::vector<int32_t> blackList = {13})
    {
        RecordBody body;
        body.Int(1).Int(1700000000).Int(kMe).String("Me").String("photo_me_42").Byte(3).Byte(12);
        body.Int(0).Int(1500).Int(900).Int(kOwnChannel).Bool(notifications);
        body.Int(int32_t(blackList.size()));
        for (int32_t id : blackList)
            body.Int(id);
        body.Byte(0);
        body.Int(int32_t(friends.size()));
        for (const Friend& mate : friends)
            body.Int(mate.id).String(mate.name).String("photo_of_friend").Byte(2).Int(mate.channel).Bool(mate.notifications);
        body.Int(3001).Int(2002).Int(17).Byte(0);
        return body;
    }

    void SetUp() override
    {
        host.emplace(ScreenSize()[0], ScreenSize()[1], tablet, 1);
        ASSERT_TRUE(host->Ok()) << host->Error();
        ASSERT_TRUE(host->LoadBakedFonts());
        NetworkTest::SetUp();
        g_QNFileManager = new _QNFileManager();
        g_QNConfig = &config;
        SetTextLookup(&ChatText);
        g_QNRandom = &random;
        g_QNGUIAnimationManager = &animations;
        g_QNInputManager = &input;
        gui.emplace();
        g_QNGUI = &*gui;
        gui->Start(float(ScreenSize()[0]), float(ScreenSize()[1]), 1.0f);
        guiManager = std::make_unique<_QNGUIManager>();
        g_QNGUIManager = guiManager.get();
        handlers = std::make_unique<_QNNetworkHandlers>(_client, &_services);
        _services.chat = &root;
        g_QNCommunicationManager = new _QNCommunicationManager();
        for (auto [event, list] : {std::pair{kEventNewChannelUnits, &room}, std::pair{kEventChatMessage, &personal},
                                   std::pair{kEventNotificationMessage, &notices}})
            g_QNEventBus->Subscribe(event, new _QNDefaultCallback<UnitLists>(list, &UnitLists::Take));
    }

    void TearDown() override
    {
        delete g_QNCommunicationManager;
        g_QNCommunicationManager = nullptr;
        _services.chat = nullptr;
        handlers.reset();
        guiManager.reset();
        g_QNGUIManager = nullptr;
        gui.reset();
        g_QNGUI = nullptr;
        g_QNInputManager = nullptr;
        g_QNGUIAnimationManager = nullptr;
        g_QNRandom = nullptr;
        SetTextLookup(nullptr);
        g_QNConfig = nullptr;
        delete g_QNFileManager;
        g_QNFileManager = nullptr;
        NetworkTest::TearDown();
        host.reset();
    }

    _QNCommunicationManager& Chat() { return *g_QNCommunicationManager; }
    _QNCommunicationChannel& Room() { return *Chat().GetGlobalChat(); }
    _QNCommunicationChannel& Conversation(int32_t id = kAnnChannel) { return *Chat().FindConversation(id); }

    // A packet from the server, taken by the client's handlers before this returns.
    void Deliver(int32_t type, const RecordBody& body)
    {
        _server->SendPumping(MakeFrame(type, ++_serverSequence, body.GetBytes()), Pump());
        Settle(40);
    }
    // Packet 61 or 151 with these operations or records after their count.
    void DeliverList(int32_t type, int32_t count, const RecordBody& items)
    {
        Deliver(type, RecordBody().Int(count).Raw(items.GetBytes()));
    }
    // Room operations of packet 61.
    static RecordBody Member(int32_t id, const std::string& name = "Member", int state = 1)
    {
        return RecordBody().Int(id).String(name).String("photo_member").Byte(4).Byte(state);
    }
    static RecordBody Members(std::vector<int32_t> ids)
    {
        RecordBody body;
        body.Int(3).Int(int32_t(ids.size()));
        for (int32_t id : ids)
            body.Raw(Member(id).GetBytes());
        return body;
    }
    // A line newer than anything the room holds unless told otherwise.
    static RecordBody Line(int32_t sender, const std::string& text, int64_t time = 1800000000)
    {
        return RecordBody().Int(2).Int(sender).String(text).Long(time);
    }
    // One nested record of packet 151: the entries {unit id, sender, time, text} of a channel.
    struct Entry
    {
        int32_t id;
        int32_t sender;
        int64_t time;
        std::string text;
    };
    static RecordBody Stored(int32_t channel, bool unread, const std::vector<Entry>& entries)
    {
        RecordBody body;
        body.Int(int32_t(entries.size())).Bool(unread);
        for (const Entry& entry : entries)
            body.Int(entry.id).Int(entry.sender).Long(entry.time).String(entry.text);
        return RecordBody().Nested(channel, body);
    }

    // Signs in as player 42 and joins the global chat room with the members given.
    void SignInAndJoin(std::vector<int32_t> members = {7})
    {
        LogIn("S1", Account());
        DeliverList(61, 1, Members(members));
    }

    // What the client wrote since the last call: frames of the chat and friend types, whole.
    std::vector<Bytes> Sent()
    {
        std::vector<Bytes> frames;
        for (Bytes frame = _server->NextFrame(Pump(), 100); !frame.empty(); frame = _server->NextFrame(Pump(), 100)) {
            const int32_t type = FrameReader(frame, false).Type();
            if (type == 60 || type == 62 || type == 65 || type == 150)
                frames.push_back(frame);
        }
        return frames;
    }
    static int32_t TypeOf(const Bytes& frame) { return FrameReader(frame, false).Type(); }
    // The body behind the 12-byte header of a sequenced frame.
    static Bytes BodyOf(const Bytes& frame) { return Bytes(frame.begin() + 12, frame.end()); }

    // The texts of the banners on screen.
    std::vector<std::string> Banners() const
    {
        std::vector<std::string> texts;
        for (const _QNTimerBox* banner : guiManager->GetNotifications())
            if (banner->GetParent() != nullptr)
                texts.emplace_back(banner->GetText() != nullptr ? banner->GetText() : "");
        return texts;
    }
    // Time passes for the sockets, timers, animations and the layers alike.
    void Frames(double seconds)
    {
        for (double done = 0; done < seconds - 1e-9; done += 0.05) {
            Advance(0.05);
            animations.Update(0.05f);
            gui->Update(0.05f);
        }
    }

    std::string StorePath(int32_t player = kMe) const
    {
        return _folder + "/" + _QNCommunicationManager::GetStoreName(player);
    }
    Bytes ReadStore(int32_t player = kMe) const
    {
        std::ifstream file(StorePath(player), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    void WriteStore(const Bytes& bytes, int32_t player = kMe) const
    {
        std::ofstream(StorePath(player), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // A phone's screen (569 x 320) unless a fixture asks for a tablet's (1366 x 768) before SetUp.
    std::array<int, 2> ScreenSize() const { return tablet ? std::array<int, 2>{1366, 768} : std::array<int, 2>{569, 320}; }
    bool tablet = false;
    std::optional<SceneHost> host;
    _QNConfig config;
    _QNRandom random{7};
    _QNGUIAnimationManager animations;
    _QNInputManager input;
    std::optional<_QNGUI> gui;
    std::unique_ptr<_QNGUIManager> guiManager;
    std::unique_ptr<_QNNetworkHandlers> handlers;
    _QNEngineServices root;
    UnitLists room;
    UnitLists personal;
    UnitLists notices;
};

// A whole header record: Int type, Int total length, then the body.
inline Bytes Image(int32_t type, const RecordBody& body)
{
    return MakeFrame(type, 0, body.GetBytes());
}

// Bytes written as hexadecimal pairs: "04 00 5E".
inline Bytes Hex(const std::string& text)
{
    Bytes bytes;
    std::istringstream words(text);
    for (std::string word; words >> word;)
        bytes.push_back(uint8_t(std::stoi(word, nullptr, 16)));
    return bytes;
}
