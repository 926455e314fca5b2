/*
 * Checks when the chat button turns from grey to coloured and when it pulses for unread messages.
 * The pulse can start from a direct call, from a unit list posted on the event bus, or from
 * activation, which looks into the communication manager. An open chat suppresses it on the last
 * two paths. The fixture supplies the bus, the config and the answer to whether the chat is open,
 * and takes them away again after each test.
 */
#include "PlayersScene.h"
#include "QNChatButton.h"
#include "QNCommunicationManager.h"
#include "QNCommunicationMessage.h"
#include "QNConfig.h"
#include "QNEventBus.h"

#include <algorithm>
#include <vector>

namespace {

// Static storage lets the query lambda read this without a capture. It outlives a test, so SetUp
// resets it.
bool s_chatShown = false;

struct ChatButtons : PlayersScene
{
    void SetUp() override
    {
        PlayersScene::SetUp();
        // The bus must be in place before a button is made, because a button subscribes to events
        // 9 and 49.
        g_QNEventBus = &bus;
        g_QNConfig = &config;
        s_chatShown = false;
        _QNChatButton::SetChatShownQuery([] { return s_chatShown; });
    }
    void TearDown() override
    {
        // The base teardown runs first, while the bus and the config can still be reached through
        // their globals.
        PlayersScene::TearDown();
        _QNChatButton::SetChatShownQuery(nullptr);
        g_QNConfig = nullptr;
        g_QNEventBus = nullptr;
    }
    std::size_t Animations() const { return animations.GetRunningCount() + animations.GetPendingCount(); }

    _QNEventBus bus;
    _QNConfig config;
};

}  // namespace

TEST_F(ChatButtons, GreyUntilActiveAndAHighlightPulsesOnce)
{
    auto* button = Add(new _QNChatButton);
    EXPECT_FLOAT_EQ(button->GetWidth(), 51.0f);
    _QNGUIComponent* face = button->GetLayers().front().component;
    EXPECT_FLOAT_EQ(face->GetSaturation(), -1.0f);
    button->SetActive(true);
    EXPECT_FLOAT_EQ(face->GetSaturation(), 0.0f);
    EXPECT_FALSE(button->IsHighlighted()) << "no unread count to start from";

    // Two requests in a row must leave one pulse, otherwise the animations would add up.
    const std::size_t before = Animations();
    button->SetHighlight(true);
    button->SetHighlight(true);
    EXPECT_EQ(Animations() - before, 1u);
    float brightest = 0.0f;
    // 42 steps of 0.0175 s cover 0.735 s. Steps this small sample the pulse close to its peak,
    // hence the tolerance of 0.03 around 0.5.
    for (int i = 0; i < 42; ++i)
    {
        Frame(0.0175f);  // one period
        brightest = std::max(brightest, button->GetBrightness());
    }
    EXPECT_NEAR(brightest, 0.5f, 0.03f);
    button->SetActive(false);
    EXPECT_FALSE(button->IsHighlighted());
    Frame();
    EXPECT_FLOAT_EQ(button->GetBrightness(), 0.0f);
    // Switching off a highlight that is already off must change nothing.
    button->SetHighlight(false);
    EXPECT_FALSE(button->IsHighlighted());
}

TEST_F(ChatButtons, UnreadMessagesPulseOnlyWhileTheChatIsClosedAndNotificationsAreOn)
{
    _QNCommunicationMessage read, unread;
    // Flag 0x2 marks a message as read; the other message keeps its default and counts as unread.
    read.SetFlag(0x2, true);
    std::vector<_QNBaseCommunicationUnit*> allRead{&read}, oneUnread{&read, &unread};
    struct Case {
        const char* name;
        std::vector<_QNBaseCommunicationUnit*>* units;
        bool chatShown;
        bool notifications;
        int event;
        bool highlighted;
    } cases[] = {
        {"unread, bus 9", &oneUnread, false, true, 9, true},
        {"unread, bus 49", &oneUnread, false, true, 49, true},
        {"all read", &allRead, false, true, 9, false},
        {"no list", nullptr, false, true, 9, false},
        {"the chat is open", &oneUnread, true, true, 9, false},
        {"notifications off", &oneUnread, false, false, 49, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets a new button, so a highlight cannot carry over. It is never activated
        // here: the event alone starts the pulse.
        auto* button = Add(new _QNChatButton);
        s_chatShown = c.chatShown;
        config.SetChatNotification(c.notifications);
        bus.Post(c.event, c.units);
        EXPECT_EQ(button->IsHighlighted(), c.highlighted);
        button->RemoveFromParent();
        delete button;
        // Deletion has to end both subscriptions, or the next Post would call a dead button.
        EXPECT_FALSE(bus.IsSubscribed(9, button));
        EXPECT_FALSE(bus.IsSubscribed(49, button));
    }
}

TEST_F(ChatButtons, ActivationPulsesWhileTheChatHoldsUnreadUnits)
{
    _QNCommunicationManager manager;
    g_QNCommunicationManager = &manager;
    manager.ResetChannels();  // no one signed in: the global chat alone
    _QNBaseCommunicationUnit* line = manager.GetGlobalChat()->AddTextUnit(0, 7, "hello", 1700000000, 0xFFFFFF);
    struct Case {
        const char* name;
        bool read;
        bool chatShown;
        bool highlighted;
    } cases[] = {
        {"an unread line", false, false, true},
        {"every line read", true, false, false},
        {"the chat is open", false, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Written in both directions, so no case depends on the one before.
        line->SetFlag(0x2, c.read);
        s_chatShown = c.chatShown;
        auto* button = Add(new _QNChatButton);
        EXPECT_FALSE(button->IsHighlighted());
        button->SetActive(true);
        EXPECT_EQ(button->IsHighlighted(), c.highlighted);
        button->RemoveFromParent();
        delete button;
    }
    // The manager is local to this test and is gone before TearDown runs.
    g_QNCommunicationManager = nullptr;
}
