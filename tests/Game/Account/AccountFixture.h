#pragma once
// The menu signed in on the fake game server, with the application root's global handlers and
// server manager answering through the root's own services: the options window, the account tab,
// the alert queue and its views as the game wires them, with the packaged English table and sounds
// (playing into OpenAL's null output); every clock is virtual.

#include "MenuScene.h"
#include "NetworkFixture.h"

#include "AudioManager.h"
#include "AudioTestSounds.h"
#include "LinkOpener.h"
#include "QNAccountSuspensionAlert.h"
#include "QNBaseAlert.h"
#include "QNBaseAlertObject.h"
#include "QNBaseSignal.h"
#include "QNBeggingAlert.h"
#include "QNCheckBox.h"
#include "QNEngineServices.h"
#include "QNFileManager.h"
#include "QNFormat.h"
#include "QNGUIEditBox.h"
#include "QNGUIManager.h"
#include "QNGreenButton.h"
#include "QNInviteFriendAlert.h"
#include "QNLinkAccount.h"
#include "QNLocalization.h"
#include "QNMessageAlert.h"
#include "QNMenuButtonSet.h"
#include "QNMyPlayer.h"
#include "QNNetworkHandlers.h"
#include "QNOptions.h"
#include "QNPackList.h"
#include "QNPacket.h"
#include "QNPinForm.h"
#include "QNRewardVideoOffer.h"
#include "QNResourceManager.h"
#include "QNServerManager.h"
#include "QNSettings.h"
#include "QNSocialNetworkManager.h"
#include "QNSoundManager.h"
#include "QNTextInput.h"
#include "QNVotingAlert.h"
#include "SocialSignIn.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Signal 0 as the shop's class will read it: end time, coins per video, money ready, next bonus.
class TestVideoSignal : public _QNBaseSignal, public _QNRewardVideoOffer
{
public:
    void Read(_QNPacket& record) override
    {
        _QNBaseSignal::Read(record);
        _reward = record.ReadInt();
        record.ReadInt();
        _nextBonus = record.ReadLong();
    }
    int64_t GetSecondsUntilBonus() const override { return _nextBonus - CurrentTime(); }
    int32_t GetVideoReward() const override { return _reward; }
    static _QNBaseSignal* Make() { return new TestVideoSignal(); }

private:
    int32_t _reward = 0;
    int64_t _nextBonus = 0;
};

class AccountTest : public NetworkTest
{
public:
    static constexpr int32_t kPlayerId = 42;

    explicit AccountTest(bool tablet = false) : ui(tablet) {}

    void SetUp() override
    {
        NetworkTest::SetUp();
        // The invitation link carries the device's language.
        setenv("LANGUAGE", "en", 1);
        files = std::make_unique<_QNFileManager>();
        g_QNFileManager = files.get();
        resources = std::make_unique<_QNResourceManager>();
        g_QNResourceManager = resources.get();
        resources->LoadPackLists();
        texts = std::make_unique<_QNLocalization>(0);
        g_QNLocalization = texts.get();
        texts->Load();
        sounds = std::make_unique<_QNSoundManager>();
        g_QNSoundManager = sounds.get();
        sounds->Load();
        settings = std::make_unique<_QNSettings>();
        g_QNSettings = settings.get();
        g_QNNetworkClient = _client;
        handlers = std::make_unique<_QNNetworkHandlers>(_client, &root);
        g_QNNetworkHandlers = handlers.get();
        serverManager = std::make_unique<_QNServerManager>(_client, &root);
        g_QNServerManager = serverManager.get();
        serverManager->Load();
        ui.Start();
        ui.config._nextVoteTime = 0;
        _QNOptions::Register();
        _QNGUIManager::SetAlertViewFactory(_QNAccountSuspensionAlert::kFlag, &_QNAccountSuspensionAlert::Create);
        _QNVotingAlert::Register();
        _QNInviteFriendAlert::Register();
        _QNBeggingAlert::Register();
        _QNGUIManager::SetStoreLinkSource([] { return "https://store.example/velmora"; });
        _QNInviteFriendAlert::SetShareSheet([this](const std::string& text, const float*) { shared.push_back(text); });
        SetLinkLauncher([this](const std::vector<std::string>& arguments) {
            links.push_back(arguments.back());
            return true;
        });
        social = std::make_unique<_QNSocialNetworkManager>();
        g_QNSocialNetworkManager = social.get();
    }

    void TearDown() override
    {
        ui.Stop();
        g_QNSocialNetworkManager = nullptr;
        social.reset();
        ResetSocialControllers();
        SetLinkLauncher({});
        _QNInviteFriendAlert::SetShareSheet(nullptr);
        _QNGUIManager::SetStoreLinkSource(nullptr);
        for (std::uint64_t flag : {kAlertVoting, kAlertInviteFriend, kAlertBegging, kAlertSuspension})
            _QNGUIManager::SetAlertViewFactory(flag, nullptr);
        _QNBaseWindow::SetWindowFactory(kWindowOptions, nullptr);
        g_QNServerManager = nullptr;
        serverManager.reset();
        g_QNNetworkHandlers = nullptr;
        handlers.reset();
        g_QNNetworkClient = nullptr;
        g_QNSettings = nullptr;
        settings.reset();
        g_QNSoundManager = nullptr;
        sounds.reset();
        AudioManager::dispose();
        g_QNLocalization = nullptr;
        texts.reset();
        g_QNResourceManager = nullptr;
        resources.reset();
        g_QNFileManager = nullptr;
        files.reset();
        NetworkTest::TearDown();
        unsetenv("LANGUAGE");
    }

    // Signed in as 42 "Ann", the server's frames of the login taken.
    void SignIn()
    {
        LogIn("S1", kPlayerId, "Ann");
        ASSERT_NE(Player(), nullptr);
        _server->DiscardFrames();
    }
    _QNMyPlayer* Player() const { return _client->_session; }

    // The clocks, the sockets, the timers and the GUI in frames of 0.05 s.
    void Run(double seconds)
    {
        for (double done = 0; done < seconds - 1e-9; done += 0.05)
        {
            Advance(0.05);
            ui.Step(0.05f);
        }
    }
    _QNMenuScreen* StartMenu()
    {
        ui.manager->SwitchScreen(kScreenMenu);
        Run(1.0);
        return GetMenuScreen();
    }
    void SendSequenced(int32_t type, const RecordBody& body) { _server->SendFrame(type, ++_serverSequence, body); }
    // Settings of the linked accounts and flags (the answer to 17).
    static RecordBody Settings(const std::vector<std::string>& slots = {"", "", "", "", ""}, bool newsletter = false,
                               bool noSocial = false)
    {
        RecordBody body;
        for (const std::string& slot : slots)
            body.String(slot);
        return body.Bool(newsletter).Bool(noSocial);
    }
    // The bodies of the frames of a type the client wrote meanwhile (the others are dropped).
    std::vector<Bytes> Written(int32_t type)
    {
        Settle();
        while (_server->PendingFrames() > 0)
            held.push_back(Next());
        std::vector<Bytes> bodies;
        for (const Bytes& frame : held)
            if (FrameReader(frame, false).Type() == type)
                bodies.emplace_back(frame.begin() + 12, frame.end());
        held.clear();
        return bodies;
    }
    // Runs on while the server answers every ping, so that the connection lives through long
    // waits; the other frames are kept for Written.
    void RunAnswering(double seconds)
    {
        for (double done = 0; done < seconds - 1e-9; done += 0.5)
        {
            Run(std::min(0.5, seconds - done));
            Settle(5);
            while (_server->PendingFrames() > 0)
            {
                const Bytes frame = Next();
                if (!_server->AnswerPing(frame, _serverSequence))
                    held.push_back(frame);
            }
        }
    }

    // The menu's settings button, the server's answer and the window's show.
    _QNOptions* OpenOptions(const RecordBody& settings = Settings())
    {
        _QNMenuScreen* menu = GetMenuScreen() ? GetMenuScreen() : StartMenu();
        if (!menu)
            return nullptr;
        ui.TapOn(menu->GetButtonSet()->GetSettingsButton());
        Run(0.1);
        if (Written(17).size() != 1)
            return nullptr;
        SendSequenced(18, settings);
        Run(1.0);
        return dynamic_cast<_QNOptions*>(ui.manager->FindWindow(kWindowOptions));
    }
    // The options window on its account tab.
    _QNLinkAccount* OpenAccount(const RecordBody& settings = Settings())
    {
        _QNOptions* options = OpenOptions(settings);
        if (!options || !options->GetTab(_QNOptions::kTabAccount))
            return nullptr;
        ui.TapOn(options->GetTab(_QNOptions::kTabAccount));
        Run(0.5);
        return options->GetLinkAccount();
    }
    // The link form with "a@b.c" typed and its PIN asked for and mailed.
    void PinStage(_QNLinkAccount* panel, const char* address = "a@b.c")
    {
        if (panel->GetShownPage() == _QNLinkAccount::kPromo)
            ui.TapOn(panel->GetLinkButton());
        else
            panel->ShowPage(_QNLinkAccount::kLinkForm);
        Run(0.5);
        Type(panel->GetEmailInput(), address);
        ui.TapOn(panel->GetContinueButton());
        Run(0.1);
        Written(15);
        SendSequenced(16, RecordBody().Byte(1).String(address));
        Run(0.5);
    }
    void Type(_QNTextInput* input, const char* text)
    {
        input->GetEditBox()->SetText(text);
        Run(0.05);
    }
    _QNBaseAlert* Alert() const { return ui.manager->GetAlert(); }
    // Taps the shown alert's right (1) or left (0) button, past its tap guard.
    void Answer(int tag)
    {
        Run(0.6);
        ASSERT_NE(Alert(), nullptr);
        ui.TapOn(tag == 1 ? Alert()->GetRightButton() : Alert()->GetLeftButton());
        Run(0.6);
    }
    // An invitation alert's model as the friends page queues it, the record its user data.
    static _QNBaseAlertObject* Invitation(const RecordBody& record)
    {
        auto* model = new _QNBaseAlertObject();
        model->SetUserData(new _QNPacket(record.GetBytes().data(), record.GetBytes().size()));
        model->AddFlags(kAlertInviteFriend | kAlertUnique | kAlertLargeWindow);
        return model;
    }
    static std::string TextOf(const _QNGUITextBox* box) { return box && box->GetText() ? box->GetText() : ""; }
    std::vector<std::string> Toasts() const
    {
        std::vector<std::string> shown;
        for (const _QNGUITextBox* toast : ui.manager->GetToasts())
            shown.push_back(TextOf(toast));
        return shown;
    }
    bool Toasted(const char* key) const
    {
        const std::vector<std::string> shown = Toasts();
        return std::find(shown.begin(), shown.end(), std::string(Text(key))) != shown.end();
    }
    static const char* Text(const char* key) { return g_QNLocalization->GetText(key); }
    std::string AlertText() const
    {
        auto* message = Alert() ? dynamic_cast<_QNMessageAlert*>(Alert()) : nullptr;
        return message ? TextOf(message->GetMessageBox()) : "";
    }
    // Players alive of the named effect.
    std::size_t Played(const char* name) const
    {
        _QNSoundData* sound = g_QNSoundManager ? g_QNSoundManager->Find(name) : nullptr;
        return sound ? AudioManager::sharedInstance()->GetPlayerStates(sound->GetSoundId()).size() : 0;
    }
    // Signal 0 (of the test's class, registered first) ready in the seconds (0: now) with the coins a video gives.
    void VideoSignal(int32_t reward, int64_t inSeconds)
    {
        SendSequenced(132, RecordBody().Int(1).Nested(
                               0, RecordBody().Int(0).Long(CurrentTime() + 600).Int(reward).Int(0).Long(CurrentTime() + inSeconds)));
        Run(0.2);
    }
    // "ShareToFriendUrl" as the settings pack would give it; null: no such entry.
    void ShareTemplate(const char* path)
    {
        fs::create_directories(fs::path(_folder) / "Downloads");
        std::ofstream out(fs::path(_folder) / "Downloads" / "sources.xml");
        out << "<sources>";
        if (path)
            out << "<source name=\"ShareToFriendUrl\" path=\"" << path << "\"/>";
        out << "</sources>";
        out.close();
        g_QNSettings->LoadDocument(_QNSettings::kSources, 3);
    }

    MenuGui ui;
    _QNEngineServices root;
    std::unique_ptr<_QNFileManager> files;
    std::unique_ptr<_QNResourceManager> resources;
    std::unique_ptr<_QNLocalization> texts;
    std::unique_ptr<_QNSoundManager> sounds;
    std::unique_ptr<_QNSettings> settings;
    std::unique_ptr<_QNNetworkHandlers> handlers;
    std::unique_ptr<_QNServerManager> serverManager;
    std::unique_ptr<_QNSocialNetworkManager> social;
    std::vector<std::string> links;
    std::vector<std::string> shared;
    std::vector<Bytes> held;  // frames the client wrote, not yet looked at

};
