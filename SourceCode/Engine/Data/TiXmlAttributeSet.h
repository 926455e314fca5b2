#pragma once

#include "TiXmlAttribute.h"

#include <string_view>

// The attributes of one element in reading order: a doubly linked list. The set owns nothing by
// itself; the element deletes its attributes before the set goes.
class TiXmlAttributeSet
{
public:
    TiXmlAttributeSet() = default;
    TiXmlAttributeSet(const TiXmlAttributeSet&) = delete;
    TiXmlAttributeSet& operator=(const TiXmlAttributeSet&) = delete;
    ~TiXmlAttributeSet();

    void Add(TiXmlAttribute* attribute);
    void Remove(TiXmlAttribute* attribute);

    const TiXmlAttribute* First() const { return _first; }
    TiXmlAttribute* First() { return _first; }
    const TiXmlAttribute* Last() const { return _last; }

    // Exact, case-sensitive name match.
    TiXmlAttribute* Find(std::string_view name) const;

private:
    TiXmlAttribute* _first = nullptr;
    TiXmlAttribute* _last = nullptr;
};
