#pragma once

#include "DeviceClass.h"
#include "QNCheckedFormat.h"

#include <cstdint>
#include <initializer_list>
#include <string>

class _QNCheckBox;
class _QNGUIComponent;
class _QNGUITextBox;

// Small helpers the start-up, menu and lobby screens share.
namespace screens {

inline bool IsTablet()
{
    return (DeviceClassFlags & kDeviceClassTablet) != 0;
}

// The phone or the tablet value.
template <typename T>
inline T ByDevice(T phone, T tablet)
{
    return IsTablet() ? tablet : phone;
}

// The localised text of the key, or the key itself when the tables lack it.
const char* Text(const char* key);
// The localised template of the key filled by the checked formatter; a template that does not
// match its values is shown unfilled.
std::string Format(const char* key, std::initializer_list<_QNFormatValue> values);
// The same with the key's text in the form its language puts before `count` of a noun.
std::string FormatCount(const char* key, int64_t count, std::initializer_list<_QNFormatValue> values);

// Somebody is signed in: the network client exists and holds the logged-in player.
bool IsSignedIn();

// How far into a large alert's content the line under its title band lies: alerts that place
// their own texts from the top start below it.
inline float LargeAlertTitleLine()
{
    return ByDevice(26.0f, 45.0f);
}

// Plays an effect at rate 1 and volume 1 when the sound manager exists.
void PlaySound(const char* name);

// A container that takes touches for its children and lets the rest through.
_QNGUIComponent* MakeContainer();
// A box of a row of values (lengths): its tag, and the value's label centred under it with its top
// 7 above the box's bottom edge, the box grown to cover it. Font switching turns the label bold
// while the box is checked.
_QNCheckBox* MakeValueBox(int tag, _QNGUITextBox* label, bool fontSwitching);

}  // namespace screens
