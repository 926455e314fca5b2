/*
 * Builds the escaped copy in one pass over the input, so the ampersand of an entity just written
 * is never escaped again.
 */
#include "XmlEscape.h"

namespace tools
{
std::string XmlEscape(const std::string& text)
{
    std::string out;
    for (char c : text)
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    return out;
}
} // namespace tools
