/*
 * Runs the run, bench and test shell scripts of the source tree through RunScript and checks their
 * exit status and what they print. A script text is put together from the lines of Scratch(),
 * which lay out a temporary folder with fake tools, then what the case needs, then the call under
 * test. Facts from inside that folder are echoed before the text ends, because the folder is
 * deleted on the way out.
 */
#include "RunCommand.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kSource = VELMORA_SOURCE_DIR;

// A scratch folder with stand-ins for cmake and ninja first on the PATH: each notes its name in
// $work/calls; ninja fails when $work/ninja-fails exists. The game is a script that says it started.
std::string Scratch()
{
    // The four %s take tool, folder, tool, folder. A fake tool's last line sets its exit status:
    // for cmake the comparison with ninja holds and gives 0, for ninja it fails and the status
    // hangs on the ninja-fails file. The file "before" is a time mark, touched ahead of whatever
    // run.sh stamps later. Defining run starts nothing, so a case can still prepare files before
    // calling it.
    return "set -u\nwork=$(mktemp -d)\ntrap 'rm -rf \"$work\"' EXIT\nmkdir -p \"$work/bin\" \"$work/build\"\n"
           "for tool in cmake ninja; do\n"
           "  printf '#!/bin/sh\\necho %s >> \"%s/calls\"\\n[ %s != ninja ] || [ ! -e \"%s/ninja-fails\" ]\\n' "
           "\"$tool\" \"$work\" \"$tool\" \"$work\" > \"$work/bin/$tool\"\n"
           "  chmod +x \"$work/bin/$tool\"\n"
           "done\n"
           "printf '#!/bin/sh\\necho \"game started $*\"\\n' > \"$work/build/velmora\"\nchmod +x \"$work/build/velmora\"\n"
           "touch \"$work/calls\" \"$work/before\"\n"
           "run() { PATH=\"$work/bin:$PATH\" VELMORA_RUN_BUILD=\"$work/build\" '" + kSource + "/scripts/run.sh' \"$@\"; }\n";
}

TEST(RunScript, StartsTheGameAtOnceWhenNothingChangedAndBuildsOtherwise)
{
    struct Case
    {
        const char* name;
        std::string state;  // prepares $work/build
        int status;
        // Compared after tr has turned the newlines of the calls file into spaces, hence the space
        // after the last name.
        std::string calls;  // the tools run, in order
        bool started;
    };
    // Only the first build lacks build.ninja, and it alone expects cmake. Dating the stamp to the
    // epoch makes the real sources count as newer without touching them.
    const Case cases[] = {
        {"nothing changed since the last build", "touch \"$work/build/build.ninja\" \"$work/build/.run-built\"\n", 0, "",
         true},
        {"sources newer than the last build",
         "touch \"$work/build/build.ninja\"\ntouch -d @0 \"$work/build/.run-built\"\n", 0, "ninja ", true},
        {"the first build", "", 0, "cmake ninja ", true},
        {"a failed build", "touch \"$work/build/build.ninja\" \"$work/ninja-fails\"\n", 1, "ninja ", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The status is saved right after run, since the next command would overwrite it. The
        // script does not use set -e, so a false stamp test does not end it early.
        CommandResult result = RunScript(Scratch() + c.state +
                                         "run --headless --frames 3\nstatus=$?\n"
                                         "echo \"calls:$(tr '\\n' ' ' < \"$work/calls\")\"\n"
                                         "[ \"$work/build/.run-built\" -nt \"$work/before\" ] && echo stamped\n"
                                         "exit $status\n");
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        EXPECT_EQ(result.out.find("game started --headless --frames 3\n") != std::string::npos, c.started) << result.out;
        // The newline at the end makes the match exact: "calls:ninja " followed by another tool's
        // name would not be found.
        EXPECT_NE(result.out.find("calls:" + c.calls + "\n"), std::string::npos) << result.out;
        // A build that ran and succeeded stamps its start; a failed one leaves no stamp.
        if (!c.calls.empty()) {
            // Skipped when no tool ran: that case touches .run-built itself after "before", so
            // "stamped" can appear without a build.
            EXPECT_EQ(result.out.find("stamped") != std::string::npos, c.status == 0) << result.out;
        }
    }
}

TEST(BenchScript, AnUnknownNameListsTheBenchmarksAndBuildsNothing)
{
    // The valid name comes first, so a script that built names as it went would have called a tool
    // before it reached the unknown one. Either echo would end up in the output, which must be
    // empty.
    CommandResult result = RunScript(Scratch() + "PATH=\"$work/bin:$PATH\" VELMORA_BENCH_BUILD=\"$work/bench\" '" + kSource +
                                     "/scripts/bench.sh' bench_core bench_nope\nstatus=$?\n"
                                     "[ -s \"$work/calls\" ] && echo built\n[ -e \"$work/bench\" ] && echo made\n"
                                     "exit $status\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("bench.sh: unknown benchmark \"bench_nope\"; the benchmarks are:\n", 0), 0u) << result.err;
    for (const char* name : {"bench_ai", "bench_core", "bench_data", "bench_root"})
        EXPECT_NE(result.err.find(std::string("\n  ") + name + "\n"), std::string::npos) << result.err;
}

// The test command with stand-ins for cmake and ctest: CTest's lines come through as they are, the
// ten slowest tests and the time taken come next, CTest's summary stays the last block (CI ends
// with it) and the exit status is CTest's.
TEST(TestScript, TheSlowestTestsAndTheTimeComeBeforeCTestsSummary)
{
    struct Case
    {
        const char* name;
        int status;
        std::string summary;  // the stand-in's last lines
    };
    // A status of 8 instead of 1 tells CTest's own status passed through from a general failure
    // code.
    const Case cases[] = {
        {"all passed", 0, "100% tests passed, 0 tests failed out of 12\n\nTotal Test time (real) =   9.00 sec\n"},
        {"one failed", 8,
         "92% tests passed, 1 tests failed out of 12\n\nTotal Test time (real) =   9.00 sec\n\n"
         "The following tests FAILED:\n\t  7 - Suite.Case7 (Failed)\nErrors while running CTest\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Twelve tests of 1 to 12 seconds, in the order they end, a parameterised one among them.
        std::string lines;
        // The times rise, so the report has to reverse the order, and going from 9 to 10 tells a
        // sort by number from a sort by text.
        for (int i = 1; i <= 12; ++i)
            lines += (i < 10 ? " " : "") + std::to_string(i) + "/12 Test  #" + std::to_string(i) + ": Suite.Case" +
                     std::to_string(i) + (i == 3 ? "/0  # GetParam() = 2" : "") + " ......   " +
                     (i == 7 && c.status ? "***Failed  " : "Passed    ") + std::to_string(i) + ".00 sec\n";
        // The first EOF is unquoted, so $work is filled in while the fake ctest is written; the
        // quoted one keeps the test lines literal. The summary ends in a newline, which puts the
        // closing EOF on its own line.
        const std::string ctest = "cat > \"$work/bin/ctest\" <<EOF\n#!/bin/sh\ncat \"$work/ctest.out\"\nexit " +
                                  std::to_string(c.status) + "\nEOF\nchmod +x \"$work/bin/ctest\"\n" +
                                  "cat > \"$work/ctest.out\" <<'EOF'\n" + lines + "\n" + c.summary + "EOF\n";
        CommandResult result = RunScript(Scratch() + ctest + "PATH=\"$work/bin:$PATH\" VELMORA_TEST_BUILD=\"$work/build\" '" +
                                         kSource + "/scripts/test.sh'\n");
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        // Stops here on short output, as the unsigned subtraction below would wrap around.
        ASSERT_GE(result.out.size(), c.summary.size()) << result.out;
        const size_t summary = result.out.size() - c.summary.size();
        EXPECT_EQ(result.out.substr(summary), c.summary) << result.out;
        const size_t last = result.out.find(lines.substr(lines.rfind(" 12/12") + 1));
        // Ten of the twelve remain, from 12 down to 3 seconds, and the build time right after them
        // rules out an eleventh. Case3 keeps its /0 but loses the GetParam note, and Case7 is
        // listed even when it failed.
        const size_t slowest = result.out.find("\nThe slowest tests:\n"
                                               "    12.00 s  Suite.Case12\n    11.00 s  Suite.Case11\n"
                                               "    10.00 s  Suite.Case10\n     9.00 s  Suite.Case9\n"
                                               "     8.00 s  Suite.Case8\n     7.00 s  Suite.Case7\n"
                                               "     6.00 s  Suite.Case6\n     5.00 s  Suite.Case5\n"
                                               "     4.00 s  Suite.Case4\n     3.00 s  Suite.Case3/0\n\n"
                                               "Build 0 min ");
        const size_t time = result.out.find(", in all 0 min ");
        // npos is the largest size_t, so a missing list would pass the order check below and needs
        // its own test; a missing time fails its comparison anyway.
        EXPECT_NE(last, std::string::npos) << result.out;
        EXPECT_NE(slowest, std::string::npos) << result.out;
        EXPECT_LT(last, slowest) << result.out;
        EXPECT_LT(time, summary) << result.out;
    }
}

}  // namespace
