/*
 * Tests the log's line format, its limit of 50 kept lines and its echo stream, then the stopwatch
 * and the assertion macro. The log is one process-wide object, so the log tests clear it before
 * use. Where a time must be known, a VirtualTime guard replaces the platform clock and the test
 * moves it by hand. Echo tests write to a temporary file and read it back.
 */
#include "QNAssert.h"
#include "QNClock.h"
#include "QNLog.h"
#include "QNPlatformClock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>

namespace {

// A guard, so the real clock returns even when a failed ASSERT leaves the test early.
struct VirtualTime {
    explicit VirtualTime(int64_t wall) { PlatformEnableVirtualClock(wall); }
    ~VirtualTime() { PlatformDisableVirtualClock(); }
};

std::string CtimeOf(int64_t t)
{
    const time_t value = static_cast<time_t>(t);
    char text[64];
    // ctime_r needs 26 bytes and ends its text with a newline, so in Dump the level and message
    // start on a line of their own.
    return ctime_r(&value, text);
}

} // namespace

TEST(Log, LineFormatAndLevels)
{
    VirtualTime time(1700000000);
    _QNLog& log = _QNLog::Instance();
    log.Clear();
    EXPECT_EQ(log.Dump(), "");
    log.Write(0, "Packet is not sequential. Sync");
    log.Write(1, "bad");
    log.WriteFormat(2, "Outdated packet (need %d). Ignore", 12);
    const std::string stamp = CtimeOf(1700000000);
    EXPECT_EQ(log.Dump(),
              stamp + "\t[WARNING] Packet is not sequential. Sync\n" +
              stamp + "\t[ERROR] bad\n" +
              stamp + "\t[EXCEPTION] Outdated packet (need 12). Ignore\n");
    EXPECT_TRUE(log.Contains("need 12"));
    EXPECT_FALSE(log.Contains("WARNING")); // only messages are searched
    log.Clear();
}

TEST(Log, KeepsTheLastFiftyLines)
{
    _QNLog& log = _QNLog::Instance();
    log.Clear();
    for (int i = 1; i <= 51; ++i)
        log.WriteFormat(0, "line %d.", i);
    EXPECT_EQ(log.GetLineCount(), 50u);
    EXPECT_FALSE(log.Contains("line 1."));
    EXPECT_TRUE(log.Contains("line 2."));
    EXPECT_TRUE(log.Contains("line 51."));
    const std::string long_(3000, 'x');
    log.WriteFormat(0, "%s", long_.c_str()); // longer than the formatter's first buffer
    EXPECT_TRUE(log.Contains(long_.c_str()));
    log.Clear();
}

TEST(Log, EchoesOneLinePerMessageWhenAsked)
{
    _QNLog& log = _QNLog::Instance();
    log.Clear();
    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    log.Write(_QNLog::Warning, "kept only in memory");
    log.SetEcho(stream);
    log.Write(_QNLog::Error, "Cannot save the file /d/config.bin");
    log.WriteFormat(_QNLog::Warning, "two\nlines");
    // Must come before the stream is closed, or the log would go on holding a closed file.
    log.SetEcho(nullptr);
    log.Write(_QNLog::Error, "after");
    std::rewind(stream);
    char text[256] = {};
    const size_t length = std::fread(text, 1, sizeof text - 1, stream);
    std::fclose(stream);
    EXPECT_EQ(std::string(text, length),
              "velmora: ERROR: Cannot save the file /d/config.bin\nvelmora: WARNING: two lines\n");
    EXPECT_EQ(log.GetLineCount(), 4u);
    log.Clear();
}

// Debug lines (start-up steps) go to the echo only while debug is on, stamped with real time even
// under a virtual clock, and never into the lines a crash report keeps.
TEST(Log, DebugLinesOnlyWhenAskedAndNeverKept)
{
    VirtualTime time(0);
    _QNLog& log = _QNLog::Instance();
    log.Clear();
    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    log.SetEcho(stream);
    const bool was = log.IsDebug();
    log.SetDebug(false);
    log.Debug("hidden %d", 1);
    log.SetDebug(true);
    log.Debug("start-up: step %d", 2);
    log.SetDebug(was);
    log.SetEcho(nullptr);
    std::rewind(stream);
    char text[256] = {};
    const size_t length = std::fread(text, 1, sizeof text - 1, stream);
    std::fclose(stream);
    const std::string echoed(text, length);
    EXPECT_EQ(echoed.find("hidden"), std::string::npos);
    // rfind with position 0 can match at the start alone, which makes it a prefix test.
    ASSERT_EQ(echoed.rfind("velmora: debug: +", 0), 0u) << echoed;
    EXPECT_NE(echoed.find(" ms (monotonic "), std::string::npos) << echoed;
    EXPECT_NE(echoed.find(" ms): start-up: step 2\n"), std::string::npos) << echoed;
    // The marker is 11 characters long, so parsing begins at the number, and stod stops at the
    // space before ms.
    const double monotonic = std::stod(echoed.substr(echoed.find("(monotonic ") + 11));
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double nowMs = static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1.0e6;
    EXPECT_LE(monotonic, nowMs);
    EXPECT_GT(monotonic, nowMs - 60000.0);  // the system's clock, not the virtual one
    EXPECT_EQ(log.GetLineCount(), 0u);
}

TEST(Clock, StopwatchAndNowFollowTheMonotonicClock)
{
    VirtualTime time(0);
    _QNClock clock;
    EXPECT_EQ(clock.GetElapsed(), 0.0f); // never started
    clock.Start();
    PlatformAdvanceVirtualClock(1.5);
    EXPECT_FLOAT_EQ(clock.GetElapsed(), 1.5f);
    // Passing true returns the time and restarts the stopwatch, so the next reading is 0.25 and
    // not 1.75.
    EXPECT_FLOAT_EQ(clock.GetElapsed(true), 1.5f);
    PlatformAdvanceVirtualClock(0.25);
    EXPECT_FLOAT_EQ(clock.GetElapsed(), 0.25f);
    EXPECT_FLOAT_EQ(_QNClock::Now(), 1.75f);
    // The wall clock moved by the same 1.75 seconds from 0 and is cut to whole seconds.
    EXPECT_EQ(PlatformWallClock(), 1);
}

TEST(Clock, NowCountsFromProcessStart)
{
    // Seconds since boot would be large on a long-running machine; from process start the value
    // stays small enough for a float to keep milliseconds.
    const float now = _QNClock::Now();
    EXPECT_GE(now, 0.0f);
    // Floats just under 3600 are about 0.00024 apart, fine enough for milliseconds.
    EXPECT_LT(now, 3600.0f);
    const float later = _QNClock::Now();
    EXPECT_GE(later, now);
}

TEST(AssertDeathTest, FailureNamesFunctionFileLineAndExpression)
{
    // The assertion has to stay on the line right after this one, as the expected text holds its
    // number.
    const int line = __LINE__ + 1;
    auto failing = [](int value) { QN_ASSERT(value == 2); };
    // The pattern is a regular expression, hence the escaped brackets; the function named is the
    // lambda's operator().
    const std::string expected = "Assertion failed: \\(value == 2\\), function operator\\(\\), file .*LogClockTest\\.cpp, line " +
                                 std::to_string(line);
    EXPECT_DEATH(failing(1), expected);
    failing(2); // a holding contract does nothing
}

