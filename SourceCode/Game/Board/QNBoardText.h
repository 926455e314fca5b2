#pragma once

#include "QNCheckedFormat.h"

#include <initializer_list>
#include <string>

// The localised text of the key filled by the checked formatter: texts come from downloaded packs,
// so a template whose conversions do not match the values is shown unfilled (and logged), never
// handed to printf.
std::string BoardText(const char* key, std::initializer_list<_QNFormatValue> values);
