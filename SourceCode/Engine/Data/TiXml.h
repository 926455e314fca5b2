#pragma once

// The whole XML reader: include this to walk a parsed tree.
#include "TiXmlAttribute.h"
#include "TiXmlComment.h"
#include "TiXmlDeclaration.h"
#include "TiXmlDocument.h"
#include "TiXmlElement.h"
#include "TiXmlText.h"
#include "TiXmlUnknown.h"
