#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Runs a shell script, returns its exit status; its output goes to `output`.
int RunScript(const std::string& script, std::string& output)
{
    // CTest runs the tests of this file in parallel processes: each needs its own files.
    const std::string stem = ::testing::TempDir() + "/velmora_window_test_" + std::to_string(getpid());
    std::string file = stem + ".sh";
    std::string log = stem + ".log";
    {
        std::ofstream out(file);
        out << script;
    }
    int status = std::system(("bash " + file + " >" + log + " 2>&1").c_str());
    std::ifstream in(log);
    std::stringstream text;
    text << in.rdbuf();
    output = text.str();
    std::remove(file.c_str());
    std::remove(log.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Window, WithoutADisplayTheBinarySaysSoAndPointsAtHeadless)
{
    std::string output;
    int status = RunScript(std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 60 ") +
                               VELMORA_BINARY + "\n",
                           output);
    EXPECT_EQ(status, 1) << output;
    EXPECT_NE(output.find("no display"), std::string::npos) << output;
    EXPECT_NE(output.find("--headless"), std::string::npos) << output;
    EXPECT_EQ(output.find('\n'), output.size() - 1) << "one line expected: " << output;
}

TEST(Window, OpensUnderXvfbAndEndsCleanlyOnTerminate)
{
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    // The game keeps drawing until SIGTERM, which must end it like closing the window: exit 0 with
    // no sanitizer report, the options and usage counters saved in its (fresh) data folder.
    // Under load the process may need long to start, so it is terminated only once its GL driver
    // is loaded (the window and context exist, the signal handlers long since installed).
    std::string script = std::string("cd \"$(dirname \"$0\")\" || exit 4\ncat > velmora_run_$$.sh <<'EOS'\n") +
                         "data=$(mktemp -d)\nVELMORA_DATA_DIR=$data VELMORA_CACHE_DIR=$data/cache " + VELMORA_BINARY +
                         " &\npid=$!\n"
                         "for i in $(seq 1 1200); do grep -q '_dri.so' /proc/$pid/maps 2>/dev/null && break; sleep 0.1; done\n"
                         "sleep 1\nkill -0 $pid || exit 3\nkill -TERM $pid\nwait $pid\nstatus=$?\n"
                         "test -s $data/config.bin && test -s $data/vision.bin || { ls -l $data; status=5; }\n"
                         "rm -rf $data\nexit $status\n"
                         "EOS\ntimeout 300 xvfb-run -a -s '-screen 0 1400x800x24' bash velmora_run_$$.sh\nstatus=$?\n"
                         "rm -f velmora_run_$$.sh\nexit $status\n";
    std::string output;
    int status = RunScript(script, output);
    EXPECT_EQ(status, 0) << output;
}

}  // namespace
