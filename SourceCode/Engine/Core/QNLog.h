#pragma once

#include <cstddef>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

// The engine's in-memory log of its last 50 lines, written out inside crash reports. A line is the
// local time as ctime prints it (ending in a line break), a tab, the level in brackets and the message.
class _QNLog
{
public:
    enum Level { Warning = 0, Error = 1, Exception = 2 };
    static constexpr size_t kMaxLines = 50;

    static _QNLog& Instance();

    // level 0 "WARNING", 1 "ERROR", 2 "EXCEPTION"; other values count as "ERROR".
    void Write(int level, const char* message);
    // printf-style; the format must be the caller's own text, never outside input.
    void WriteFormat(int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

    // Every line, oldest first, each followed by "\n"; "" when empty.
    std::string Dump() const;
    size_t GetLineCount() const;
    // Whether any kept line's message contains the text (for tests and diagnostics).
    bool Contains(const char* text) const;
    void Clear();

    // On a desktop each line is also written to a stream (standard error), so a player sees why,
    // say, the options did not stick; null (the default, and in tests) writes nowhere else.
    void SetEcho(FILE* stream);

    // Diagnostics such as the time of each start-up step: off unless the environment has
    // VELMORA_LOG=debug (read once) or SetDebug turned them on. A debug line goes only to the echo
    // stream, never into the kept lines, as "velmora: debug: +MS ms (monotonic MS ms): message",
    // where +MS counts from the program's load and the monotonic time compares across processes.
    bool IsDebug() const { return _debug; }
    void SetDebug(bool on) { _debug = on; }
    void Debug(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    _QNLog() = default;

    mutable std::mutex _mutex; // platform worker threads may log too
    std::deque<std::string> _lines;
    FILE* _echo = nullptr;
    bool _debug = false;
};
