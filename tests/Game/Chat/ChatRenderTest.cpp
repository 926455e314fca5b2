// The chat panel, its popovers and the black list drawn headless on a phone and a tablet, compared
// with references looked at by eye; every text reads on what it is drawn on.

#include "../ShownTexts.h"
#include "ChatWindowFixture.h"

#include "QNBlackList.h"
#include "QNContentCatalog.h"
#include "QNEmoteContentInfo.h"
#include "QNFont.h"
#include "QNGUISkeletalAnimation.h"
#include "QNInvitationMessage.h"
#include "QNSmilePanel.h"
#include "Skeleton.h"

#include <memory>

namespace {

// Phone (false) or tablet (true).
class ChatRender : public ChatWindowTest, public ::testing::WithParamInterface<bool>
{
protected:
    ChatRender() : _device(GetParam() ? "tablet" : "phone") { tablet = GetParam(); }

    void SetUp() override
    {
        ChatWindowTest::SetUp();
        if (HasFatalFailure())
            return;
        catalog = std::make_unique<_QNContentCatalog>();
        catalog->LoadItems();
        g_QNContentCatalog = catalog.get();
        // The shipped emoji, as a tablet panel reads them.
        _QNSmilePanel::SetCategories({});
    }
    void TearDown() override
    {
        _QNSmilePanel::SetCategories({});
        _QNSmilePanel::SetSelectedCategory(0);
        if (guiManager)
            guiManager->DestroyChat();
        g_QNContentCatalog = nullptr;
        catalog.reset();
        ChatWindowTest::TearDown();
    }

    ::testing::AssertionResult Shows(const std::string& name)
    {
        Frames(0.6);
        // Banners of the messages given to the scene would cover the top bar.
        guiManager->DestroyNotifications();
        gui->Update(0);
        host->Render().Clear(0, 0, 0, 1);
        gui->Draw();
        ::testing::AssertionResult picture = host->Matches("Game/Chat", name + "_" + _device, 8, 400);
        if (!picture)
            return picture;
        return ReadsWell(*gui, host->Render());
    }

    // The room with lines of three days, a pending and an open friend request and an emote.
    void FillRoom()
    {
        SignInAndJoin({7, 8});
        Room().ClearUnits();
        DeliverList(61, 1, RecordBody().Int(3).Int(1).Raw(Member(8, "Lena", 2).GetBytes()));
        const int64_t day = 86400;
        const int64_t start = 1799900000;
        DeliverList(61, 1, Line(7, "Good morning, room!", start));
        DeliverList(61, 1, Line(8, "Anyone for a quick game of long nardy?", start + day));
        DeliverList(61, 1, Line(7, "[$4001]", start + day + 60));
        auto pending = std::make_unique<_QNOnlinePlayer>();
        pending->SetId(31);
        pending->SetName("Cyrus");
        pending->SetFlag(_QNInvitationMessage::kPlayerPending, true);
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
        Deliver(151, RecordBody().Int(1).Raw(Stored(kAnnChannel, true, {{1, kAnn, 1799990000, "Are you up for a match tonight?"}, {2, kMe, 1799990100, "Sure, after nine."}}).GetBytes()));
        guiManager->ShowChat(nullptr);
        EXPECT_TRUE(Shows("chat_room"));
        Window().SelectTab(4);
        EXPECT_TRUE(Shows("chat_conversations"));
        Window().OpenConversation(kAnnChannel);
        EXPECT_TRUE(Shows("chat_conversation"));
        // The player's six emote slots, each figure held at its still pose.
        for (int slot = 0; slot < 6; ++slot)
            Me().SetCounter(slot, 4003 + slot);
        Window().SetMode(8);
        EXPECT_TRUE(Shows("chat_emotes"));
    }
    TEST_P(ChatRender, PopoversOfTheChat)
    {
        FillRoom();
        // Every emote of the catalogue, each held at its still pose.
        Deliver(68, RecordBody().Int(8).Int(4001).Int(4002).Int(4003).Int(4004).Int(4005).Int(4006).Int(4007).Int(4008));
        guiManager->ShowChat(nullptr);
        Frames(0.5);
        Window().ToggleSmilePanel();
        EXPECT_TRUE(Shows("chat_smiles"));
        Window().ToggleSmilePanel();
        Window().ShowSettings();
        EXPECT_TRUE(Shows("chat_settings_room"));
        Window().ShowRoomChoice();
        EXPECT_TRUE(Shows("chat_room_choice"));
        guiManager->DestroyPopover();
        Window().SetTouchedPlayer(8);
        Window().TapPlayer(Window().GetSettingsButton());
        EXPECT_TRUE(Shows("chat_player_menu"));
        guiManager->DestroyPopover();
        Window().SetMode(4);
        Window().OpenConversation(kAnnChannel);
        Window().ShowSettings();
        EXPECT_TRUE(Shows("chat_settings_conversation"));
    }
    // Counts the completions of an animation.
    class Completions : public _QNCallback
    {
    public:
        void Invoke(void*) override { ++count; }
        void* GetTarget() const override { return nullptr; }
        int count = 0;
    };

    // Each emote of the shipped catalogue loads from "atlas_emotes", holds still at its "pausedTime"
    // and plays its own animation (named by its skeleton) once.
    TEST_P(ChatRender, EveryCatalogueEmotePosesAndPlaysOnce)
    {
        for (int id = 4001; id <= 4008; ++id) {
            SCOPED_TRACE(id);
            const auto* item = dynamic_cast<const _QNEmoteContentInfo*>(catalog->FindContent(id));
            ASSERT_NE(item, nullptr);
            auto figure = std::make_unique<_QNGUISkeletalAnimation>();
            figure->Load(item->_source.c_str(), "atlas_emotes");
            ASSERT_NE(figure->GetSkeleton(), nullptr);
            const skel::Animation* own = figure->GetSkeleton()->GetData()->FindAnimation(item->_source);
            ASSERT_NE(own, nullptr);
            EXPECT_GE(item->_pausedTime, 0.0);
            EXPECT_LT(item->_pausedTime, own->GetDuration());

            _QNSkeletalAnimationDescription pose(item->_source.c_str());
            pose.fixedTime = float(item->_pausedTime);
            auto held = std::make_shared<Completions>();
            pose.completionCallback = held;
            ASSERT_NE(figure->Play(pose), nullptr);
            for (int i = 0; i < 40; ++i)
                figure->Update(0.1f);
            EXPECT_EQ(held->count, 0);
            EXPECT_EQ(figure->GetPlaying().size(), 1u);

            figure->ClearTracks();
            _QNSkeletalAnimationDescription once(item->_source.c_str());
            auto played = std::make_shared<Completions>();
            once.completionCallback = played;
            ASSERT_NE(figure->Play(once), nullptr);
            for (int i = 0; i < 40; ++i)
                figure->Update(0.1f);
            EXPECT_EQ(played->count, 1);
            EXPECT_TRUE(figure->GetPlaying().empty());
        }
    }
    // The shipped categories: eight lines without skin tones, each emoji of them one glyph of the
    // baked emoji font (its clusters shaped when the font was baked).
    TEST_P(ChatRender, TheShippedEmojiAreOneGlyphEach)
    {
        _QNSmilePanel::SetCategories({});
        ASSERT_TRUE(_QNSmilePanel::LoadShippedCategories());
        const _QNFont* emoji = FindFont("5");
        ASSERT_NE(emoji, nullptr);
        size_t total = 0;
        for (int category = 1; category <= 8; ++category) {
            SCOPED_TRACE(category);
            const std::string& text = _QNSmilePanel::GetCategory(category);
            EXPECT_FALSE(text.empty());
            for (const char* tone : {"\xF0\x9F\x8F\xBB", "\xF0\x9F\x8F\xBC", "\xF0\x9F\x8F\xBD", "\xF0\x9F\x8F\xBE", "\xF0\x9F\x8F\xBF"})
                EXPECT_EQ(text.find(tone), std::string::npos);
            const _QNGlyphList glyphs = emoji->GetGlyphs(text.c_str());
            std::string drawn;
            AppendGlyphIds(glyphs, 0, int(glyphs.size()), drawn);
            EXPECT_EQ(drawn, text);
            for (const _QNGlyph* glyph : glyphs)
                EXPECT_TRUE(glyph->emoji && glyph->size[0] > 0.0f) << glyph->id;
            total += glyphs.size();
        }
        // Emoji 12.0 and earlier without skin tones: well over a thousand.
        EXPECT_GT(total, 1500u);
    }
    TEST_P(ChatRender, BlackListFullInEditModeAndEmpty)
    {
        SignInAndJoin();
        guiManager->OpenWindow(19, nullptr);
        auto* list = dynamic_cast<_QNBlackList*>(guiManager->FindWindow(19));
        ASSERT_NE(list, nullptr);
        Deliver(113, RecordBody().Int(3).Int(13).String("Zed").Int(14).String("Amy").Int(15).String("Bob"));
        EXPECT_TRUE(Shows("blacklist"));
        list->ToggleEditMode();
        EXPECT_TRUE(Shows("blacklist_edit"));
        Deliver(113, RecordBody().Int(0));
        EXPECT_TRUE(Shows("blacklist_empty"));
    }

INSTANTIATE_TEST_SUITE_P(Devices, ChatRender, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Tablet" : "Phone"; });

}  // namespace
