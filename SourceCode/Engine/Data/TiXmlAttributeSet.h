#pragma once

#include "TiXmlAttribute.h"

#include <string_view>

// The attributes of one element in reading order: a circular list around a sentinel. The set
// owns nothing by itself; the element deletes its attributes before the set goes.
class TiXmlAttributeSet
{
public:
    TiXmlAttributeSet();
    TiXmlAttributeSet(const TiXmlAttributeSet&) = delete;
    TiXmlAttributeSet& operator=(const TiXmlAttributeSet&) = delete;
    ~TiXmlAttributeSet();

    void Add(TiXmlAttribute* attribute);
    void Remove(TiXmlAttribute* attribute);

    const TiXmlAttribute* First() const { return _sentinel._next == &_sentinel ? nullptr : _sentinel._next; }
    TiXmlAttribute* First() { return _sentinel._next == &_sentinel ? nullptr : _sentinel._next; }
    const TiXmlAttribute* Last() const { return _sentinel._prev == &_sentinel ? nullptr : _sentinel._prev; }
    bool IsSentinel(const TiXmlAttribute* attribute) const { return attribute == &_sentinel; }

    // Exact, case-sensitive name match.
    TiXmlAttribute* Find(std::string_view name) const;

private:
    TiXmlAttribute _sentinel;
};
