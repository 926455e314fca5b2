#include "RunCommand.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Window, WithoutADisplayTheBinarySaysSoAndPointsAtHeadless)
{
    // The command it names is the program as it was started, so it works from where the user stands.
    CommandResult run =
        RunScript(std::string("env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 60 ") + VELMORA_BINARY + "\n");
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("no display"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(std::string(VELMORA_BINARY) + " --headless --frames 60 --screenshot frame.png"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line expected: " << run.err;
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
    CommandResult run = RunScript(script);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
}

}  // namespace
