/*
 * Carries the notification centre's requests into the engine and answers its questions from engine
 * state. DeliverIntent packs an id, texts and numbers into an intent's words, and ReleaseTexts
 * later frees the texts. GetBonus returns false until SetBonusFacts has installed its function.
 */
#include "QNNotificationEngine.h"

#include "QNBaseSignal.h"
#include "QNFileManager.h"
#include "QNFormat.h"
#include "QNGUIManager.h"
#include "QNIntent.h"
#include "QNServerManager.h"
#include "QNUserTracker.h"

#include <vector>

namespace {

_QNNotificationEngine::BonusFacts s_bonusFacts = nullptr;

// The texts an intent's payload points at, owned by the intent through its last word.
constexpr int kTextsWord = _QNIntent::kWords - 1;

void ReleaseTexts(_QNIntent& intent)
{
    delete reinterpret_cast<std::vector<std::string>*>(static_cast<std::uintptr_t>(intent._words[kTextsWord]));
    intent._words[kTextsWord] = 0;
}

}  // namespace

void _QNNotificationEngine::SetBonusFacts(BonusFacts facts)
{
    s_bonusFacts = facts;
}

void _QNNotificationEngine::DeliverIntent(NotificationIntent request)
{
    // The intent's words hold bare pointers into these strings, so the vector must stay unchanged
    // and live as long as the intent; its own address sits in the last word for ReleaseTexts.
    auto* texts = new std::vector<std::string>(std::move(request.texts));
    auto* intent = new _QNIntent(request.code, &ReleaseTexts);
    intent->_words[kTextsWord] = reinterpret_cast<std::uintptr_t>(texts);
    int word = 0;
    intent->_words[word++] = static_cast<std::uint64_t>(request.id);
    // An empty text is none: a null word.
    for (const std::string& text : *texts)
        if (word < kTextsWord)
            intent->_words[word++] = text.empty() ? 0 : reinterpret_cast<std::uintptr_t>(text.c_str());
    // Numbers follow the texts: id 9, one text and the number 5 fill words 0, 1 and 2. Whatever
    // would reach the last word is dropped.
    for (int64_t number : request.numbers)
        if (word < kTextsWord)
            intent->_words[word++] = static_cast<std::uint64_t>(number);
    // A notification that started the game waits for the screens.
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->PostIntent(intent);
    else
        SetPendingIntent(intent);
}

void _QNNotificationEngine::OnMailingOpened(int32_t mailingId)
{
    _QNUserTracker::OnMailingOpened(mailingId);
}

std::string _QNNotificationEngine::GetText(const std::string& key)
{
    const char* text = LookupText(key.c_str());
    // A key without a text is shown as itself.
    return text != nullptr && *text != '\0' ? text : key;
}

bool _QNNotificationEngine::GetBonus(double& secondsUntilBonus, int& readyMoney)
{
    if (g_QNServerManager == nullptr || s_bonusFacts == nullptr)
        return false;
    const _QNBaseSignal* signal = g_QNServerManager->FindSignal(_QNBaseSignal::kSignalRewardVideo);
    return signal != nullptr && signal->IsActive() && s_bonusFacts(*signal, secondsUntilBonus, readyMoney);
}

std::string _QNNotificationEngine::GetSoundPath(const std::string& file)
{
    // The name is checked before it becomes part of a path.
    if (g_QNFileManager == nullptr || !_QNFileManager::IsSafeName(file.c_str()))
        return {};
    const std::string path = std::string(g_QNFileManager->GetAssetsDirectory()) + "/" + file;
    return _QNFileManager::FileExists(path.c_str()) ? path : std::string();
}
