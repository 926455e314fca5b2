/*
 * Runs the built program through shell scripts and checks its exit status, standard output and
 * standard error. The cases cover help, version, argument errors, a headless screenshot and
 * scripted runs. Status 2 stands for bad arguments or a malformed script, and status 1 for a
 * script step that failed while running. Runs that start the game get a temporary home with their
 * own data and cache folders, removed at the end of the shell script.
 */
#include "RunCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string kBinary = VELMORA_BINARY;
// Compared character for character with standard error below, so a change to the program's options
// or line breaks has to be repeated here.
const std::string kUsage = "usage: velmora [--device phone|tablet] [--scale 1|2|3] [--aspect ar43|ar32|ar169|ar1859|ar1959]\n"
                           "               [--headless [--frames N] [--screenshot FILE.png]] [--script FILE] [--seed N]\n"
                           "               [--help] [--version] [LINK]\n";

bool EndsWith(const std::string& text, const std::string& tail)
{
    // The size test comes first because the unsigned subtraction would wrap for a text shorter
    // than the tail, and compare would then throw.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(CommandLine, HelpNamesEveryOptionTheEnvironmentTheFoldersAndHowToQuit)
{
    for (const char* flag : {"--help", "-h"})
    {
        SCOPED_TRACE(flag);
        // The variables are set for this one command. Their values must come back in the folder
        // lines of the help, which shows that the folders in effect are printed and not just the
        // defaults.
        CommandResult run = RunScript("VELMORA_DATA_DIR=/data/here VELMORA_CACHE_DIR=/cache/here "
                                      "VELMORA_ASSET_DIR=/packs/here/ " + kBinary + " " + flag + "\n");
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // rfind with position 0 can match only at the start, so a result of 0 means "begins with".
        EXPECT_EQ(run.out.rfind("velmora: backgammon", 0), 0u) << "a one-line description first: " << run.out;
        for (const char* text :
             {kUsage.c_str(), "--device phone|tablet", "--scale 1|2|3", "--aspect CLASS", "ar169, ar1859 or ar1959",
              "ar43, ar32 or ar169", "--headless", "--frames N", "--screenshot FILE.png", "--script FILE", "--seed N", "--help", "--version",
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
    // The first line break is also the last character, so there is exactly one line.
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "one line expected: " << run.out;
}

TEST(CommandLine, UsageErrorsSayWhatIsWrongThenTheUsageAndExit2)
{
    struct Case
    {
        std::string arguments;
        std::string message;
    };
    // The seed cases sit on both sides of the 32-bit range: -1 is below it, and 4294967296 is one
    // above the largest value, 4294967295. The device and aspect cases fail as a pair even though
    // each aspect name is valid by itself, since "--aspect ar43" without a device means a phone.
    const std::vector<Case> cases = {
        {"--bogus", "unknown argument \"--bogus\""},
        {"--scale 4", "--scale must be 1, 2 or 3"},
        {"--headless --frames", "--frames needs a value"},
        {"--headless --frames x", "--frames needs a count, got \"x\""},
        {"--frames 5", "--frames and --screenshot need --headless"},
        {"--screenshot a.png", "--frames and --screenshot need --headless"},
        {"--script s.txt --frames 5", "--frames and --screenshot need --headless"},
        {"--seed", "--seed needs a value"},
        {"--seed -1", "--seed needs a number from 0 to 4294967295, got \"-1\""},
        {"--seed 4294967296", "--seed needs a number from 0 to 4294967295, got \"4294967296\""},
        {"--device watch", "unknown device \"watch\" (phone or tablet)"},
        {"--aspect ar99", "unknown aspect class \"ar99\" (ar43, ar32, ar169, ar1859 or ar1959)"},
        {"--aspect ar43", "a phone cannot have the aspect class \"ar43\" (a tablet can: --device tablet)"},
        {"--device tablet --aspect ar1959", "a tablet cannot have the aspect class \"ar1959\" (a phone can: --device phone)"},
        {"--help --scale 0", "--scale must be 1, 2 or 3"},  // an error wins over --help
        {"velmora://addlink?key=A velmora://addlink?key=B",
         "only one link can be opened, got \"velmora://addlink?key=B\" after \"velmora://addlink?key=A\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.arguments);
        CommandResult run = RunScript(kBinary + " " + c.arguments + "\n");
        EXPECT_EQ(run.status, 2);
        // Errors leave standard output empty, so a caller that reads it never receives usage text
        // as data.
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
    // With "set -e" a failing step ends the script with its own status, so 0 also proves that
    // shot.png exists and is not empty.
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // The last "home " starts the line echoed by the shell. The path begins 5 characters later,
    // and the length drops those 5 and the final line break: "home /tmp/a\n" has 12 characters,
    // and 12 - 6 = 6 gives "/tmp/a".
    const std::string home = run.out.substr(run.out.rfind("home ") + 5, run.out.size() - run.out.rfind("home ") - 6);
    EXPECT_NE(run.out.find("velmora: wrote the last frame (1334x750) to " + home + "/shot.png\n"), std::string::npos)
        << run.out;
}

// A run is judged by its status, its message and whether the screenshot exists. The malformed
// script has a valid shot on its first line, yet no file appears, so the whole script is read
// before any step runs. A screen wait that times out likewise keeps the later shot from being
// taken.
TEST(CommandLine, AScriptRunsItsStepsAndReportsWhatWentWrong)
{
    struct Case
    {
        std::string name;
        std::string script;
        int status;
        std::string err;     // the script's line on standard error, if any
        bool shot;           // the script's shot.png was written
    };
    const std::vector<Case> cases = {
        {"a shot after some frames", "# frames only\n3 down 10 10\n4 move 20 10\n5 up 30 10\n30 shot shot.png\n", 0, "",
         true},
        {"quit ends the run before later steps", "2 quit\n3 shot shot.png\n", 0, "", false},
        {"a screen that never shows", "screen 5 within 1\n1 shot shot.png\n", 1,
         "velmora: script.txt:1: screen 5 was not shown within 1 s\n", false},
        {"a malformed step stops before the start", "1 shot shot.png\n2 jump 1 2\n", 2,
         "velmora: script.txt:2: unknown step \"jump\"\n", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The script text goes between single quotes in the shell, so a case must not contain one.
        // The program's status is saved at once because the file test and rm would overwrite it,
        // and "set -e" is left out since some cases are expected to fail.
        CommandResult run = RunScript("home=$(mktemp -d)\ncd \"$home\"\nprintf '%s' '" + c.script +
                                      "' > script.txt\n"
                                      "VELMORA_DATA_DIR=$home/data VELMORA_CACHE_DIR=$home/cache ALSOFT_DRIVERS=null " +
                                      kBinary + " --headless --seed 7 --script script.txt\nstatus=$?\n"
                                      "test -s shot.png && echo SHOT\nrm -rf \"$home\"\nexit $status\n");
        EXPECT_EQ(run.status, c.status) << run.err;
        // Other lines on standard error are tolerated here; what must be absent is a message
        // naming the script.
        if (c.err.empty())
            EXPECT_EQ(run.err.find("script.txt"), std::string::npos) << run.err;
        else
            EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_EQ(run.out.find("SHOT") != std::string::npos, c.shot) << run.out;
    }
}

}  // namespace
