#pragma once

class _QNGUIComponent;

// A bound member function a component fires for a touch or its hold timer, with the component as
// sender; true when the touch was handled. The component owns the callbacks handed to it.
class _QNTouchCallback
{
public:
    virtual ~_QNTouchCallback() = default;
    virtual bool Invoke(_QNGUIComponent* sender) = 0;
};

template <class T>
class _QNDefaultTouchCallback : public _QNTouchCallback
{
public:
    using Method = bool (T::*)(_QNGUIComponent* sender);

    _QNDefaultTouchCallback(T* target, Method method) : _target(target), _method(method) {}

    // The component may die in the call (and delete this callback with it): nothing of this object
    // is read after the call.
    bool Invoke(_QNGUIComponent* sender) override { return _target && _method && (_target->*_method)(sender); }

private:
    T* _target;
    Method _method;
};
