#pragma once

#include "QNCheckedFormat.h"

#include <cstdint>
#include <initializer_list>
#include <string>

// The localised text of the key filled by the checked formatter: texts come from downloaded packs,
// so a template whose conversions do not match the values is shown unfilled (and logged), never
// handed to printf.
std::string BoardText(const char* key, std::initializer_list<_QNFormatValue> values);
// The same with the key's text in the form its language puts before `count` of a noun.
std::string BoardCountText(const char* key, int64_t count, std::initializer_list<_QNFormatValue> values);
