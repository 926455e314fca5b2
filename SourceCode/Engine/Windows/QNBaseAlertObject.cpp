/*
 * Setters fill the model of an alert and return it, so that calls can be chained.
 */
#include "QNBaseAlertObject.h"

#include "QNCallback.h"

_QNBaseAlertObject::_QNBaseAlertObject()
{
    // The starting bit stays set, since AddFlags only adds: with kAlertUnique the word becomes
    // 0xC0.
    _flags = kAlertRightPrimary;
}

_QNBaseAlertObject::~_QNBaseAlertObject()
{
    delete _callback;
}

_QNBaseAlertObject* _QNBaseAlertObject::AddFlags(std::uint64_t bits)
{
    _flags |= bits;
    return this;
}

_QNBaseAlertObject* _QNBaseAlertObject::SetTitle(const char* text)
{
    Copy(_title, text);
    return this;
}

_QNBaseAlertObject* _QNBaseAlertObject::SetLeftButtonText(const char* text)
{
    Copy(_leftButton, text);
    return this;
}

_QNBaseAlertObject* _QNBaseAlertObject::SetRightButtonText(const char* text)
{
    Copy(_rightButton, text);
    return this;
}

_QNBaseAlertObject* _QNBaseAlertObject::SetCallback(_QNCallback* callback)
{
    ReplaceOwned(_callback, callback);
    return this;
}

_QNBaseAlertObject* _QNBaseAlertObject::SetScreenKind(int kind)
{
    _screenKind = kind;
    return this;
}

_QNBaseAlertObject* _QNBaseAlertObject::SetUserData(void* data)
{
    // Only the pointer is stored, so the data must live until the answer callback has read it.
    _userData = data;
    return this;
}
