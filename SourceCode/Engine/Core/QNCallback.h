#pragma once

// A bound member function with one untyped argument. Whoever is handed a callback owns it;
// registries use GetTarget to refuse a second callback of one target and to remove by target.
class _QNCallback
{
public:
    virtual ~_QNCallback() = default;
    virtual void Invoke(void* argument) = 0;
    virtual void* GetTarget() const = 0;
};

template <class T>
class _QNDefaultCallback : public _QNCallback
{
public:
    using Method = void (T::*)(void* argument);

    _QNDefaultCallback(T* target, Method method) : _target(target), _method(method) {}

    void Invoke(void* argument) override
    {
        if (_target && _method)
            (_target->*_method)(argument);
    }
    void* GetTarget() const override { return _target; }

private:
    T* _target;
    Method _method;
};

// A setter's swap of an owned callback: the one held before is deleted (unless it is the new one).
template <class Callback>
void ReplaceOwned(Callback*& held, Callback* callback)
{
    if (held == callback)
        return;
    delete held;
    held = callback;
}
