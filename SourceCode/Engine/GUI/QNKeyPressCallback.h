#pragma once

#include <cstdint>

class _QNGUIComponent;

// A bound member function a component fires for a key; true when the key was handled.
class _QNKeyPressCallback
{
public:
    virtual ~_QNKeyPressCallback() = default;
    virtual bool Invoke(std::int32_t keyCode, _QNGUIComponent* sender) = 0;
};

template <class T>
class _QNDefaultKeyPressCallback : public _QNKeyPressCallback
{
public:
    using Method = bool (T::*)(std::int32_t keyCode, _QNGUIComponent* sender);

    _QNDefaultKeyPressCallback(T* target, Method method) : _target(target), _method(method) {}

    bool Invoke(std::int32_t keyCode, _QNGUIComponent* sender) override
    {
        return _target && _method && (_target->*_method)(keyCode, sender);
    }

private:
    T* _target;
    Method _method;
};
