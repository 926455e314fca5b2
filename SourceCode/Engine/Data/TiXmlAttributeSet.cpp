#include "TiXmlAttributeSet.h"

#include "QNAssert.h"

TiXmlAttributeSet::TiXmlAttributeSet()
{
    _sentinel._isSentinel = true;
    _sentinel._next = &_sentinel;
    _sentinel._prev = &_sentinel;
}

TiXmlAttributeSet::~TiXmlAttributeSet()
{
    QN_ASSERT(_sentinel._next == &_sentinel);
    QN_ASSERT(_sentinel._prev == &_sentinel);
}

void TiXmlAttributeSet::Add(TiXmlAttribute* attribute)
{
    attribute->_next = &_sentinel;
    attribute->_prev = _sentinel._prev;
    _sentinel._prev->_next = attribute;
    _sentinel._prev = attribute;
}

void TiXmlAttributeSet::Remove(TiXmlAttribute* attribute)
{
    attribute->_prev->_next = attribute->_next;
    attribute->_next->_prev = attribute->_prev;
    attribute->_next = nullptr;
    attribute->_prev = nullptr;
}

TiXmlAttribute* TiXmlAttributeSet::Find(std::string_view name) const
{
    for (TiXmlAttribute* node = _sentinel._next; node != &_sentinel; node = node->_next) {
        if (node->_name == name)
            return node;
    }
    return nullptr;
}
