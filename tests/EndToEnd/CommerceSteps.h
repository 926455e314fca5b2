#pragma once
// Steps the commerce roads share: frames while the fake server's purchase desk answers, a press
// on a simulated store or ad sheet's button where the sheet painted it, and the paid record done.

#include "GLViewController.h"
#include "PlatformOverlay.h"
#include "PurchaseDesk.h"
#include "QNServerManager.h"
#include "ScriptWriter.h"

#include <functional>
#include <string>

class CommerceSteps : public ScriptWriter
{
public:
    // The desk (not owned) is served between frames; null when another process serves it.
    CommerceSteps(AppDelegate& app, const std::string& shotFolder, PurchaseDesk* desk)
        : ScriptWriter(app, shotFolder), _servedDesk(desk)
    {
    }

protected:
    // The purchase record paid and acknowledged.
    static bool Done()
    {
        for (const auto& record : g_QNServerManager->GetTransactions())
            if (record->state == _QNTransaction::kPaid && record->done)
                return true;
        return false;
    }

    // Frames until the condition holds, the fake server answering between them.
    bool Serving(const std::function<bool()>& condition, const std::string& what)
    {
        return WaitUntil(
            [&] {
                if (_servedDesk != nullptr)
                    _servedDesk->Serve();
                return condition();
            },
            what);
    }

    // A press and release by mouse on the sheet's button, where the sheet painted it.
    bool TapSheetButton(const std::string& caption)
    {
        PlatformOverlay* sheet = PlatformOverlay::Top();
        if (sheet == nullptr)
            return Fail("no sheet for " + caption);
        for (const PlatformOverlay::Button& button : sheet->GetButtons())
        {
            if (button.caption != caption)
                continue;
            // Frame pixels to the logical points the script's mouse takes.
            const float unit = float(MainViewController->PixelHeight()) / _QNGUIComponent::ScreenHeight();
            Tap((button.x + button.width / 2.0f) / unit, (button.y + button.height / 2.0f) / unit);
            return true;
        }
        return Fail("the sheet shows no " + caption);
    }

    // The desk answers between the frames of every wait, the script's sync points too.
    void AfterFrame() override
    {
        if (_servedDesk != nullptr)
            _servedDesk->Serve();
    }

private:
    PurchaseDesk* _servedDesk;
};
