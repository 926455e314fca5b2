#pragma once

#include "QNCallback.h"

#include <memory>

// An answer that may come after its target is gone (an alert waiting in the queue outlives the
// lobby on a screen switch): the target keeps a token, the callback only a weak look at it.
template <class T>
class _QNLiveCallback : public _QNCallback
{
public:
    using Token = std::shared_ptr<T*>;
    using Method = void (T::*)(void* argument);

    _QNLiveCallback(const Token& token, Method method) : _token(token), _method(method) {}

    void Invoke(void* argument) override
    {
        if (Token target = _token.lock(); target && *target && _method)
            ((*target)->*_method)(argument);
    }
    void* GetTarget() const override
    {
        const Token target = _token.lock();
        return target ? *target : nullptr;
    }

private:
    std::weak_ptr<T*> _token;
    Method _method;
};
