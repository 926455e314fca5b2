#pragma once

#include "QNBaseEntity.h"

#include <cstdint>

// An entity with a 64-bit id and kind: players, matches, queries, alerts, signals, channels...
// Also used on its own as a plain {id, kind} record.
class _QNBaseUnit : public _QNBaseEntity
{
public:
    _QNBaseUnit* SetId(int64_t id)
    {
        _id = id;
        return this;
    }
    _QNBaseUnit* SetKind(int64_t kind)
    {
        _kind = kind;
        return this;
    }
    int64_t GetId() const { return _id; }
    int64_t GetKind() const { return _kind; }

    // An open hook with one pointer argument; the base does nothing.
    virtual void OnUnitHook(void* argument) { (void)argument; }

protected:
    int64_t _id = 0;
    int64_t _kind = 0;
};
