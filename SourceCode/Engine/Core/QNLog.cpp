/*
 * Builds timestamped log lines, keeps the newest ones in a bounded list and can copy them to a
 * stream as they arrive. WriteFormat expands its arguments and hands the result to Write, which
 * makes the line, echoes it and stores it; Debug goes to the stream alone. One mutex guards the
 * list and the stream pointer. It is not recursive, so WriteFormat must not hold it when calling
 * Write. Stored lines take their time from PlatformWallClock, debug lines from the real monotonic
 * clock.
 */
#include "QNLog.h"

#include "QNPlatformClock.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

// Real time, also while the engine's clocks are virtual.
double MonotonicMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
}

// Taken while the program loads, before main.
const double s_loadedAt = MonotonicMilliseconds();

}  // namespace

_QNLog& _QNLog::Instance()
{
    // Never destroyed: code running during static destruction may still log.
    static _QNLog* log = [] {
        auto* made = new _QNLog();
        const char* level = std::getenv("VELMORA_LOG");
        made->_debug = level != nullptr && std::strcmp(level, "debug") == 0;
        return made;
    }();
    return *log;
}

void _QNLog::Debug(const char* format, ...)
{
    if (!_debug)
        return;
    // Read before formatting and before waiting for the lock, so the figure is the moment of the
    // call.
    const double now = MonotonicMilliseconds();
    char message[512];
    va_list args;
    va_start(args, format);
    // A longer message is cut to 511 characters plus the terminator.
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(_mutex);
    if (_echo == nullptr)
        return;
    std::fprintf(_echo, "velmora: debug: +%.1f ms (monotonic %.3f ms): %s\n", now - s_loadedAt, now, message);
    std::fflush(_echo);
}

void _QNLog::Write(int level, const char* message)
{
    static const char* const kLevels[] = {"WARNING", "ERROR", "EXCEPTION"};
    const char* levelText = (level >= 0 && level <= 2) ? kLevels[level] : kLevels[1];

    const time_t now = static_cast<time_t>(PlatformWallClock());
    char timeText[64] = "";
    // ctime_r ends its text with a line break; the fallback adds one too, so both give the line
    // the same shape.
    if (!ctime_r(&now, timeText))
        std::snprintf(timeText, sizeof timeText, "%lld\n", static_cast<long long>(now));

    std::string line = timeText;
    line += "\t[";
    line += levelText;
    line += "] ";
    line += message ? message : "(null)";

    std::lock_guard<std::mutex> lock(_mutex);
    if (_echo != nullptr) {
        // One line each: a message's own line breaks would split it.
        std::string echoed = message ? message : "(null)";
        for (char& c : echoed)
            if (c == '\n' || c == '\r')
                c = ' ';
        std::fprintf(_echo, "velmora: %s: %s\n", levelText, echoed.c_str());
        std::fflush(_echo);
    }
    _lines.push_back(std::move(line));
    while (_lines.size() > kMaxLines)
        _lines.pop_front();
}

void _QNLog::WriteFormat(int level, const char* format, ...)
{
    char small[512];
    va_list args;
    va_start(args, format);
    // The first vsnprintf uses up args, so a second pass needs a copy taken beforehand.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (length < 0) {
        va_end(copy);
        Write(level, format);
        return;
    }
    // The length leaves out the terminator: 511 still fits in small, while 512 needs the second
    // pass, into 513 bytes.
    if (static_cast<size_t>(length) < sizeof small) {
        va_end(copy);
        Write(level, small);
        return;
    }
    std::vector<char> large(static_cast<size_t>(length) + 1);
    std::vsnprintf(large.data(), large.size(), format, copy);
    va_end(copy);
    Write(level, large.data());
}

std::string _QNLog::Dump() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    std::string text;
    for (const std::string& line : _lines) {
        text += line;
        text += '\n';
    }
    return text;
}

void _QNLog::SetEcho(FILE* stream)
{
    // The log does not close the stream, which has to stay open until another call replaces it.
    std::lock_guard<std::mutex> lock(_mutex);
    _echo = stream;
}

size_t _QNLog::GetLineCount() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _lines.size();
}

bool _QNLog::Contains(const char* text) const
{
    std::lock_guard<std::mutex> lock(_mutex);
    for (const std::string& line : _lines) {
        // The first "] " closes the level. Searching after it keeps "ERROR" from matching a line
        // merely because of its level.
        const size_t body = line.find("] ");
        if (body != std::string::npos && line.find(text, body + 2) != std::string::npos)
            return true;
    }
    return false;
}

void _QNLog::Clear()
{
    std::lock_guard<std::mutex> lock(_mutex);
    _lines.clear();
}
