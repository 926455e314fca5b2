// The whole program in this process, signed in on the fake game server that the test runs beside
// it: the menu's settings, the account tab, an e-mail address typed and its mailed PIN typed until
// the account is linked, by mouse and keys; then a match against the computer that the human wins,
// after which the rating alert shows on the menu and is answered by mouse.

#include "AppDelegate.h"
#include "DeviceIdentity.h"
#include "RoadGameServer.h"
#include "KeyboardController.h"
#include "QNConfig.h"
#include "QNFileManager.h"
#include "QNGUIEditBox.h"
#include "QNBackButton.h"
#include "QNGreenButton.h"
#include "QNGUIManager.h"
#include "QNLinkAccount.h"
#include "QNMenuButtonSet.h"
#include "QNMyPlayer.h"
#include "QNNetworkClient.h"
#include "QNOptions.h"
#include "QNPinForm.h"
#include "QNPlayButton.h"
#include "QNSettings.h"
#include "QNTextInput.h"
#include "QNVotingAlert.h"
#include "TrainingRoad.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// A seed whose match the human wins by always taking the first legal sequence.
constexpr uint32_t kSeed = 1;
// Stored before the sign-in and sent back in the server's packet 1024, so both sides name the same
// device.
constexpr const char* kDeviceId = "0123456789abcdef-0123-4567-89ab-cdef";

// Walk plays the human while AfterFrame plays the server, so a wait in Walk for something the
// server sends depends on AfterFrame answering in between.
class AccountRoad : public TrainingRoad
{
public:
    AccountRoad(AppDelegate& app, std::string shots, FakeGameServer& server)
        : TrainingRoad(app, std::move(shots)), _server(server), _port(server.Port())
    {
    }

    // The 12 header bytes are cut off; the order is that of arrival, which the test compares.
    std::vector<Bytes> linkRequests;  // bodies of the client's packets 15
    // Stays -1 unless Walk gets through its last step.
    int64_t voteTimeAtTheEnd = -1;

private:
    // Each step builds on the screen the one before it left, so the first that fails returns false
    // and ends the walk.
    bool Walk() override
    {
        // The game server of this run is the test's: its port in place of the packaged one.
        const QNOwnedText downloads = g_QNFileManager->GetDownloadsPath();
        // An ofstream does not create missing folders, and a fresh home may not have this one yet.
        std::filesystem::create_directories(downloads.get());
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // LoadDocument reads the file.
        std::ofstream(std::filesystem::path(downloads.get()) / "hosts.xml")
            << "<hosts><host name=\"GameServer\" host=\"127.0.0.1\" port=\"" << _port << "\"/></hosts>";
        g_QNSettings->LoadDocument(_QNSettings::kHosts, _QNFileManager::kLocationDownloads);
        StoreDeviceId(kDeviceId);

        Comment("a fresh data folder signs in automatically: as Ann, on the test's server");
        // The client may not exist yet when polling starts, hence the null test before its session
        // is read. The panel must also be gone and the menu state reached before anything is
        // tapped.
        if (!WaitScreen(kScreenMenu) ||
            !WaitUntil([] { return g_QNNetworkClient && g_QNNetworkClient->_session; }, "the sign-in") ||
            !WaitUntil([] { return !g_QNGUIManager->GetAuthorization(); }, "the panel to go") ||
            !WaitUntil([] { return MenuState() == _QNMenuScreen::kMenu; }, "the menu"))
            return false;
        Frames(60);

        Comment("the settings: the server's answer opens the window; the account tab");
        _QNMenuScreen* menu = GetMenuScreen();
        if (!Tap(menu->GetButtonSet()->GetSettingsButton(), "the settings button") ||
            !WaitUntil([] { return Options() != nullptr; }, "the options window"))
            return false;
        Frames(30);
        if (!Tap(Options()->GetTab(_QNOptions::kTabAccount), "the account tab"))
            return false;
        Frames(30);
        // This pointer is used up to the linked page and not after Escape, which closes the window
        // that the panel belongs to.
        _QNLinkAccount* panel = Options()->GetLinkAccount();
        if (!panel || panel->GetShownPage() != _QNLinkAccount::kPromo)
            return Fail("the account tab shows no promotion");
        if (!Tap(panel->GetLinkButton(), "LinkAccount"))
            return false;
        Frames(30);

        Comment("the address typed, Return; the mailed PIN typed, Continue");
        if (!Tap(panel->GetEmailInput(), "the e-mail field") || !Type("a@b.c"))
            return false;
        Frames(5);
        // Return sends the first packet 15, with the address alone; the form moves to its PIN
        // stage once that is answered.
        Key("return");
        if (!WaitUntil([panel] { return panel->GetForm()->IsPinStage(); }, "the PIN field"))
            return false;
        Frames(30);
        // The PIN field is not tapped first as the e-mail field was, and Type has no target of its
        // own, so the digits reach it only if the form moved the focus there.
        if (!panel->GetPinInput()->GetEditBox()->IsFocused())
            return Fail("the PIN field has no focus");
        if (!Type("1234"))
            return false;
        Frames(5);
        // Continue sends the second packet 15, whose body starts with 2; the server's 3 and 0 in
        // reply lead to the linked page.
        if (!Tap(panel->GetContinueButton(), "Continue") ||
            !WaitUntil([panel] { return panel->GetShownPage() == _QNLinkAccount::kLinked; }, "the linked page"))
            return false;
        Frames(60);
        if (!Shot("linked"))
            return false;
        Key("escape");
        if (!WaitUntil([] { return Options() == nullptr; }, "the window to close") ||
            !WaitUntil([] { return MenuState() == _QNMenuScreen::kMenu; }, "the menu again"))
            return false;
        Frames(60);

        Comment("a match against the computer, the human winning it");
        if (!Tap(FindTop<_QNPlayButton>(), "the play button") ||
            !WaitUntil([] { return MenuState() == _QNMenuScreen::kLobby; }, "the lobby"))
            return false;
        Frames(60);
        if (!Tap(FindText("Training"), "the training section") ||
            !WaitUntil([] { return FindTop<_QNTrainAILobbyPage>() != nullptr; }, "the training page"))
            return false;
        Frames(60);
        _QNTrainAILobbyPage* page = FindTop<_QNTrainAILobbyPage>();
        // The win promised for kSeed goes with these choices: first length box on, cube off, first
        // level box on. Another choice can change the match and its winner.
        if (!Choose(page, page->GetLengthBox(0), true) || !Choose(page, page->GetCubeBox(), false) ||
            !Choose(page, page->GetLevelBox(0), true) || !Reveal(page, page->GetStartButton()))
            return false;
        Frames(30);
        if (!Tap(page->GetStartButton(), "StartGame") || !WaitScreen(kScreenBoard) || !PlayMatch())
            return false;
        Frames(90);
        // Winner 0 is the human. Checked here because a lost match would otherwise show up only
        // later, as a rating alert that never came.
        _QNMatch* match = GetCurrentMatch();
        if (!match || match->_winner != 0)
            return Fail("the computer won the match of this seed");
        if (!Tap(_QNBoardScreen::GetCurrent()->GetFinishNotification()->GetBackButton(), "back"))
            return false;

        Comment("back on the menu: the rating alert, all five stars by mouse");
        if (!WaitScreen(kScreenMenu) ||
            !WaitUntil([] { return FindTop<_QNVotingAlert>() != nullptr; }, "the rating alert"))
            return false;
        Frames(60);
        // Stars count from 0, so 4 is the fifth. The picture comes before the tap, since the tap
        // makes the alert go.
        if (!Shot("rating") || !Tap(FindTop<_QNVotingAlert>()->GetStar(4), "the fifth star") ||
            !WaitUntil([] { return FindTop<_QNVotingAlert>() == nullptr; }, "the rating alert to go"))
            return false;
        Frames(30);
        // Copied once the alert is gone, so the vote has been handled and the test need not reach
        // into g_QNConfig after the run.
        voteTimeAtTheEnd = g_QNConfig->_nextVoteTime;
        return true;
    }

    // Null both when no such window is open and when it has another type; the waits use this to
    // see the window come and go.
    static _QNOptions* Options() { return dynamic_cast<_QNOptions*>(g_QNGUIManager->FindWindow(kWindowOptions)); }

    // Typed on the desktop keyboard into the focused field.
    bool Type(const char* text)
    {
        Comment(std::string("typed: ") + text);
        // A visible keyboard stands for a focused field; without one the step fails here instead
        // of losing the text.
        KeyboardController* keyboard = KeyboardController::existingInstance();
        if (!keyboard || !keyboard->isKeyboardVisible())
            return Fail("no field takes the typing");
        keyboard->typeText(text);
        return true;
    }

    // The test's game server: hello, sign-in as 42 "Ann", keep-alive, the settings and the link.
    void AfterFrame() override
    {
        // The handler gets the whole frame, header included. Types without a case go unanswered,
        // and Walk does not wait for them.
        _server.Serve([this](const Bytes& frame, int32_t type) {
            switch (type)
            {
            case 1023:
                _server.Send(1024, RecordBody().String(kDeviceId).Bool(true));
                break;
            case 1:
                _server.Send(2, LoginBody());
                break;
            case 17:
                // Every text is empty and both flags are false; after this answer Walk expects the
                // account tab to offer the promotion.
                _server.Send(18, RecordBody().String("").String("").String("").String("").String("").Bool(false).Bool(false));
                break;
            case 15:
            {
                linkRequests.emplace_back(frame.begin() + 12, frame.end());
                // The first body byte tells the two requests apart: 2 carries the PIN, anything
                // else counts as the address request. The size test keeps an empty body from being
                // read past its end.
                const bool pin = frame.size() > 12 && frame[12] == 2;
                // The address in the reply is fixed, not taken from the request, so it has to
                // match what Walk types.
                _server.Send(16, pin ? RecordBody().Byte(3).Byte(0) : RecordBody().Byte(1).String("a@b.c"));
                break;
            }
            default:
                break;
            }
        });
    }

    // The fields carry no names, so their order and widths are the format: one added, dropped or
    // resized shifts everything after it.
    static RecordBody LoginBody()
    {
        RecordBody body;
        body.Int(1).Int(1700000000).Int(42).String("Ann").String("photo1").Byte(3).Byte(12);
        body.Int(77).Int(1500).Int(900).Int(31).Bool(true);
        body.Int(0).Byte(1).Int(0).Int(3001).Int(2002).Int(17).Byte(0);
        return body;
    }

    RoadGameServer _server;
    int _port;
};

TEST(AccountRoad, LinksAnAddressThenRatesTheGameAfterAWonMatch)
{
    const std::string home = FreshHome("account");
    FakeGameServer server;
    AppDelegate app;
    // The server is declared before the app and the road, so it is destroyed after both.
    AccountRoad road(app, home, server);
    EXPECT_EQ(RunInProcess(app, road, home, kSeed), 0) << road.Failure();
    // A failed walk stops here with its reason, before the comparisons that would only repeat it;
    // the home folder then stays on disk.
    ASSERT_TRUE(road.Failure().empty()) << road.Failure();

    const Bytes pinRequest = {0x00, 0x05, 0x00, 0x00, 0x00, 0x61, 0x40, 0x62, 0x2E, 0x63};
    const Bytes link = {0x02, 0x00, 0x05, 0x00, 0x00, 0x00, 0x61, 0x40, 0x62, 0x2E,
                        0x63, 0x04, 0x00, 0x00, 0x00, 0x31, 0x32, 0x33, 0x34};
    // The whole list is compared, so a repeated or extra packet 15 fails too: first the address
    // alone, then the address with the PIN.
    EXPECT_EQ(road.linkRequests, (std::vector<Bytes>{pinRequest, link}));
    // Five stars: never asked again.
    EXPECT_EQ(road.voteTimeAtTheEnd, 1);
    // A folder that cannot be removed does not fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}

}  // namespace
