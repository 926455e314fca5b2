/*
 * Keeps attributes in a list linked through their own _prev and _next fields, so adding and
 * removing allocate nothing and an attribute can be in only one set at a time.
 */
#include "TiXmlAttributeSet.h"

#include "QNAssert.h"

TiXmlAttributeSet::~TiXmlAttributeSet()
{
    // Attributes must be taken out with Remove before they are deleted, or these checks fail.
    QN_ASSERT(_first == nullptr);
    QN_ASSERT(_last == nullptr);
}

void TiXmlAttributeSet::Add(TiXmlAttribute* attribute)
{
    attribute->_next = nullptr;
    attribute->_prev = _last;
    if (_last != nullptr)
        _last->_next = attribute;
    else
        _first = attribute;
    _last = attribute;
}

void TiXmlAttributeSet::Remove(TiXmlAttribute* attribute)
{
    // Where a neighbour is missing, the set's own end pointer moves instead.
    if (attribute->_prev != nullptr)
        attribute->_prev->_next = attribute->_next;
    else
        _first = attribute->_next;
    if (attribute->_next != nullptr)
        attribute->_next->_prev = attribute->_prev;
    else
        _last = attribute->_prev;
    attribute->_next = nullptr;
    attribute->_prev = nullptr;
}

TiXmlAttribute* TiXmlAttributeSet::Find(std::string_view name) const
{
    for (TiXmlAttribute* node = _first; node != nullptr; node = node->_next) {
        if (node->_name == name)
            return node;
    }
    return nullptr;
}
