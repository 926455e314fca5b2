/*
 * Gives the game access to sounds, alerts, screens, the session and statistics without tying it to
 * the managers behind them. Calls that need a manager look up its global and, if it is null, do
 * nothing or return a neutral value. Alerts are converted on the way: empty texts become null and
 * the answer function moves into a callback object. Statistics calls share one lookup that turns
 * the game's counter number into a record of the store.
 */
#include "QNEngineGameServices.h"

#include "QNBaseAlertObject.h"
#include "QNCallback.h"
#include "QNCore.h"
#include "QNGUIComponent.h"
#include "QNGUIManager.h"
#include "QNIntent.h"
#include "QNMessageAlertObject.h"
#include "QNNetworkClient.h"
#include "QNServerManager.h"
#include "QNSoundManager.h"
#include "QNStatisticsStore.h"
#include "QNUserTracker.h"

std::string _QNEngineGameServices::GetAppVersion()
{
    return g_QNCore != nullptr ? g_QNCore->GetVersion() : std::string();
}

void _QNEngineGameServices::CountGame(int counter)
{
    if (g_QNUserTracker != nullptr)
        g_QNUserTracker->CountGame(counter);
}

// A static call, so a report can be written even when no user tracker exists.
void _QNEngineGameServices::WriteCrashReport(const std::string& text)
{
    _QNUserTracker::WriteCrashReport(text.c_str());
}

void _QNEngineGameServices::PlaySound(const char* name)
{
    if (g_QNSoundManager != nullptr)
        g_QNSoundManager->PlaySound(name, 1.0f, 1.0f);
}

void _QNEngineGameServices::StopSound(const char* name)
{
    if (g_QNSoundManager != nullptr)
        g_QNSoundManager->StopSound(name);
}

const _QNMyPlayer* _QNEngineGameServices::GetSignedInPlayer()
{
    return g_QNNetworkClient != nullptr ? g_QNNetworkClient->_session : nullptr;
}

float _QNEngineGameServices::GetServerTimeSince(float serverSeconds)
{
    return g_QNServerManager != nullptr ? g_QNServerManager->GetTimeSince(serverSeconds) : 0.0f;
}

namespace {

// An alert answer for the game: the pressed button's tag.
class AnswerFunction final : public _QNCallback
{
public:
    explicit AnswerFunction(std::function<void(int)> answer) : _answer(std::move(answer)) {}
    // The caller must pass a _QNGUIComponent pointer or null, since a cast from void* checks
    // nothing. Null is reported to the game as -1.
    void Invoke(void* button) override
    {
        if (_answer)
            _answer(button ? static_cast<_QNGUIComponent*>(button)->_tag : -1);
    }
    void* GetTarget() const override { return nullptr; }

private:
    std::function<void(int)> _answer;
};

// Moves the function out of the alert, so it can be called only once per alert. An alert without
// an answer yields null and no callback object.
_QNCallback* AnswerOf(_QNGameAlert& alert)
{
    return alert.answer ? new AnswerFunction(std::move(alert.answer)) : nullptr;
}

// The pointer belongs to the string passed in and is valid only as long as that string. Both users
// below take the alert by value, which keeps its texts alive until they return.
const char* TextOrNull(const std::string& text)
{
    return text.empty() ? nullptr : text.c_str();
}

}  // namespace

bool _QNEngineGameServices::IsAlertQueued()
{
    // An alert already on screen counts as well, even with an empty queue behind it.
    return g_QNGUIManager != nullptr && (g_QNGUIManager->GetAlert() != nullptr || g_QNGUIManager->GetAlertQueueSize() != 0);
}

bool _QNEngineGameServices::IsScreenShown(int kind)
{
    return g_QNGUIManager != nullptr && g_QNGUIManager->_currentKind == kind;
}

void _QNEngineGameServices::SwitchScreen(int kind)
{
    // A number that is not a screen kind is ignored without a message.
    if (g_QNGUIManager != nullptr && _QNGUIManager::IsScreenKind(kind))
        g_QNGUIManager->SwitchScreen(kind);
}

void _QNEngineGameServices::PostRestartIntent(int mode, bool positionEditor)
{
    if (g_QNGUIManager == nullptr)
        return;
    // Word 0 carries the game mode, word 1 is 1 for the position editor and 0 otherwise.
    auto* intent = new _QNIntent(kIntentStartGame | kIntentForMenu);
    intent->_words[0] = static_cast<std::uint64_t>(mode);
    intent->_words[1] = positionEditor ? 1 : 0;
    g_QNGUIManager->PostIntent(intent);
}

void _QNEngineGameServices::ShowNotEnoughMoneyAlert(const char* text)
{
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->ShowNotEnoughMoneyAlert(text, kScreenNone);
}

void _QNEngineGameServices::ShowVoteAlert()
{
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->ShowVoteAlert();
}

void _QNEngineGameServices::ShowPlayOnlineOffer()
{
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->ShowPlayOnlineOffer();
}

void _QNEngineGameServices::HideChat()
{
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->HideChat();
}

bool _QNEngineGameServices::EnqueueAlert(_QNGameAlert alert)
{
    // With no GUI manager the answer function is dropped together with the alert, so the game must
    // go by the returned false and not wait for an answer.
    if (g_QNGUIManager == nullptr)
        return false;
    // The alert object is built by hand because it can carry userData as its id, which
    // ShowMessageAlert below does not pass on.
    auto* model = new _QNMessageAlertObject();
    model->SetText(TextOrNull(alert.text));
    model->SetTitle(TextOrNull(alert.title))
        ->SetLeftButtonText(TextOrNull(alert.leftButton))
        ->SetRightButtonText(TextOrNull(alert.rightButton))
        ->SetCallback(AnswerOf(alert))
        ->SetId(alert.userData);
    model->AddFlags(static_cast<std::uint32_t>(alert.flags));
    return g_QNGUIManager->EnqueueAlert(model) != 0;
}

bool _QNEngineGameServices::ShowMessageAlert(_QNGameAlert alert)
{
    if (g_QNGUIManager == nullptr)
        return false;
    // AnswerOf moves only the answer and leaves the texts alone, so the order in which these
    // arguments are evaluated does not matter.
    return g_QNGUIManager->ShowMessageAlert(TextOrNull(alert.title), TextOrNull(alert.text),
                                            TextOrNull(alert.leftButton), TextOrNull(alert.rightButton),
                                            AnswerOf(alert), static_cast<std::uint32_t>(alert.flags)) != 0;
}

// --- statistics store --------------------------------------------------------------------------

namespace {

// The game's counters: 0 and 1 the computer's levels, kHotseatCounters one device.
_QNPlayCounters* StoreCounters(int counters)
{
    if (g_QNStatisticsStore == nullptr)
        return nullptr;
    // The game and the store each define their own hotseat constant, so the number is translated
    // here and not passed through.
    if (counters == _QNGameServices::kHotseatCounters)
        return &g_QNStatisticsStore->GetCounters(_QNStatisticsStore::kHotseatCounters);
    return g_QNStatisticsStore->GetAICounters(counters);
}

}  // namespace

bool _QNEngineGameServices::HasStatisticsStore()
{
    return g_QNStatisticsStore != nullptr;
}

void _QNEngineGameServices::AddGame(int counters)
{
    if (_QNPlayCounters* c = StoreCounters(counters))
        c->AddGame();
}

void _QNEngineGameServices::AddWin(int counters)
{
    if (_QNPlayCounters* c = StoreCounters(counters))
        c->AddWin();
}

void _QNEngineGameServices::AddLoss(int counters)
{
    if (_QNPlayCounters* c = StoreCounters(counters))
        c->AddLoss();
}

void _QNEngineGameServices::AddPlayTime(int counters, float seconds)
{
    // The cast drops fractions: 59.9 seconds add 59, and a call with 0.9 adds nothing, so time is
    // best reported in long stretches.
    if (_QNPlayCounters* c = StoreCounters(counters))
        c->AddPlayTime(static_cast<int32_t>(seconds));
}

void _QNEngineGameServices::SetLastMatch(MatchKind kind, std::unique_ptr<_QNNetworkPacket> record)
{
    // The record is owned by this call; without a store, or with a kind not listed below, it is
    // freed on return.
    if (g_QNStatisticsStore == nullptr)
        return;
    if (kind == kComputerMatch)
        g_QNStatisticsStore->SetLastAIMatch(std::move(record));
    else if (kind == kHotseatMatch)
        g_QNStatisticsStore->SetLastHotseatMatch(std::move(record));
    else if (kind == kOnlineMatch)
        g_QNStatisticsStore->SetLastOnlineMatch(std::move(record));
}

int _QNEngineGameServices::GetFinishedMatchCount()
{
    // 0 can also mean that there is no store; HasStatisticsStore tells the two apart.
    return g_QNStatisticsStore != nullptr ? g_QNStatisticsStore->GetFinishedMatchCount() : 0;
}

void _QNEngineGameServices::SetFinishedMatchCount(int count)
{
    if (g_QNStatisticsStore != nullptr)
        g_QNStatisticsStore->SetFinishedMatchCount(count);
}

void _QNEngineGameServices::SaveStatistics()
{
    if (g_QNStatisticsStore != nullptr)
        g_QNStatisticsStore->Save();
}
