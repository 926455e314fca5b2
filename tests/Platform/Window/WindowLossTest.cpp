// The game's window taken away from outside: destroyed by another X client (as `xdotool
// windowclose` does it), or the X server gone. The program runs under a virtual X server of this
// test's own; the ending is judged by its exit status, its output and the options file, which the
// game writes only when it saves on the way out.

#include "RunCommand.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

bool OnPath(const std::string& program)
{
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Contents(const std::filesystem::path& path)
{
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    return text.str();
}

struct Loss
{
    const char* name;
    // Bash run once the game's window is up: $window is its id, $xvfb the server's process.
    const char* action;
    int status;            // the game's exit status
    const char* logged;    // what the game says about it
};

class WindowLoss : public ::testing::TestWithParam<Loss>
{
};

TEST_P(WindowLoss, TheGameSavesAndEndsWithoutAborting)
{
    if (!OnPath("Xvfb") || !OnPath("xdotool") || !OnPath("import"))
        GTEST_SKIP() << "needs Xvfb, xdotool and ImageMagick's import (scripts/packages.txt)";
    const Loss& loss = GetParam();
    // A folder of this run's own: other checkouts may run the same test at the same time.
    std::string pattern = ::testing::TempDir() + "/velmora_window_loss_" + loss.name + "_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path home = pattern;
    const std::filesystem::path config = home / ".local/share/velmora/config.bin";

    // A server on a free display (-displayfd), the game on it with a fresh home, its window
    // waited for; the options file must not be there yet.
    const std::string script = "set -u\nhome='" + home.string() + "'\n" + R"(
exec 3>"$home/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset >"$home/xvfb.txt" 2>&1 &
xvfb=$!
exec 3>&-
n=
for i in $(seq 200); do n=$(cat "$home/display"); [ -n "$n" ] && break; sleep 0.05; done
[ -n "$n" ] || { echo "no display"; kill $xvfb; exit 2; }
export DISPLAY=:$n HOME="$home" XDG_DATA_HOME= XDG_CACHE_HOME= VELMORA_DATA_DIR= VELMORA_CACHE_DIR=
export ALSOFT_DRIVERS=null SDL_VIDEODRIVER=x11
')" + VELMORA_PROGRAM + R"(' --device phone --scale 1 >"$home/out.txt" 2>&1 &
game=$!
window=$(timeout 120 xdotool search --sync --onlyvisible --name '^Velmora$' | head -1)
[ -n "$window" ] || { echo "no window"; kill $game $xvfb; exit 2; }
# Shown is not yet running: the watch and the game come before the first frame, which a busy
# machine can hold back for seconds. The window is taken away once it shows more than one colour.
drawn=
for i in $(seq 1200); do
  colours=$(import -window "$window" -format '%k' info: 2>/dev/null)
  [ "${colours:-0}" -gt 1 ] && { drawn=1; break; }
  sleep 0.1
done
[ -n "$drawn" ] || { echo "never drawn"; kill $game $xvfb; exit 2; }
[ ! -e "$home/.local/share/velmora/config.bin" ] || echo "saved before"
)" + loss.action + R"(
for i in $(seq 1200); do kill -0 $game 2>/dev/null || break; sleep 0.1; done
kill -0 $game 2>/dev/null && { echo "still running"; kill -9 $game; }
wait $game
echo "status $?"
kill $xvfb 2>/dev/null
wait $xvfb 2>/dev/null
exit 0
)";
    const CommandResult run = RunScript(script);
    const std::string out = Contents(home / "out.txt");
    ASSERT_EQ(run.status, 0) << run.out << run.err << out;
    EXPECT_EQ(run.out.find("saved before"), std::string::npos) << "the options were written at the start";
    EXPECT_NE(run.out.find("status " + std::to_string(loss.status) + "\n"), std::string::npos) << run.out << out;
    EXPECT_NE(out.find(loss.logged), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::is_regular_file(config)) << "no save on the way out\n" << out;
    // Neither Xlib's nor OpenAL's last words: the game ended its own way.
    for (const char* fault : {"X Error of failed request", "AL lib", "Assertion", "AddressSanitizer", "runtime error"})
        EXPECT_EQ(out.find(fault), std::string::npos) << fault << "\n" << out;
    std::filesystem::remove_all(home);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, WindowLoss,
    ::testing::Values(
        // The window destroyed: the game ends as a close request ends it.
        Loss{"destroyed", "xdotool windowclose $window", 0, "The window was closed by another program"},
        // The display gone: saved, then ended at once.
        Loss{"display_gone", "kill $xvfb", 1, "The connection to the display was lost"}),
    [](const ::testing::TestParamInfo<Loss>& info) { return std::string(info.param.name); });

}  // namespace
