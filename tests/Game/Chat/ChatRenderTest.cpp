// The chat panel, its popovers and the black list drawn headless on a phone and a tablet, compared
// with references looked at by eye; every text reads on what it is drawn on.

#include "../ShownTexts.h"
#include "ChatWindowFixture.h"

#include "QNBlackList.h"
#include "QNContentCatalog.h"
#include "QNInvitationMessage.h"
#include "QNSmilePanel.h"

#include <memory>

namespace {

// Phone (false) or tablet (true).
class ChatRender : public ChatWindowTest, public ::testing::WithParamInterface<bool>
{
protected:
    // The constructor runs before SetUp, so the base fixture already finds the device kind when it
    // builds the scene.
    ChatRender() : _device(GetParam() ? "tablet" : "phone") { tablet = GetParam(); }

    void SetUp() override
    {
        ChatWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        catalog = std::make_unique<_QNContentCatalog>();
        catalog->LoadItems();
        // The global is a plain pointer; the fixture's unique_ptr owns the catalog and must
        // outlive its use.
        g_QNContentCatalog = catalog.get();
        std::array<std::string, 8> categories;
        const char* faces[] = {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x82", "\xF0\x9F\x98\x89", "\xF0\x9F\x98\x8D", "\xF0\x9F\x98\xA2"};
        // Each category starts one face later than the one before, so neighbours differ: category
        // 3 begins with faces 3, 4, 0. Each gets 24 glyphs, the same on every run, as the pictures
        // need.
        for (size_t i = 0; i < categories.size(); ++i)
            for (int j = 0; j < 24; ++j)
                categories[i] += faces[(i + size_t(j)) % 5];
        _QNSmilePanel::SetCategories(categories);
    }
    void TearDown() override
    {
        _QNSmilePanel::SetCategories({});
        _QNSmilePanel::SetSelectedCategory(0);
        // The manager may be null when SetUp stopped early. The chat is destroyed while the
        // catalog still exists, then the global is cleared, and only then is the catalog freed, so
        // the global does not point to freed memory.
        if (guiManager)
            guiManager->DestroyChat();
        g_QNContentCatalog = nullptr;
        catalog.reset();
        ChatWindowTest::TearDown();
    }

    ::testing::AssertionResult Shows(const std::string& name)
    {
        // Long enough for the chat's fade, which the window tests wait 0.3 s for, to be over
        // before the picture is taken.
        Frames(0.6);
        // Banners of the messages given to the scene would cover the top bar.
        guiManager->DestroyNotifications();
        // A step of zero time brings the scene up to date after the banners went, without moving
        // any animation on.
        gui->Update(0);
        // Opaque black under the drawing keeps the previous picture from showing through.
        host->Render().Clear(0, 0, 0, 1);
        gui->Draw();
        ::testing::AssertionResult picture = host->Matches("Game/Chat", name + "_" + _device, 8, 400);
        // A picture that differs is reported first; the check of the texts runs only on one that
        // matches its reference. The device is part of the reference name, as in chat_room_phone.
        if (!picture)
            return picture;
        return ReadsWell(*gui, host->Render());
    }

    // The room with lines of three days, a pending and an open friend request and an emote.
    void FillRoom()
    {
        SignInAndJoin({7, 8});
        // Drops what joining left in the room, so the picture holds just the units added here.
        Room().ClearUnits();
        DeliverList(61, 1, RecordBody().Int(3).Int(1).Raw(Member(8, "Lena", 2).GetBytes()));
        // Steps of 86400 seconds put the units on three successive days, and the order of the
        // calls is the order of their times.
        const int64_t day = 86400;
        const int64_t start = 1799900000;
        DeliverList(61, 1, Line(7, "Good morning, room!", start));
        DeliverList(61, 1, Line(8, "Anyone for a quick game of long nardy?", start + day));
        DeliverList(61, 1, Line(7, "[$4001]", start + day + 60));
        auto pending = std::make_unique<_QNOnlinePlayer>();
        pending->SetId(31);
        pending->SetName("Cyrus");
        // Only Cyrus gets the pending flag. Dora's request stays open, so both looks of a request
        // are in one picture.
        pending->SetFlag(_QNInvitationMessage::kPlayerPending, true);
        // The room takes over the player with the move; pending is empty after this line.
        Room().AddInvitation(31, start + 2 * day, std::move(pending));
        auto open = std::make_unique<_QNOnlinePlayer>();
        open->SetId(32);
        open->SetName("Dora");
        Room().AddInvitation(32, start + 2 * day + 5, std::move(open));
        DeliverList(61, 1, Line(8, "See you at the board.", start + 2 * day + 30));
    }

    std::unique_ptr<_QNContentCatalog> catalog;

private:
    std::string _device;
};

    TEST_P(ChatRender, RoomConversationsAndEmotes)
    {
        FillRoom();
        // One line from the friend and one of the player's own, so the conversation shows both
        // sides.
        Deliver(151, RecordBody().Int(1).Raw(Stored(kAnnChannel, true, {{1, kAnn, 1799990000, "Are you up for a match tonight?"}, {2, kMe, 1799990100, "Sure, after nine."}}).GetBytes()));
        guiManager->ShowChat(nullptr);
        EXPECT_TRUE(Shows("chat_room"));
        Window().SelectTab(4);
        EXPECT_TRUE(Shows("chat_conversations"));
        Window().OpenConversation(kAnnChannel);
        EXPECT_TRUE(Shows("chat_conversation"));
        // The emotes mode is entered from the open conversation, not from the room.
        Window().SetMode(8);
        EXPECT_TRUE(Shows("chat_emotes"));
    }
    TEST_P(ChatRender, PopoversOfTheChat)
    {
        FillRoom();
        // The same emote three times, so the panel is drawn with repeated ids.
        Deliver(68, RecordBody().Int(3).Int(4001).Int(4001).Int(4001));
        guiManager->ShowChat(nullptr);
        Frames(0.5);
        Window().ToggleSmilePanel();
        EXPECT_TRUE(Shows("chat_smiles"));
        // The second toggle takes the smile panel down before the settings are shown.
        Window().ToggleSmilePanel();
        Window().ShowSettings();
        EXPECT_TRUE(Shows("chat_settings_room"));
        Window().ShowRoomChoice();
        EXPECT_TRUE(Shows("chat_room_choice"));
        guiManager->DestroyPopover();
        // TapPlayer is given a component and no player id, so the touched player has to be set
        // before it.
        Window().SetTouchedPlayer(8);
        Window().TapPlayer(Window().GetSettingsButton());
        EXPECT_TRUE(Shows("chat_player_menu"));
        guiManager->DestroyPopover();
        // ShowSettings takes no argument. Its content follows the mode and the channel, so the
        // conversation is opened first.
        Window().SetMode(4);
        Window().OpenConversation(kAnnChannel);
        Window().ShowSettings();
        EXPECT_TRUE(Shows("chat_settings_conversation"));
    }
    TEST_P(ChatRender, BlackListFullInEditModeAndEmpty)
    {
        SignInAndJoin();
        guiManager->OpenWindow(19, nullptr);
        auto* list = dynamic_cast<_QNBlackList*>(guiManager->FindWindow(19));
        // The cast gives null for a missing window as well as for one of another type, and the
        // test stops before using it.
        ASSERT_NE(list, nullptr);
        // A count followed by pairs of id and name, here not in alphabetical order.
        Deliver(113, RecordBody().Int(3).Int(13).String("Zed").Int(14).String("Amy").Int(15).String("Bob"));
        EXPECT_TRUE(Shows("blacklist"));
        list->ToggleEditMode();
        EXPECT_TRUE(Shows("blacklist_edit"));
        // The empty list arrives after the edit mode was switched on, so the window has to cope
        // with losing its rows in that state.
        Deliver(113, RecordBody().Int(0));
        EXPECT_TRUE(Shows("blacklist_empty"));
    }

// Runs each test above twice, with false and with true, and the names end in Phone and Tablet
// instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(Devices, ChatRender, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tablet" : "Phone"; });

}  // namespace
