// The menu's mailbox: its unread counter and the news cloud beside it, following the inbox and
// held still while the bulletin board is open.

#include "NewsFixture.h"
#include "QNBadge.h"
#include "QNBulletinBoard.h"
#include "QNCloud.h"
#include "QNFormat.h"
#include "QNMailboxButton.h"
#include "QNMenuButtonSet.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Puts a real menu button set on the screen layer and checks what its unread badge and news cloud
// show. A test changes the news or notice channel, calls Changed to post the notification event
// and run frames, and then reads the marks. The marks are read only after those frames.
class Mailbox : public NewsTest
{
protected:
    void SetUp() override
    {
        NewsTest::SetUp();
        SignInAndJoin();
        now = CurrentTime();
        set = new _QNMenuButtonSet();
        g_QNGUI->Append(set, kLayerScreen);
    }
    void TearDown() override
    {
        // The board goes first, while the button set still exists. The factory is static state, so
        // it is reset or it would carry over into the next test.
        guiManager->DestroyBulletinBoard();
        _QNGUIManager::SetBulletinBoardFactory(nullptr);
        // The set is taken out of its parent before it is deleted, so the parent keeps no pointer
        // to it.
        set->RemoveFromParent();
        delete set;
        NewsTest::TearDown();
    }

    _QNBadge* Counter() const { return set->GetMailbox()->GetBadge(); }
    // A badge that is still flagged visible but has faded to alpha 0 counts as hidden.
    bool CounterShown() const { return Counter()->_visible && Counter()->GetAlpha() > 0.0f; }
    std::string CloudText() const
    {
        _QNCloud* cloud = set->GetNewsCloud();
        // A missing cloud and a hidden one both read as an empty string.
        if (cloud == nullptr || !cloud->_visible)
            return "";
        const char* text = static_cast<_QNGUITextBox*>(cloud->GetContent())->GetText();
        return text != nullptr ? text : "";
    }
    void Changed()
    {
        g_QNEventBus->Post(kEventNotificationMessage, nullptr);
        Frames(0.3);
    }
    _QNCommunicationChannel& Notices() { return *Chat().GetNotificationChannel(); }

    _QNMenuButtonSet* set = nullptr;
    int64_t now = 0;
};
} // namespace

TEST_F(Mailbox, TheCounterShowsTheInboxUnreadCount)
{
    EXPECT_FALSE(Counter()->_visible);
    News().AddNewsUnit(1, 0, "one", now - 30, 0);
    Notices().AddTextUnit(2, 0, "two", now - 20, 0);
    Changed();
    EXPECT_TRUE(CounterShown());
    EXPECT_EQ(Counter()->GetCount(), Chat().GetInboxUnreadCount());
    EXPECT_EQ(Counter()->GetCount(), 2);

    set->SetMailboxCount(5000);
    // The badge stops at 999, in its number as well as its text.
    EXPECT_EQ(Counter()->GetCount(), 999);
    EXPECT_STREQ(Counter()->GetText(), "999");

    News().MarkAllRead();
    Notices().MarkAllRead();
    Changed();
    EXPECT_FALSE(Counter()->_visible);
}

TEST_F(Mailbox, TheCloudShowsTheLaterUnreadTextWithItsPrefix)
{
    struct Case
    {
        const char* name;
        int newsKind;
        // Ages are seconds before now, so the smaller one is the later unit. A noticeAge of -1
        // adds no notice.
        int64_t newsAge, noticeAge;
        uint64_t noticeFlags;
        std::string cloud;
    } cases[] = {
        {"news newer", _QNBaseCommunicationUnit::kNews, 10, 20, kUnitWarning, "\xF0\x9F\x93\x9C News text"},
        {"notice newer", _QNBaseCommunicationUnit::kNews, 20, 10, kUnitWarning, "\xE2\x9D\x97Notice text"},
        {"equal times keep the news", _QNBaseCommunicationUnit::kNews, 10, 10, 0, "\xF0\x9F\x93\x9C News text"},
        {"announcement", _QNBaseCommunicationUnit::kNews, 20, 10, kUnitAnnouncement, "\xF0\x9F\x93\xA3 Notice text"},
        {"a presentation never", _QNBaseCommunicationUnit::kPresentation, 5, -1, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        News().ClearUnits();
        Notices().ClearUnits();
        // The cloud is expected to show this as "News text", without the markup around it.
        News().AddNewsUnit(1, 0, "{#more}News text#", now - c.newsAge, 0)->SetKind(c.newsKind);
        if (c.noticeAge >= 0)
            Notices().AddTextUnit(2, 0, "Notice text", now - c.noticeAge, 0)->SetFlag(c.noticeFlags, true);
        // Kind and flags are set after the unit is added, so the event is posted only now.
        Changed();
        EXPECT_EQ(CloudText(), c.cloud);
        // A presentation's unread unit still counts.
        EXPECT_EQ(Counter()->GetCount(), c.noticeAge >= 0 ? 2 : 1);
    }
}

TEST_F(Mailbox, WhileTheBoardIsOpenNeitherMarkChangesAndTheMailboxOpensIt)
{
    _QNGUIManager::SetBulletinBoardFactory(&_QNBulletinBoard::Create);
    // The list request the open board makes is held back, so no reply can alter the inbox during
    // the test.
    web.Stall("/list?l=en&t=0");
    Notices().AddTextUnit(2, 0, "Before", now - 20, 0);
    Changed();
    ASSERT_EQ(CloudText(), "\xF0\x9F\x93\x9C Before");

    SimulateClick(set->GetMailboxButton());
    ASSERT_NE(guiManager->GetBulletinBoard(), nullptr);
    Frames(0.3);
    EXPECT_FALSE(CounterShown());
    EXPECT_EQ(CloudText(), "");
    // This notice arrives under the open board: both marks must stay hidden although the inbox has
    // grown.
    Notices().AddTextUnit(3, 0, "During", now - 10, 0);
    Changed();
    EXPECT_FALSE(CounterShown());
    EXPECT_EQ(CloudText(), "");

    static_cast<_QNBulletinBoard*>(guiManager->GetBulletinBoard())->Close();
    Frames(0.3);
    EXPECT_EQ(guiManager->GetBulletinBoard(), nullptr);
    // Closing brings the counter up to date, with the notice that came meanwhile.
    EXPECT_EQ(Counter()->GetCount(), Chat().GetInboxUnreadCount());
    // The stalled reply is let go before waiting for the queries to run out.
    web.Release();
    ASSERT_TRUE(Idle());
}
