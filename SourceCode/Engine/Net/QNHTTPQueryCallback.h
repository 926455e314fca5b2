#pragma once

class _QNHTTPQuery;

// What a requester hears of an HTTP query: 0 done, 1 failed, 2 progress, 3 timed out.
class _QNHTTPQueryCallback
{
public:
    virtual ~_QNHTTPQueryCallback() = default;
    virtual void Invoke(_QNHTTPQuery* query, int status) = 0;
};

template <class T>
class _QNDefaultHTTPQueryCallback : public _QNHTTPQueryCallback
{
public:
    using Method = void (T::*)(_QNHTTPQuery* query, int status);
    _QNDefaultHTTPQueryCallback(T* target, Method method) : _target(target), _method(method) {}
    void Invoke(_QNHTTPQuery* query, int status) override
    {
        if (_target && _method)
            (_target->*_method)(query, status);
    }

private:
    T* _target;
    Method _method;
};
