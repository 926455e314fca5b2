/*
 * Builds the application's global services in dependency order, drives them each frame and
 * destroys them in a fixed order at the end. Init makes the services, then FinishInit loads what
 * depends on resource packs; its later part waits until the resource manager is ready, and it can
 * run again after being armed anew. Services find each other through global pointers that Destroy
 * sets back to null, so hooks and callbacks test them at the moment of the call. The simulated
 * sign-in and notifications need both the development configuration and a loopback game server.
 */
#include "QNCore.h"

#include "QNAccountSuspensionAlert.h"
#include "QNAdvertisement.h"
#include "QNAuthorization.h"
#include "QNBeggingAlert.h"
#include "QNAwaitingMatchWindow.h"
#include "QNBoardGeometry.h"
#include "QNBoardScreen.h"
#include "QNBluetoothTable.h"
#include "QNChallengeWindow.h"
#include "QNChest.h"
#include "QNClock.h"
#include "QNCommerceBackEnds.h"
#include "QNCommunicationManager.h"
#include "QNConfig.h"
#include "QNContentCatalog.h"
#include "QNDoublingAlert.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFileManager.h"
#include "QNGUI.h"
#include "QNGUIAnimationManager.h"
#include "QNGUIManager.h"
#include "QNGame.h"
#include "QNGameTime.h"
#include "QNHTTPManager.h"
#include "QNHelpController.h"
#include "ImagePicker.h"
#include "QNProfile.h"
#include "QNSelectPhoto.h"
#include "NavigationController.h"
#include "QNInputManager.h"
#include "QNInviteFriendAlert.h"
#include "QNInternetPrefsWindow.h"
#include "KeyboardController.h"
#include "QNIntent.h"
#include "QNChat.h"
#include "QNChatButton.h"
#include "QNLocalization.h"
#include "QNLog.h"
#include "QNMeetManager.h"
#include "QNMenuProfile.h"
#include "QNEngineAlertServices.h"
#include "QNEngineGameServices.h"
#include "QNEngineServices.h"
#include "QNNetworkClient.h"
#include "QNNetworkHandlers.h"
#include "QNNotificationEngine.h"
#include "QNOptions.h"
#include "QNPlatformClock.h"
#include "QNRandom.h"
#include "RandomSeed.h"
#include "QNPackList.h"
#include "QNRenderer.h"
#include "QNResourceManager.h"
#include "QNServerManager.h"
#include "QNSettings.h"
#include "QNSharingManager.h"
#include "QNShowPresenter.h"
#include "QNBulletinBoard.h"
#include "QNSocialNetworkManager.h"
#include "QNSoundManager.h"
#include "QNStatisticsStore.h"
#include "QNStatisticsWindows.h"
#include "QNStoreProcessor.h"
#include "QNTexture2D.h"
#include "QNTextureManager.h"
#include "QNTimerEffect.h"
#include "QNTimerManager.h"
#include "QNTournamentInfo.h"
#include "QNTournamentSchedule.h"
#include "QNTransferMoney.h"
#include "QNTransferingManager.h"
#include "QNUserTracker.h"
#include "QNVotingAlert.h"
#include "SocialSignIn.h"
#include "SocialControllers.h"

#include <algorithm>
#include <vector>

_QNCore* g_QNCore = nullptr;

namespace {

// Stateless: they answer from the services of whichever root is alive.
_QNEngineGameServices g_gameServices;
_QNEngineAlertServices g_alertServices;
_QNNotificationEngine g_notificationEngine;

// What the GUI manager asks of the root.
class CoreScreenHost final : public _QNScreenHost
{
public:
    // May be called at any time: the root returns at once unless its pending flag is set.
    void FinishInit() override
    {
        if (g_QNCore != nullptr)
            g_QNCore->FinishInit();
    }
    void SetClamped(bool clamped) override
    {
        if (g_QNCore != nullptr)
            g_QNCore->SetClamped(clamped);
    }
};
CoreScreenHost g_screenHost;

// What the resource manager asks of the screens.
class CoreResourceScreens final : public _QNResourceScreens
{
public:
    // A missing GUI manager and a manager without a screen give the same answer. The switching
    // flag is looked at only when the launch screen is current, so a switch from any other screen
    // still reports kOtherScreen.
    int GetScreenState() const override
    {
        if (g_QNGUIManager == nullptr || g_QNGUIManager->_currentKind == kScreenNone)
            return kNoScreen;
        if (g_QNGUIManager->_currentKind != kScreenLaunch)
            return kOtherScreen;
        return g_QNGUIManager->_switching ? kLaunchScreenSwitching : kLaunchScreen;
    }
    void PostIntent(int code) override
    {
        // The intent is allocated only after the test, so none is left without a receiver.
        if (g_QNGUIManager != nullptr)
            g_QNGUIManager->PostIntent(new _QNIntent(static_cast<std::uint32_t>(code)));
    }
};
CoreResourceScreens g_resourceScreens;

// The platform keyboard as the input manager drives it; its reports go back to the input manager.
class CoreKeyboard final : public _QNKeyboard
{
public:
    void ShowKeyboard(const _QNKeyboardRequest& r) override
    {
        KeyboardController::sharedInstance()->showKeyboard(r.maxLength, r.text.c_str(), r.index, r.inputType,
                                                           r.capitalizationType, r.predictionType, r.returnType);
    }
    void HideKeyboard() override { KeyboardController::sharedInstance()->hideKeyboard(); }
    void CleanKeyboard() override { KeyboardController::sharedInstance()->cleanKeyboard(); }
    void Dispose() override
    {
        // The receiver is emptied before the controller is disposed of, so a late keyboard report
        // finds no function to call.
        KeyboardController::SetReceiver({});
        KeyboardController::dispose();
    }
};
CoreKeyboard g_keyboard;

// The social networks' hosts, keys and client ids: "hosts.xml" entries the shipped file leaves
// empty.
SocialSettings ReadSocialSettings()
{
    // Missing settings or a null value become an empty string, because std::string must not be
    // built from a null pointer.
    auto value = [](const char* entry, const char* attribute) {
        const char* text = g_QNSettings ? g_QNSettings->GetValue(_QNSettings::kHosts, entry, attribute) : nullptr;
        return std::string(text ? text : "");
    };
    SocialSettings settings;
    settings.facebookWebHost = value("SocialFacebook", "web");
    settings.facebookMobileHost = value("SocialFacebook", "mobile");
    settings.facebookGraphHost = value("SocialFacebook", "graph");
    settings.vkOAuthHost = value("SocialVK", "oauth");
    settings.vkApiHost = value("SocialVK", "api");
    settings.vkClientId = value("SocialVK", "client");
    settings.microblogApiHost = value("SocialMicroblog", "api");
    settings.microblogConsumerKey = value("SocialMicroblog", "key");
    settings.microblogConsumerSecret = value("SocialMicroblog", "secret");
    settings.googleAccountsHost = value("SocialGoogle", "accounts");
    settings.googleClientId = value("SocialGoogle", "client");
    return settings;
}

// The web sign-ins whose settings are complete; under the development configuration (never
// against a remote server) every network's sign-in runs over simulated pages, clients and hosts.
void InstallSocialBackEnds(_QNNetworkServices& services)
{
    // Clears the controllers installed before, so that neither path below adds to old ones.
    ResetSocialControllers();
    if (!IsDevelopmentConfigurationRequested())
    {
        InstallSocialControllers(ReadSocialSettings());
        return;
    }
    // InstallSocialControllers is not called on this path. If the address test below fails, the
    // function therefore leaves with neither web nor simulated sign-ins installed.
    SetSocialSettings(ReadSocialSettings());
    std::string host;
    int port = 0;
    if (!services.GetGameServer(host, port) || !IsLoopbackHost(host))
    {
        _QNLog::Instance().Write(_QNLog::Error,
                                 "--dev ignored: the game server is not on a loopback address; no simulated sign-in");
        return;
    }
    // The file manager is used without a test here: Init creates it well before this call.
    const QNOwnedText file = g_QNFileManager->GetDocumentsPath("dev_identities.json");
    SimulatedSocialSignIn::InstallAll(file ? file.get() : "");
    _QNLog::Instance().Write(_QNLog::Warning, "Development configuration: social sign-in is simulated");
}

// The development configuration's stand-in for a push service: the payloads of
// "dev_notifications.json" in the data folder, honoured only with a loopback game server.
void DeliverSimulatedNotifications(_QNNetworkServices& services)
{
    std::string host;
    int port = 0;
    // The order of the tests counts: GetGameServer fills in the host that IsLoopbackHost then
    // examines.
    if (!IsDevelopmentConfigurationRequested() || !services.GetGameServer(host, port) || !IsLoopbackHost(host) ||
        g_QNFileManager == nullptr)
        return;
    const QNOwnedText path = g_QNFileManager->GetDocumentsPath("dev_notifications.json");
    _QNFileBytes bytes;
    // A read that ends in anything but kReadOk, such as for a missing or oversized file, delivers
    // no notifications at all.
    if (!path || _QNFileManager::ReadWholeFile(path.get(), _QNFileManager::kMaxDocumentSize, _QNFileManager::kOwnFile,
                                               bytes) != _QNFileManager::kReadOk)
        return;
    // The explicit length is needed because the bytes are not known to end with a zero.
    const std::string text(reinterpret_cast<const char*>(bytes.Data()), bytes.Size());
    // The payloads are processed while the arguments of this log call are evaluated. Removing the
    // log line would also stop the delivery.
    _QNLog::Instance().WriteFormat(_QNLog::Warning, "Development configuration: %d simulated notifications",
                                   NotificationCenter::processSimulatedPayloads(text));
}

// Takes the pointer by reference so that the global itself becomes null. It is cleared only after
// the delete, so code called from the service's destructor still sees the old pointer. A service
// that was not created is fine, since deleting null does nothing.
template <typename T>
void Destroy(T*& service)
{
    delete service;
    service = nullptr;
}

}  // namespace

_QNCore::_QNCore()
{
    // Published before Init runs, so services created there can already reach the root.
    g_QNCore = this;
}

void _QNCore::SetAppName(const char* name)
{
    if (name != nullptr && *name != '\0')
        _appName = name;
}

void _QNCore::SetVersion(const char* version)
{
    if (version != nullptr && *version != '\0')
        _version = version;
}

// Needs width, height and contentScale to be set already: they choose the default UI mode, size
// the renderer's viewport and lay out the GUI. The order of creation is part of the contract, as
// later constructors and calls use globals made earlier.
void _QNCore::Init()
{
    // Services whose own code is not part of the engine yet are named where they belong and left out.
    g_QNEventBus = new _QNEventBus();
    g_QNFileManager = new _QNFileManager();
    g_QNHTTPManager = new _QNHTTPManager();
    g_QNResourceManager = new _QNResourceManager();
    g_QNResourceManager->Load();  // pack lists, settings, remote version check
    _QNLog::Instance().Debug("start-up: packs and settings read");
    g_QNStatisticsStore = new _QNStatisticsStore();  // loads "statistics.bin"
    // Older options files still hold the statistics: they replace what the file gave.
    _QNConfig::SetStatisticsReader(&_QNStatisticsStore::ReadOptionsRecord);
    // The catalog hook and the default UI mode, like the statistics reader above, must be in place
    // before the _QNConfig constructor, which reads the options file at once. Set afterwards, they
    // would miss that load.
    _QNContentCatalog::InstallInOptions();
    _QNConfig::SetDefaultUIMode(DefaultGameUIMode(width, IsBoardTablet()));
    g_QNConfig = new _QNConfig();  // loads "config.bin" and makes the content catalog
    g_QNLocalization = new _QNLocalization(g_QNConfig->GetLanguage());  // -1: the device's language
    // ApplyLanguageDefaults asks the localization object for its language code and writes to the
    // options, so both must exist by now.
    if (g_QNConfig->GetLanguage() == -1)
        ApplyLanguageDefaults();
    _QNLog::Instance().Debug("start-up: statistics, options and language read");
    g_QNInputManager = new _QNInputManager();
    g_QNInputManager->SetKeyboard(&g_keyboard);
    // The functions capture nothing and look up the input manager at each call, so a report that
    // arrives without one is dropped.
    KeyboardController::SetReceiver({[](const char* text) {
                                         if (g_QNInputManager != nullptr)
                                             g_QNInputManager->OnText(text);
                                     },
                                     [](int code) {
                                         if (g_QNInputManager != nullptr)
                                             g_QNInputManager->OnKey(code);
                                     },
                                     [](int index) {
                                         if (g_QNInputManager != nullptr)
                                             g_QNInputManager->OnCursor(index);
                                     }});
    g_QNTimerManager = new _QNTimerManager();
    g_QNTextureManager = new _QNTextureManager();
    {
        // The downloads path may be absent; the texture code then gets an empty string in its
        // place rather than a null pointer.
        const QNOwnedText downloads = g_QNFileManager->GetDownloadsPath();
        _QNTexture2D::SetFolders({g_QNFileManager->GetAssetsDirectory(), g_QNFileManager->GetCachesDirectory(),
                                  downloads ? downloads.get() : ""});
    }
    g_QNRenderer = new _QNRenderer();
    // The viewport is in pixels while width and height are logical units: 480 by 320 at a content
    // scale of 2 gives 960 by 640.
    g_QNRenderer->SetViewport(0.0f, 0.0f, width * contentScale, height * contentScale, contentScale);
    _QNLog::Instance().Debug("start-up: renderer and its programs made");
    g_QNRandom = new _QNRandom(RandomSeedOr(static_cast<uint32_t>(PlatformMonotonicTicks())));
    // The system generator is touched only when a seed was given; otherwise only _QNRandom is
    // seeded, with the clock's ticks as the fallback.
    if (HasRandomSeed())
        SeedSystemRandom(RandomSeedOr(0));
    auto services = std::make_unique<_QNEngineServices>();
    // The member holds the base type, so the derived pointer is kept for the handlers and the
    // server manager, which need it. It does not own the object: _networkServices does, and the
    // destructor frees it only after its users are gone.
    _QNEngineServices* engineServices = services.get();
    _networkServices = std::move(services);
    g_QNNetworkClient = new _QNNetworkClient(_networkServices.get());
    g_QNNetworkHandlers = new _QNNetworkHandlers(g_QNNetworkClient, engineServices);
    g_QNServerManager = new _QNServerManager(g_QNNetworkClient, engineServices);
    _QNLog::Instance().Debug("start-up: network client and server manager made");
    g_QNGUI = new _QNGUI();
    g_QNGUIManager = new _QNGUIManager(&g_screenHost);
    // Windows, alerts and factories are registered from here on, before g_QNGUIManager->Start()
    // builds the first screen. A new one belongs in this stretch too, or that screen could ask for
    // it in vain.
    _QNOptions::Register();
    RegisterStatisticsWindows();
    _QNInternetPrefsWindow::Register();
    _QNAwaitingMatchWindow::Register();
    _QNTournamentInfo::Register();
    _QNTournamentSchedule::Register();
    _QNChallengeWindow::Register();
    _QNBluetoothTable::Register();
    _QNProfile::Register();
    _QNTransferMoney::Register();
    // The chat panel, its black list window, and the chat buttons' question whether it is shown.
    _QNChat::Register();
    // The destructor does not clear this query, so the null test inside is what covers a call made
    // after the GUI manager is gone.
    _QNChatButton::SetChatShownQuery([] { return g_QNGUIManager != nullptr && g_QNGUIManager->IsChatShown(); });
    _QNGUIManager::SetAuthorizationFactory(&_QNAuthorization::Create);
    _QNGUIManager::SetMenuProfileFactory(&_QNMenuProfile::Create);
    _QNGUIManager::SetStoreLinkSource(&GetOwnAppStoreLink);
    _QNGUIManager::SetAlertViewFactory(_QNAccountSuspensionAlert::kFlag, &_QNAccountSuspensionAlert::Create);
    RegisterDoublingAlert();
    _QNVotingAlert::Register();
    _QNInviteFriendAlert::Register();
    _QNInviteFriendAlert::SetShareSheet([](const std::string& text, const float* anchor) {
        // The anchor must point to at least four floats, which are passed on in their order;
        // without an anchor no share sheet appears.
        if (g_QNSharingManager != nullptr && anchor != nullptr)
            g_QNSharingManager->ShowShareSheet(text.c_str(), anchor[0], anchor[1], anchor[2], anchor[3]);
    });
    _QNBeggingAlert::Register();
    // The chest alert, and the menu profile's point its cards fly to.
    _QNChest::Register();
    _QNMenuProfile::SetChestTarget(&_QNChest::CollectCards);
    _QNGUIManager::SetPresenterFactory(&_QNShowPresenter::Create);
    _QNGUIManager::SetBulletinBoardFactory(&_QNBulletinBoard::Create);
    // Chains the presentations: closing one asks for the next. The communication manager is
    // created further down, so the hook has to look it up when called instead of capturing it now.
    _QNGUIManager::SetPresenterClosedHook([] {
        if (g_QNCommunicationManager != nullptr)
            g_QNCommunicationManager->ShowNextPresentation();
    });
    _QNResourceManager::SetScreens(&g_resourceScreens);
    g_QNGUIAnimationManager = new _QNGUIAnimationManager();
    g_QNSoundManager = new _QNSoundManager();
    // Done before the store processor and the advertisement service are made, and undone after
    // both are destroyed, so the back ends stay in place for the whole life of their users.
    InstallCommerceBackEnds(*_networkServices);
    g_QNStoreProcessor = new _QNStoreProcessor();
    g_QNCommunicationManager = new _QNCommunicationManager();
    g_QNAdvertisement = new _QNAdvertisement();
    _QNGUIManager::SetAdvertisementRefresh([] {
        if (g_QNAdvertisement != nullptr)
            g_QNAdvertisement->Refresh();
    });
    g_QNTransferingManager = new _QNTransferingManager();
    g_QNMeetManager = new _QNMeetManager();
    g_QNSocialNetworkManager = new _QNSocialNetworkManager();
    InstallSocialBackEnds(*_networkServices);
    g_QNUserTracker = new _QNUserTracker();
    g_QNSharingManager = new _QNSharingManager();
    g_QNHelpController = new _QNHelpController();
    // From here on the game and the alerts can reach the engine through these static objects. They
    // hold no service themselves, which lets the same objects serve the next root after a restart.
    InstallGameServices(&g_gameServices);
    InstallAlertServices(&g_alertServices);
    NotificationCenter::SetEngine(&g_notificationEngine);
    _QNTimerEffect::SetSpeedFactorSource(&GetAnimationSpeedFactor);
    _QNSelectPhoto::SetPickerOpener([](float x, float y, float width, float height) {
        ImagePicker::sharedInstance()->showPicker(x, y, width, height);
    });
    _QNLog::Instance().Debug("start-up: every service made");
    // The first run of the second phase. If packs still have to be downloaded, it ends after
    // atlases and texts, and the start-up below goes on regardless, so that the launch screen can
    // appear and arm the phase again later.
    FinishInit();
    g_QNGUI->Start(width, height, contentScale);  // after the first atlas scan
    _QNLog::Instance().Debug("start-up: fonts loaded");
    g_QNGUIManager->Start();
    _QNLog::Instance().Debug("start-up: first screen built");
    g_QNServerManager->Load();
    _QNLog::Instance().Debug("start-up: server manager loaded");
    g_QNSharingManager->Start();
}

// On a first run with a Turkish device the language becomes 3, both variants 4 and the chat
// channel 1; with a Russian one they are 1, 0 and 2. Other languages leave the variants as they
// are. When an options file was found but held no language, the variants in it are kept.
void _QNCore::ApplyLanguageDefaults()
{
    const int language = _QNLocalization::GetLanguageId(g_QNLocalization->GetCode().c_str());
    g_QNConfig->SetLanguage(language);
    if (!g_QNConfig->_fileFound) {
        // A first run plays the variant of the player's country.
        if (language == kLanguageRussian)
            g_QNConfig->_trainingVariant = g_QNConfig->_friendlyMatchVariant = kVariantNarde;
        else if (language == kLanguageTurkish)
            g_QNConfig->_trainingVariant = g_QNConfig->_friendlyMatchVariant = kVariantTavla;
    }
    // Outside the first-run test on purpose: the channel follows the language even when an options
    // file was found.
    g_QNConfig->_publicChatChannel = language == kLanguageRussian ? 2 : 1;
}

// Works in two stages split by IsReady(). A run that is not ready loads atlases and texts, then
// leaves with the flag already cleared, so calling again does nothing until ArmFinishInit. The
// next armed run repeats the first stage with the packs now present and, once ready, goes on to
// sounds, counters, catalog, store and notifications.
void _QNCore::FinishInit()
{
    if (!_finishInitPending)
        return;
    _finishInitPending = false;  // first: the phase runs at most once per arming
    if (g_QNTextureManager != nullptr && g_QNResourceManager != nullptr && g_QNResourceManager->GetPackList() != nullptr) {
        std::vector<_QNResourcePack*> packs;
        // The atlas scan takes a plain vector, filled in the pack list's own order.
        for (const auto& [name, pack] : g_QNResourceManager->GetPackList()->GetPacks())
            packs.push_back(pack);
        g_QNTextureManager->LoadAtlases(packs);
    }
    _QNLog::Instance().Debug("start-up: atlases scanned");
    // Texts are loaded on each armed run, because the download that led to it may have brought new
    // ones.
    if (g_QNLocalization != nullptr)
        g_QNLocalization->Load();
    _QNLog::Instance().Debug("start-up: texts loaded");
    // The rest waits for a pack list of version 1 or more with no download pending.
    if (g_QNResourceManager == nullptr || !g_QNResourceManager->IsReady())
        return;
    if (g_QNSoundManager != nullptr)
        g_QNSoundManager->Load();
    _QNLog::Instance().Debug("start-up: sounds listed");
    if (g_QNUserTracker != nullptr)
        g_QNUserTracker->Load();
    if (g_QNContentCatalog != nullptr)
        g_QNContentCatalog->LoadItems();
    _QNLog::Instance().Debug("start-up: usage counters and catalog loaded");
    if (g_QNStoreProcessor != nullptr)
        g_QNStoreProcessor->Start();
    if (g_QNTransferingManager != nullptr)
        g_QNTransferingManager->Start();
    NotificationCenter::sharedInstance()->registerRemoteNotifications();
    // Dereferences _networkServices, so the phase must not get this far before Init has made it.
    // Outside the development configuration the call returns at once.
    DeliverSimulatedNotifications(*_networkServices);
}

// The game and the timers advance even while the application is inactive; only animations and the
// GUI stand still then. Timers therefore may fire without their effect being drawn until the root
// is active again.
void _QNCore::Update(float dt)
{
    // During a screen switch a slow frame of 0.2 seconds counts as 0.05, so animations do not leap
    // ahead. The flag starts out true, so the cap also holds from the first frame until it is
    // cleared. Timers get the shortened step too and fall behind real time, whereas the game's
    // update takes no step and is unaffected.
    if (_clamp)
        dt = std::min(dt, kMaxClampedStep);
    // The game runs on its own stopwatch, also while inactive; its timers fire below.
    if (g_QNGame != nullptr)
        g_QNGame->Update();
    if (g_QNTimerManager != nullptr)
        g_QNTimerManager->Update(dt);
    if (_active) {
        // Animations first, so the layers' update already shows this frame's animated values.
        if (g_QNGUIAnimationManager != nullptr)
            g_QNGUIAnimationManager->Update(dt);
        if (g_QNGUI != nullptr)
            g_QNGUI->Update(dt);
    }
}

void _QNCore::Draw()
{
    if (_active && g_QNRenderer != nullptr)
        g_QNRenderer->DrawFrame();
}

void _QNCore::OnEnterBackground()
{
    if (g_QNCommunicationManager != nullptr)
        g_QNCommunicationManager->SaveMessages();
    SaveState();
    // A stamp of 0 stands for "not in the background yet", which is why the return to the
    // foreground tests for it before subtracting.
    _backgroundStamp = _QNClock::Now();
    // Posted last, so listeners run when the data is saved and the stamp is set.
    if (g_QNEventBus != nullptr)
        g_QNEventBus->Post(kEventEnteredBackground, nullptr);
}

// With the stamp at 1000, a return at 1290 keeps the session, as does one at exactly 1300; at 1301
// the 301 seconds exceed the limit and the player is signed out. Without a session nothing is
// disconnected and no sign-in page is requested.
void _QNCore::OnEnterForeground()
{
    // After more than kSessionKeepAlive seconds away the server has dropped the session: sign out
    // here too, and ask for a new sign-in.
    if (g_QNNetworkClient != nullptr && g_QNNetworkClient->HasSession() && _backgroundStamp != 0.0f &&
        _QNClock::Now() - _backgroundStamp > kSessionKeepAlive) {
        // Set before Disconnect, so that whatever reacts to the disconnection finds kReasonNone
        // and not an older reason.
        g_QNNetworkClient->SetDisconnectReason(kReasonNone);
        g_QNNetworkClient->Disconnect();
        if (g_QNGUIManager != nullptr)
            g_QNGUIManager->PostIntent(new _QNIntent(kIntentSignInPage | kIntentForMenu));
    }
    // Independent of the session test above: a due usage report is scheduled after a short absence
    // as well.
    if (g_QNUserTracker != nullptr && g_QNUserTracker->IsReportDue())
        g_QNUserTracker->ScheduleReport();
    if (g_QNEventBus != nullptr)
        g_QNEventBus->Post(kEventEnteredForeground, nullptr);
}

// Each part is saved on its own, so a failure to write the options is logged and the usage
// counters are still saved. The root's destructor does not call this method.
void _QNCore::SaveState()
{
    if (g_QNStatisticsStore != nullptr)
        g_QNStatisticsStore->Save();
    if (g_QNGame != nullptr)
        g_QNGame->SaveMatch();
    if (g_QNConfig != nullptr && !g_QNConfig->Save())
        _QNLog::Instance().Write(_QNLog::Error, "Cannot save the options");
    if (g_QNUserTracker != nullptr)
        g_QNUserTracker->Save();
}

// Hooks are emptied before the services behind them go, and users are destroyed before what they
// use. A service added to Init needs its place here too, ahead of everything its destructor
// touches.
_QNCore::~_QNCore()
{
    DestroyGame();  // first: the game's rounds and timers reach into every other service
    // These hooks belong to the process and outlive the root, so they are reset by hand; left in
    // place, they would let calls in while the services behind them disappear one by one.
    InstallGameServices(nullptr);
    InstallAlertServices(nullptr);
    NotificationCenter::SetEngine(nullptr);
    _QNTimerEffect::SetSpeedFactorSource(nullptr);
    _QNSelectPhoto::SetPickerOpener(nullptr);
    Destroy(g_QNHelpController);
    Destroy(g_QNSharingManager);
    NavigationController::dispose();  // its pages, while the GUI still holds them
    Destroy(g_QNUserTracker);
    Destroy(g_QNSocialNetworkManager);
    ResetSocialControllers();
    Destroy(g_QNMeetManager);
    Destroy(g_QNTransferingManager);
    // Cleared first, so the GUI manager, which lives on for a while, cannot ask a dying service to
    // refresh.
    _QNGUIManager::SetAdvertisementRefresh(nullptr);
    Destroy(g_QNAdvertisement);
    Destroy(g_QNCommunicationManager);  // saves the message store
    Destroy(g_QNStoreProcessor);
    RemoveCommerceBackEnds();
    // Before the GUI: components outliving it must not reach it (their destructors check).
    Destroy(g_QNGUIAnimationManager);
    _QNResourceManager::SetScreens(nullptr);
    Destroy(g_QNGUIManager);
    Destroy(g_QNGUI);
    Destroy(g_QNServerManager);
    Destroy(g_QNNetworkHandlers);
    Destroy(g_QNNetworkClient);
    // Only now, because the client, the handlers and the server manager were all given plain
    // pointers to this object.
    _networkServices.reset();
    Destroy(g_QNRandom);
    Destroy(g_QNRenderer);
    Destroy(g_QNSoundManager);  // after the renderer
    Destroy(g_QNTextureManager);
    Destroy(g_QNTimerManager);
    Destroy(g_QNInputManager);
    Destroy(g_QNLocalization);
    Destroy(g_QNConfig);
    _QNConfig::SetStatisticsReader(nullptr);
    Destroy(g_QNStatisticsStore);  // after the GUI: statistics windows show its records
    Destroy(g_QNResourceManager);
    Destroy(g_QNHTTPManager);
    Destroy(g_QNFileManager);
    Destroy(g_QNEventBus);  // last: every service may unsubscribe in its destructor
    // If another root was constructed in the meantime, the global already names that one and must
    // stay.
    if (g_QNCore == this)
        g_QNCore = nullptr;
}

void MuteSound()
{
    if (g_QNSoundManager != nullptr)
        g_QNSoundManager->Mute();
}

void UnmuteSound()
{
    if (g_QNSoundManager != nullptr)
        g_QNSoundManager->Unmute();
}
