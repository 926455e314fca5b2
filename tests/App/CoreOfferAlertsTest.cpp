// The root's start gives the alert queue the game's rating, invitation and not-enough-money views.

#include "CoreFixture.h"
#include "QNBeggingAlert.h"
#include "QNGUIManager.h"
#include "QNInviteFriendAlert.h"
#include "QNMessageAlertObject.h"
#include "QNPacket.h"
#include "QNVotingAlert.h"

#include <gtest/gtest.h>

namespace {

TEST_F(CoreTest, TheStartRegistersTheOfferAlertsWithTheAlertQueue)
{
    struct Case
    {
        std::uint64_t flags;
        bool (*isView)(const _QNBaseAlert*);
    };
    const Case cases[] = {
        {kAlertVoting | kAlertUnique | kAlertLargeWindow,
         [](const _QNBaseAlert* alert) { return dynamic_cast<const _QNVotingAlert*>(alert) != nullptr; }},
        {kAlertInviteFriend | kAlertUnique | kAlertLargeWindow,
         [](const _QNBaseAlert* alert) { return dynamic_cast<const _QNInviteFriendAlert*>(alert) != nullptr; }},
        {kAlertBegging | kAlertUnique | kAlertLargeWindow,
         [](const _QNBaseAlert* alert) { return dynamic_cast<const _QNBeggingAlert*>(alert) != nullptr; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        // Forgotten, then registered again by a new root's start.
        _QNGUIManager::SetAlertViewFactory(c.flags & (kAlertVoting | kAlertInviteFriend | kAlertBegging), nullptr);
        core.reset();
        Start();
        auto* model = new _QNMessageAlertObject();
        model->SetText("An offer");
        if (c.flags & kAlertInviteFriend)
            model->SetUserData(new _QNPacket("", 0));  // an empty record: no key, no link
        model->AddFlags(c.flags);
        g_QNGUIManager->EnqueueAlert(model);
        EXPECT_TRUE(c.isView(g_QNGUIManager->GetAlert()));
    }
}

}  // namespace
