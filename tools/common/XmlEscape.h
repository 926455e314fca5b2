#pragma once

#include <string>

namespace tools
{
// The text with the five XML specials as entities, fit for an attribute in either quotes.
std::string XmlEscape(const std::string& text);
} // namespace tools
