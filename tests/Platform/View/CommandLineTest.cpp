#include "RunCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kBinary = VELMORA_BINARY;
const std::string kUsage = "usage: velmora [--device phone|tablet] [--scale 1|2|3] [--aspect ar43|ar32|ar169|ar1859|ar1959]\n"
                           "               [--headless [--frames N] [--screenshot FILE.png]] [--help] [--version]\n";

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(CommandLine, HelpNamesEveryOptionTheEnvironmentTheFoldersAndHowToQuit)
{
    for (const char* flag : {"--help", "-h"})
    {
        SCOPED_TRACE(flag);
        CommandResult run = RunScript("VELMORA_DATA_DIR=/data/here VELMORA_CACHE_DIR=/cache/here "
                                      "VELMORA_ASSET_DIR=/packs/here/ " + kBinary + " " + flag + "\n");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out.rfind("velmora: backgammon", 0), 0u) << "a one-line description first: " << run.out;
        for (const char* text :
             {kUsage.c_str(), "--device phone|tablet", "--scale 1|2|3", "--aspect CLASS", "ar169, ar1859 or ar1959",
              "ar43, ar32 or ar169", "--headless", "--frames N", "--screenshot FILE.png", "--help", "--version",
              "VELMORA_DATA_DIR", "VELMORA_CACHE_DIR", "VELMORA_ASSET_DIR", "$XDG_DATA_HOME/velmora",
              "$XDG_CACHE_HOME/velmora", "data    /data/here\n", "caches  /cache/here\n", "packs   /packs/here\n",
              "close the window", "Ctrl+C"})
            EXPECT_NE(run.out.find(text), std::string::npos) << "missing \"" << text << "\" in:\n" << run.out;
    }
}

TEST(CommandLine, VersionPrintsTheGameAndClientVersions)
{
    CommandResult run = RunScript(kBinary + " --version\n");
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("velmora 1.0.0 (client ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("_com.orvane.vlm_1.0.0_Linux"), std::string::npos) << run.out;
    EXPECT_TRUE(EndsWith(run.out, ")\n")) << run.out;
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "one line expected: " << run.out;
}

TEST(CommandLine, UsageErrorsSayWhatIsWrongThenTheUsageAndExit2)
{
    struct Case
    {
        std::string arguments;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"--bogus", "unknown argument \"--bogus\""},
        {"--scale 4", "--scale must be 1, 2 or 3"},
        {"--headless --frames", "--frames needs a value"},
        {"--headless --frames x", "--frames needs a count, got \"x\""},
        {"--frames 5", "--frames and --screenshot need --headless"},
        {"--screenshot a.png", "--frames and --screenshot need --headless"},
        {"--device watch", "unknown device \"watch\" (phone or tablet)"},
        {"--aspect ar99", "unknown aspect class \"ar99\" (ar43, ar32, ar169, ar1859 or ar1959)"},
        {"--aspect ar43", "a phone cannot have the aspect class \"ar43\" (a tablet can: --device tablet)"},
        {"--device tablet --aspect ar1959", "a tablet cannot have the aspect class \"ar1959\" (a phone can: --device phone)"},
        {"--help --scale 0", "--scale must be 1, 2 or 3"},  // an error wins over --help
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        CommandResult run = RunScript(kBinary + " " + c.arguments + "\n");
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "velmora: " + c.message + "\n" + kUsage);
    }
}

TEST(CommandLine, AHeadlessScreenshotSaysWhereItWasWritten)
{
    // A relative name is reported as the absolute path it became.
    CommandResult run = RunScript("set -e\nhome=$(mktemp -d)\ncd \"$home\"\n"
                                  "VELMORA_DATA_DIR=$home/data VELMORA_CACHE_DIR=$home/cache ALSOFT_DRIVERS=null " +
                                  kBinary + " --headless --frames 1 --screenshot shot.png\n"
                                  "test -s shot.png\necho \"home $home\"\nrm -rf \"$home\"\n");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    const std::string home = run.out.substr(run.out.rfind("home ") + 5, run.out.size() - run.out.rfind("home ") - 6);
    EXPECT_NE(run.out.find("velmora: wrote the last frame (1334x750) to " + home + "/shot.png\n"), std::string::npos)
        << run.out;
}

}  // namespace
