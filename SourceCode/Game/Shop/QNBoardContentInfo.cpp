/*
 * Reads the common item attributes, then two flags whose defaults survive absent attributes.
 */
#include "QNBoardContentInfo.h"

#include "TiXmlElement.h"

void _QNBoardContentInfo::ReadXml(const TiXmlElement& element)
{
    _QNBaseContentInfo::ReadXml(element);
    element.QueryBoolAttribute("colorful", &_colorful);
    element.QueryBoolAttribute("flipable", &_flipable);
}
