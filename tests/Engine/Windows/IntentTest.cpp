#include "ScreenScene.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Intents whose payload owns a text: the release frees it whenever the intent goes.
int g_released = 0;
void ReleaseText(_QNIntent& intent)
{
    delete reinterpret_cast<std::string*>(intent._words[1]);
    ++g_released;
}
_QNIntent* WithText(std::uint64_t code, const char* text)
{
    auto* intent = new _QNIntent(code, &ReleaseText);
    intent->_words[1] = reinterpret_cast<std::uint64_t>(new std::string(text));
    return intent;
}

struct Intents : ScreenScene
{
    void SetUp() override
    {
        ScreenScene::SetUp();
        g_released = 0;
        manager->SwitchScreen(kScreenMenu);
        log.clear();
    }
};

TEST_F(Intents, DuplicatesAreDroppedAndNullEmptiesTheQueueReleasingEveryPayload)
{
    manager->PostIntent(WithText(0x400003, "Ann"));
    manager->PostIntent(WithText(0x400003, "Bob"));  // the same code: dropped, its payload released
    EXPECT_EQ(manager->GetIntentCount(), 1u);
    EXPECT_EQ(g_released, 1);
    EXPECT_EQ(*reinterpret_cast<std::string*>(manager->GetIntent(0)->_words[1]), "Ann");
    manager->PostIntent(WithText(0x803, "lobby"));
    EXPECT_EQ(TakeLog(), "menu:intent 0x400003, menu:intent 0x400003, menu:intent 0x400003, menu:intent 0x803");
    manager->PostIntent(nullptr);
    EXPECT_EQ(manager->GetIntentCount(), 0u);
    EXPECT_EQ(g_released, 3);
    EXPECT_EQ(Log(), "");  // null dispatches nothing
    // Left at shutdown: released too.
    manager->PostIntent(WithText(0x1003, "cup"));
    manager.reset();
    g_QNGUIManager = nullptr;
    EXPECT_EQ(g_released, 4);
}

TEST_F(Intents, ConsumedIntentsGoInTheSameDispatchAndPostsDuringItAreOfferedInThatPass)
{
    onIntent = [&](int, _QNIntent* intent) {
        if (intent->GetCode() == 0x4002)
            manager->PostIntent(new _QNIntent(0x803));  // offered in this same pass
        if (intent->GetCode() == 0x803)
            intent->Consume();
    };
    manager->PostIntent(WithText(0x4002, "sign in"));
    EXPECT_EQ(TakeLog(), "menu:intent 0x4002, menu:intent 0x803");
    ASSERT_EQ(manager->GetIntentCount(), 1u);
    EXPECT_EQ(manager->GetIntent(0)->GetCode(), 0x4002u);
    EXPECT_EQ(g_released, 0);
    // Every unconsumed intent is offered again at each dispatch, until it is consumed.
    onIntent = [](int, _QNIntent* intent) { intent->Consume(); };
    manager->DispatchIntents();
    EXPECT_EQ(TakeLog(), "menu:intent 0x4002");
    EXPECT_EQ(manager->GetIntentCount(), 0u);
    EXPECT_EQ(g_released, 1);
}

TEST_F(Intents, AnIntentForTheMenuSwitchesThereUnlessItAsksFirst)
{
    manager->SwitchScreen(kScreenShop);
    Frames(100);
    log.clear();
    manager->PostIntent(new _QNIntent(0x400007));  // for the menu, but asks first: waits on the shop
    Frames(100);
    EXPECT_EQ(manager->_currentKind, kScreenShop);
    EXPECT_EQ(TakeLog(), "shop:intent 0x400007");

    manager->PostIntent(new _QNIntent(0x803));  // for the menu: off to the menu, offered there
    EXPECT_EQ(TakeLog(), "shop:intent 0x400007, shop:leave, shop:intent 0x803");
    Frames(17);
    EXPECT_EQ(manager->_currentKind, kScreenMenu);
    EXPECT_EQ(TakeLog(), "shop:replace 0, shop:delete, menu:new, menu:build, menu:intent 0x400007, "
                         "menu:intent 0x803, menu:show");
    // On the menu itself nothing switches.
    manager->DispatchIntents();
    Frames(100);
    EXPECT_EQ(manager->_currentKind, kScreenMenu);
}

TEST_F(Intents, TheParkedIntentEntersOnlyAnEmptyQueueAndTheNewestParkedOneWins)
{
    SetPendingIntent(WithText(0x1003, "old"));
    SetPendingIntent(WithText(0x200003, "new"));  // the older one is deleted
    EXPECT_EQ(g_released, 1);
    manager->PostIntent(new _QNIntent(0x2001));
    EXPECT_EQ(TakeLog(), "menu:intent 0x2001");  // the queue was not empty
    onIntent = [](int, _QNIntent* intent) { intent->Consume(); };
    manager->DispatchIntents();
    EXPECT_EQ(TakeLog(), "menu:intent 0x2001");
    manager->DispatchIntents();
    EXPECT_EQ(TakeLog(), "menu:intent 0x200003");
    EXPECT_EQ(TakePendingIntent(), nullptr);
    EXPECT_EQ(g_released, 2);
}

TEST_F(Intents, WithoutAScreenIntentsWait)
{
    manager.reset();
    _QNGUIManager idle;
    g_QNGUIManager = &idle;
    idle.PostIntent(new _QNIntent(0x803));
    EXPECT_EQ(idle.GetIntentCount(), 1u);
    EXPECT_EQ(Log(), "");
    idle.SwitchScreen(kScreenMenu);  // offered once the first screen is ready
    EXPECT_EQ(Log(), "menu:new, menu:build, menu:intent 0x803, menu:show, menu:shown");
    g_QNGUIManager = nullptr;
}

}  // namespace
