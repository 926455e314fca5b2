#pragma once

#include "QNBaseUnit.h"

#include <cstdint>
#include <string>

class _QNCallback;

// Bits of an alert model's flags word: size, view class, queueing and picture.
enum _QNAlertFlags : std::uint64_t
{
    kAlertSmallWindow = 0x2,
    kAlertLargeWindow = 0x4,
    kAlertMessage = 0x8,       // _QNMessageAlert
    kAlertChest = 0x10,        // the chest view
    kAlertPushedAway = 0x20,   // answered with its left button when something else wants the screen
    kAlertRightPrimary = 0x40, // set by every model: the right button is the primary one
    kAlertUnique = 0x80,       // not queued next to a model with the same flags word
    kAlertPicture1 = 0x100,    // pictures 1 to 7: 0x100 .. 0x4000, the lowest set bit chooses
    kAlertPicture2 = 0x200,
    kAlertPicture3 = 0x400,
    kAlertPicture4 = 0x800,
    kAlertBegging = 0x1000,    // also picture 5
    kAlertVoting = 0x2000,     // also picture 6
    kAlertPicture7 = 0x4000,
    kAlertDoubling = 0x8000,
    kAlertTournament = 0x10000,
    kAlertInvitation = 0x20000,
    kAlertInviteFriend = 0x40000,
    kAlertSuspension = 0x80000,
};

// The model of one alert, filled by chained setters and handed to the GUI manager's queue. The
// view made from it owns it from then on. Texts are copies, already localised.
class _QNBaseAlertObject : public _QNBaseUnit
{
public:
    _QNBaseAlertObject();
    ~_QNBaseAlertObject() override;
    _QNBaseAlertObject(const _QNBaseAlertObject&) = delete;
    _QNBaseAlertObject& operator=(const _QNBaseAlertObject&) = delete;

    _QNBaseAlertObject* AddFlags(std::uint64_t bits);
    // Null or empty clears the text.
    _QNBaseAlertObject* SetTitle(const char* text);
    _QNBaseAlertObject* SetLeftButtonText(const char* text);
    _QNBaseAlertObject* SetRightButtonText(const char* text);
    // Takes ownership; the callback held before is deleted. Invoked with the pressed button.
    _QNBaseAlertObject* SetCallback(_QNCallback* callback);
    // The screen kind the alert waits for; -1 any.
    _QNBaseAlertObject* SetScreenKind(int kind);
    // Not owned: read back by the answer callback.
    _QNBaseAlertObject* SetUserData(void* data);

    // Null when there is no such text.
    const char* GetTitle() const { return Text(_title); }
    const char* GetLeftButtonText() const { return Text(_leftButton); }
    const char* GetRightButtonText() const { return Text(_rightButton); }
    _QNCallback* GetCallback() const { return _callback; }
    int GetScreenKind() const { return _screenKind; }
    void* GetUserData() const { return _userData; }

protected:
    static const char* Text(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }
    static void Copy(std::string& slot, const char* text) { slot = text ? text : ""; }

private:
    std::string _title;
    std::string _leftButton;
    std::string _rightButton;
    _QNCallback* _callback = nullptr;
    int _screenKind = -1;
    void* _userData = nullptr;
};
