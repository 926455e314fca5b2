#pragma once

#include <functional>
#include <string>
#include <vector>

// Links and mail addresses opened by the desktop: "xdg-open" started through an argument vector
// (never a shell), and only for http, https and mailto. There is no in-app browser here, so the
// in-app one is the system browser too.

// The text opened as a URL; null does nothing. Other schemes are refused and logged.
void OpenUrl(const char* text);
void OpenInAppBrowser(const char* url);
// "mailto:" with the address; null does nothing, a text that is no plain address is refused.
void OpenMail(const char* address);

// http:// or https:// (any case) followed by a host.
bool IsWebLink(const char* text);
// A plain address: no scheme, one "@", a local part and a dotted domain, no blanks or controls.
bool IsMailAddress(const char* text);

// What starts the opener (argument vector, argv[0] the program); true when started. Tests put a
// recorder here; an empty function restores the real launcher.
using LinkLauncher = std::function<bool(const std::vector<std::string>& arguments)>;
void SetLinkLauncher(LinkLauncher launcher);
