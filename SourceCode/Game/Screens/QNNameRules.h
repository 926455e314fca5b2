#pragma once

#include <functional>

class _QNFont;
class _QNGUIComponent;
class _QNTouchCallback;

// What the registration and the profile's rename share about a new nickname: the local rules of
// the status line, and the grid of ten name colours.
namespace name_rules {

constexpr int kMaxLength = 16;
constexpr int kLongLength = 16;  // from here on "MaxNameLength" shows (and the server is still asked)
constexpr float kCheckDelay = 0.5f;
constexpr int kPacketCheck = 166;
constexpr int kPacketCheckAnswer = 167;

struct Verdict
{
    const char* status = nullptr;  // the status line's key; null hides the line
    bool error = false;
    bool askServer = false;  // the name may be free: ask with packet 166
};

// The empty text hides the line; under two characters is too short; characters the font cannot
// draw or that break the nickname rule are forbidden; the longest names warn and are still asked.
Verdict Judge(const char* text, const _QNFont* font);
// Whether "Continue" may go on with the name.
bool IsAcceptable(const char* text, const _QNFont* font);

// Ten swatches (colour indexes 0 to 9, five a row, the button's tag its index) in a cloud popover
// at the anchor; each swatch's tap goes to a callback the factory makes. The grid, or null.
_QNGUIComponent* ShowColourGrid(_QNGUIComponent* anchor, const std::function<_QNTouchCallback*()>& onPick);

}  // namespace name_rules
