#include "RunCommand.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kSource = VELMORA_SOURCE_DIR;

// A scratch folder with stand-ins for cmake and ninja first on the PATH: each notes its name in
// $work/calls; ninja fails when $work/ninja-fails exists. The game is a script that says it started.
std::string Scratch()
{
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
        std::string calls;  // the tools run, in order
        bool started;
    };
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
        CommandResult result = RunScript(Scratch() + c.state +
                                         "run --headless --frames 3\nstatus=$?\n"
                                         "echo \"calls:$(tr '\\n' ' ' < \"$work/calls\")\"\n"
                                         "[ \"$work/build/.run-built\" -nt \"$work/before\" ] && echo stamped\n"
                                         "exit $status\n");
        EXPECT_EQ(result.status, c.status) << result.out << result.err;
        EXPECT_EQ(result.out.find("game started --headless --frames 3\n") != std::string::npos, c.started) << result.out;
        EXPECT_NE(result.out.find("calls:" + c.calls + "\n"), std::string::npos) << result.out;
        // A build that ran and succeeded stamps its start; a failed one leaves no stamp.
        if (!c.calls.empty()) {
            EXPECT_EQ(result.out.find("stamped") != std::string::npos, c.status == 0) << result.out;
        }
    }
}

TEST(BenchScript, AnUnknownNameListsTheBenchmarksAndBuildsNothing)
{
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

}  // namespace
