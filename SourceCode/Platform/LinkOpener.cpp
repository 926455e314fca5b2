/*
 * Checks links and mail addresses and hands the accepted ones to xdg-open in a separate process.
 * OpenUrl and OpenMail validate first, then both end in Launch, which uses the replaceable
 * launcher when one is set and Spawn otherwise. That launcher is one static without a lock, so it
 * must not be replaced while another thread opens a link.
 */
#include "LinkOpener.h"

#include "QNLog.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

bool Spawn(const std::vector<std::string>& arguments)
{
    // The pointers borrow from arguments, which outlives the call; posix_spawnp needs the closing
    // null to find the end.
    std::vector<char*> argv;
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    // The opener returns at once; reap it off the main thread so it leaves no zombie.
    std::thread([pid] {
        int status = 0;
        waitpid(pid, &status, 0);
    }).detach();
    return true;
}

LinkLauncher& Launcher()
{
    static LinkLauncher launcher;
    return launcher;
}

// prefix must be lower case, since only text is folded. A text shorter than prefix fails at its
// terminator.
bool StartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix)
        if (std::tolower(static_cast<unsigned char>(*text)) != *prefix)
            return false;
    return true;
}

bool HasControlOrBlank(const char* text)
{
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        if (*p <= 0x20 || *p == 0x7F)
            return true;
    return false;
}

void Launch(const std::string& url)
{
    const LinkLauncher& launcher = Launcher();
    bool started = launcher ? launcher({"xdg-open", url}) : Spawn({"xdg-open", url});
    if (!started)
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "Could not start xdg-open for a link");
}

}  // namespace

void SetLinkLauncher(LinkLauncher launcher)
{
    Launcher() = std::move(launcher);
}

bool IsWebLink(const char* text)
{
    if (!text || HasControlOrBlank(text))
        return false;
    const char* rest = StartsWithNoCase(text, "https://") ? text + 8 : StartsWithNoCase(text, "http://") ? text + 7 : nullptr;
    return rest && *rest && *rest != '/';
}

bool IsMailAddress(const char* text)
{
    if (!text || !*text || HasControlOrBlank(text) || std::strchr(text, ':') || std::strchr(text, '/'))
        return false;
    const char* at = std::strchr(text, '@');
    if (!at || at == text || std::strchr(at + 1, '@'))
        return false;
    const char* domain = at + 1;
    const char* dot = std::strrchr(domain, '.');
    if (!dot || dot == domain || dot[1] == '\0')
        return false;
    // Bytes from 0x80 up pass, so UTF-8 addresses are accepted. In ASCII, "?" and "&" are kept
    // out, which would add fields to a mailto link.
    for (const char* p = text; *p; ++p)
    {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x80 && !std::isalnum(c) && !std::strchr("@.-_+%'", c))
            return false;
    }
    return text[0] != '-' && text[0] != '.';
}

void OpenUrl(const char* text)
{
    if (!text)
        return;
    if (!IsWebLink(text) && !(StartsWithNoCase(text, "mailto:") && IsMailAddress(text + 7)))
    {
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "Refused to open a link that is not http, https or mailto");
        return;
    }
    Launch(text);
}

void OpenInAppBrowser(const char* url)
{
    OpenUrl(url);
}

void OpenMail(const char* address)
{
    if (!address)
        return;
    if (!IsMailAddress(address))
    {
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "Refused to write to something that is not a mail address");
        return;
    }
    Launch(std::string("mailto:") + address);
}
