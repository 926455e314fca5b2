/*
 * Links sign-in, server answers and alerts into one chain in which a callback of one step starts
 * the next. Sign-in shows a page whose button sends the request, and the server's answer opens a
 * link. Separately, a request signal raises an alert; accepting it confirms the request and starts
 * waiting for a reward, which brings the ad-free offer. The object keeps no progress beyond its
 * start flag: the request signal remembers whether it was shown, and the wait for a reward exists
 * only as an event subscription. Start must run first, and the destructor undoes the
 * registrations.
 */
#include "QNTransferingManager.h"

#include "LinkOpener.h"
#include "QNCallback.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNFormat.h"
#include "QNGUIManager.h"
#include "QNLog.h"
#include "QNMessageAlertObject.h"
#include "QNNetworkCallback.h"
#include "QNNetworkClient.h"
#include "QNNetworkPacket.h"
#include "QNRequestSignal.h"
#include "QNServerManager.h"
#include "QNStoreProcessor.h"
#include "QNUserTracker.h"

#include <memory>
#include <utility>
#include <vector>

_QNTransferingManager* g_QNTransferingManager = nullptr;

namespace {

// Event 65: the chest or another reward was collected.
constexpr int kEventRewardCollected = kEventPlayerDataChanged;

// Both alerts share the title, the "Get" button and the flags, and differ only in text and answer.
_QNMessageAlertObject* CongratsAlert(const char* textKey, _QNCallback* answer)
{
    auto* model = new _QNMessageAlertObject();
    model->SetText(LookupText(textKey));
    model->SetTitle(LookupText("AlertCongrats"))->SetLeftButtonText(LookupText("Get"))->SetCallback(answer);
    model->AddFlags(_QNTransferingManager::kAlertFlags);
    return model;
}

// The answer of the ad-free offer: the store buys the product of the ad-free item.
struct RestoreAnswer final : _QNCallback
{
    void Invoke(void*) override
    {
        // The product is looked up at the tap, not kept from when the alert was queued, because
        // the store processor may be gone by then.
        if (g_QNStoreProcessor != nullptr)
            g_QNStoreProcessor->Buy(g_QNStoreProcessor->FindProductByItem(_QNTransferingManager::kAdFreeItem));
    }
    void* GetTarget() const override { return nullptr; }
};

}  // namespace

_QNTransferingManager::~_QNTransferingManager()
{
    if (g_QNNetworkClient != nullptr)
        g_QNNetworkClient->RemoveHandler(kPacketAnswer, this);
    if (g_QNEventBus != nullptr)
    {
        g_QNEventBus->Unsubscribe(kEventLoggedIn, this);
        // This subscription is not made in Start but when the player accepts the transfer alert,
        // so it may or may not exist here.
        g_QNEventBus->Unsubscribe(kEventRewardCollected, this);
    }
    if (g_QNServerManager != nullptr)
        g_QNServerManager->RemoveSignalListener(_QNBaseSignal::kSignalRequest, this);
}

void _QNTransferingManager::Start()
{
    if (_started)
        return;
    // Set even if one of the managers below is null. Its registration is then skipped for good,
    // because a second call returns early, so the managers must exist before Start.
    _started = true;
    if (g_QNNetworkClient != nullptr)
        g_QNNetworkClient->AddHandler(
            kPacketAnswer, new _QNPacketCallback<_QNTransferingManager>(this, &_QNTransferingManager::OnTransferAnswer));
    if (g_QNEventBus != nullptr)
        g_QNEventBus->Subscribe(kEventLoggedIn,
                                new _QNDefaultCallback<_QNTransferingManager>(this, &_QNTransferingManager::OnLoggedIn));
    if (g_QNServerManager != nullptr)
        g_QNServerManager->AddSignalListener(
            _QNBaseSignal::kSignalRequest,
            new _QNDefaultCallback<_QNTransferingManager>(this, &_QNTransferingManager::OnRequest));
}

void _QNTransferingManager::OnLoggedIn(void*)
{
    if (g_QNGUIManager == nullptr)
        return;
    _QNPresenterPage page;
    page.image = LookupText("transfering_image_url");
    page.caption = LookupText("Continue");
    page.hasButton = true;
    page.action = std::make_unique<_QNDefaultCallback<_QNTransferingManager>>(this, &_QNTransferingManager::SendRequest);
    std::vector<_QNPresenterPage> pages;
    // Moved, not copied: the page owns its action through a unique_ptr.
    pages.push_back(std::move(page));
    g_QNGUIManager->ShowPresenter(std::move(pages));
}

void _QNTransferingManager::SendRequest(void*)
{
    // The request has no fields; the packet type says it all.
    if (g_QNNetworkClient != nullptr)
        g_QNNetworkClient->Send(kPacketRequest, new _QNNetworkPacket(16));
}

bool _QNTransferingManager::OnTransferAnswer(_QNNetworkPacket* packet)
{
    // Nothing is read from the answer; its arrival is enough to open the link.
    delete packet;
    OpenUrl(GetSiblingAppStoreLink());
    return true;
}

void _QNTransferingManager::OnRequest(void* argument)
{
    auto* request = dynamic_cast<_QNRequestSignal*>(static_cast<_QNBaseSignal*>(argument));
    // Signals of another type or kind are ignored, as are ended requests and those already shown,
    // so a repeated notice does not queue a second alert.
    if (request == nullptr || !request->IsActive() || request->IsShown() ||
        request->GetRequestKind() != _QNRequestSignal::kPurchasesTransferred || g_QNGUIManager == nullptr)
        return;
    // Marked only after the GUI manager was found, so a request that could not be shown is not
    // lost as shown.
    request->SetShown();
    g_QNGUIManager->EnqueueAlert(CongratsAlert(
        "TransferingPurchases",
        new _QNDefaultCallback<_QNTransferingManager>(this, &_QNTransferingManager::OnTransferAccepted)));
}

void _QNTransferingManager::OnTransferAccepted(void*)
{
    // The request may have ended (or gone with a disconnect) while the alert was up: then the
    // server is not told, but the ad-free offer still follows the next reward.
    _QNBaseSignal* signal =
        g_QNServerManager != nullptr ? g_QNServerManager->FindSignal(_QNBaseSignal::kSignalRequest) : nullptr;
    // The signal is searched for again instead of being held since OnRequest, since it may no
    // longer exist. A null signal passes through the cast as null.
    if (auto* request = dynamic_cast<_QNRequestSignal*>(signal); request != nullptr && request->IsActive())
        request->Confirm();
    // Subscribed only now, so rewards collected before the player accepted do not bring up the
    // offer.
    if (g_QNEventBus != nullptr)
        g_QNEventBus->Subscribe(kEventRewardCollected, new _QNDefaultCallback<_QNTransferingManager>(
                                                           this, &_QNTransferingManager::OnRewardCollected));
}

void _QNTransferingManager::OnRewardCollected(void*)
{
    // Done before the checks below, so one acceptance leads to one attempt even when the offer
    // cannot be shown.
    if (g_QNEventBus != nullptr)
        g_QNEventBus->Unsubscribe(kEventRewardCollected, this);
    // An offer whose "Get" could buy nothing would tell the player of a restore that never happens.
    if (g_QNStoreProcessor == nullptr || g_QNStoreProcessor->FindProductByItem(kAdFreeItem) == nullptr)
    {
        _QNLog::Instance().Write(_QNLog::Warning, "No ad-free product in the store: the restore offer is not shown");
        return;
    }
    if (g_QNGUIManager != nullptr)
        g_QNGUIManager->EnqueueAlert(CongratsAlert("TransferingRestoreNOADS", new RestoreAnswer()));
}
