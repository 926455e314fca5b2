#pragma once

class _QNCheckBox;

// Asked before a check box toggles; true lets it toggle. The check box owns it.
class _QNCheckCallback
{
public:
    virtual ~_QNCheckCallback() = default;
    virtual bool Invoke(_QNCheckBox* checkBox) = 0;
};

// Bound to a member function; bound to nothing it answers false, which blocks every toggle.
template <class T>
class _QNDefaultCheckCallback : public _QNCheckCallback
{
public:
    using Method = bool (T::*)(_QNCheckBox* checkBox);

    _QNDefaultCheckCallback(T* target, Method method) : _target(target), _method(method) {}

    bool Invoke(_QNCheckBox* checkBox) override { return _target && _method && (_target->*_method)(checkBox); }

private:
    T* _target;
    Method _method;
};
