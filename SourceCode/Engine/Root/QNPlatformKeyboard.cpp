/*
 * Connects the input manager to the KeyboardController singleton in both directions. Constructing
 * the object installs the receiver for text and key reports, and the overrides forward requests to
 * the controller.
 */
#include "QNPlatformKeyboard.h"

#include "KeyboardController.h"
#include "QNInputManager.h"

_QNPlatformKeyboard::_QNPlatformKeyboard()
{
    // Neither lambda captures anything; each looks the input manager up when a report arrives, so
    // a report that comes while there is no manager is dropped.
    KeyboardController::SetReceiver({[](const char* text) {
                                         if (g_QNInputManager)
                                             g_QNInputManager->OnText(text);
                                     },
                                     [](int code) {
                                         if (g_QNInputManager)
                                             g_QNInputManager->OnKey(code);
                                     }});
}

void _QNPlatformKeyboard::ShowKeyboard(const _QNKeyboardRequest& r)
{
    KeyboardController::sharedInstance()->showKeyboard(r.maxLength, r.text.c_str(), r.index, r.inputType,
                                                      r.capitalizationType, r.predictionType, r.returnType);
}

void _QNPlatformKeyboard::HideKeyboard()
{
    // Hiding with no controller around does nothing.
    if (KeyboardController* keyboard = KeyboardController::existingInstance())
        keyboard->hideKeyboard();
}

void _QNPlatformKeyboard::CleanKeyboard()
{
    if (KeyboardController* keyboard = KeyboardController::existingInstance())
        keyboard->cleanKeyboard();
}

void _QNPlatformKeyboard::Dispose()
{
    KeyboardController::dispose();
}
