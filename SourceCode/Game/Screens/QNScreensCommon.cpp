/*
 * Shared helpers for the screens: text lookup with fallbacks, guarded access to the network and
 * sound singletons, and ready-made controls. Both formatting functions pick a template and pass it
 * to Filled, so a missing text shows its key and a mismatched one appears unfilled.
 */
#include "QNScreensCommon.h"

#include "QNCheckBox.h"
#include "QNFormat.h"
#include "QNGUITextBox.h"
#include "QNLog.h"
#include "QNNetworkClient.h"
#include "QNSoundManager.h"

#include <cmath>

namespace screens {

const char* Text(const char* key)
{
    const char* text = LookupText(key);
    return text && *text ? text : key;
}

namespace {

std::string Filled(const char* key, const char* text, std::initializer_list<_QNFormatValue> values)
{
    if (std::optional<std::string> filled = _QNCheckedFormat::Fill(text, values))
        return *filled;
    // The log names the key and not the values, which is enough to find the faulty table entry.
    _QNLog::Instance().WriteFormat(_QNLog::Warning, "The text of %s does not match its values", key);
    return text;
}

} // namespace

std::string Format(const char* key, std::initializer_list<_QNFormatValue> values)
{
    return Filled(key, Text(key), values);
}

std::string FormatCount(const char* key, int64_t count, std::initializer_list<_QNFormatValue> values)
{
    const char* text = LookupCountText(key, count);
    return Filled(key, text && *text ? text : key, values);
}

bool IsSignedIn()
{
    return g_QNNetworkClient && g_QNNetworkClient->_session;
}

void PlaySound(const char* name)
{
    if (g_QNSoundManager)
        g_QNSoundManager->PlaySound(name, 1.0f, 1.0f);
}

_QNGUIComponent* MakeContainer()
{
    auto* container = new _QNGUIComponent();
    container->_enabled = true;
    container->_touchable = true;
    container->_swallowTouches = false;
    return container;
}

_QNCheckBox* MakeValueBox(int tag, _QNGUITextBox* label, bool fontSwitching)
{
    auto* box = new _QNCheckBox();
    box->_tag = tag;
    box->_swallowTouches = false;
    // Measured before the label is attached, so the centring uses the bare box: a box 40 wide and
    // a label 25 wide give floor(7.5) = 7.
    const float boxWidth = box->GetWidth(), boxHeight = box->GetHeight();
    box->SetLabel(label, fontSwitching);
    label->SetPosition(std::floor((boxWidth - label->GetWidth()) / 2.0f), boxHeight - 7.0f);
    box->FitToLabel();
    return box;
}

}  // namespace screens
