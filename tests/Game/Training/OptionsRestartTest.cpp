#include "ImageCodec.h"
#include "RunCommand.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <cctype>
#include <fstream>
#include <sstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The whole program, headless, in a data folder of the test's own: the options changed by mouse
// must come back after a new start, and a new language restarts the engine in process.
class OptionsRestart : public ::testing::Test
{
public:
    void SetUp() override
    {
        folder = fs::path(::testing::TempDir()) /
                 ("velmora-restart-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // Runs the game on the data folder `data` with the script; true when it ended well.
    // `asWritten`: the script runs as it stands, with no step for the sign-in panel.
    ::testing::AssertionResult Run(const std::string& data, const std::string& script, const std::string& profile,
                                   bool asWritten = false)
    {
        const bool fresh = !fs::exists(folder / data / "config.bin");
        std::ofstream(folder / "script.txt")
            << (asWritten ? script : SkippingSignIn(script, profile.empty() ? 1334 : 1625, fresh));
        CommandResult run = RunScript("cd '" + folder.string() + "'\nVELMORA_DATA_DIR='" + (folder / data).string() +
                                      "' VELMORA_CACHE_DIR='" + (folder / "cache").string() +
                                      "' ALSOFT_DRIVERS=null " VELMORA_BINARY " --headless --seed 7 " + profile +
                                      " --script script.txt\n");
        if (run.status != 0)
            return ::testing::AssertionFailure() << "the game ended with " << run.status << ": " << run.err;
        return ::testing::AssertionSuccess();
    }
    // A fresh data folder signs in automatically: there the first block of the script starts with a tap
    // on "Skip log-in" (at the bottom right of a window `width` pixels wide); its own steps always come
    // 100 frames later.
    static std::string SkippingSignIn(const std::string& script, int width, bool tap)
    {
        const std::string sync = "screen 0 within 60\n";
        if (script.compare(0, sync.size(), sync) != 0)
            return script;
        const std::string x = std::to_string(width - 129);
        // Without the panel (a folder that signs in no more) the same frames pass untouched, so the
        // menu's sparkles are where they were.
        std::string out = sync + (tap ? "20 down " + x + " 713\n22 up " + x + " 713\n" : std::string());
        std::istringstream lines(script.substr(sync.size()));
        bool first = true;
        for (std::string line; std::getline(lines, line);)
        {
            if (line.rfind("screen", 0) == 0)
                first = false;
            const size_t space = line.find(' ');
            if (first && space != std::string::npos && std::isdigit(static_cast<unsigned char>(line[0])))
                line = std::to_string(std::stoi(line.substr(0, space)) + 100) + line.substr(space);
            out += line + "\n";
        }
        return out;
    }
    std::vector<unsigned char> Config(const std::string& data) const
    {
        std::ifstream in(folder / data / "config.bin", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Pixels of two shots that differ by more than `tolerance` in a channel; -1 when one is missing
    // or the sizes differ.
    int Differing(const std::string& a, const std::string& b, int tolerance) const
    {
        int wa = 0, ha = 0, wb = 0, hb = 0;
        std::vector<std::uint8_t> pa, pb;
        if (!ImageCodec::ReadPngStraight((folder / a).string(), wa, ha, pa) ||
            !ImageCodec::ReadPngStraight((folder / b).string(), wb, hb, pb) || wa != wb || ha != hb)
            return -1;
        int differing = 0;
        for (std::size_t at = 0; at < pa.size(); at += 4)
        {
            // The connection icon at the top right shows the sign-in's attempt, and the menu's
            // sparkles at the left follow the random draws of the panel's animations: neither is
            // what a restart must bring back.
            const int x = static_cast<int>(at / 4) % wa, y = static_cast<int>(at / 4) / wa;
            if ((x >= wa - 130 && y < 130) || x < 300)
                continue;
            // The sign-in panel's loading dots run from the moment the panel came.
            if (wa == 1334 && x >= 480 && x < 850 && y >= 610 && y < 680)
                continue;
            for (std::size_t c = 0; c < 4; ++c)
                if (std::abs(int(pa[at + c]) - int(pb[at + c])) > tolerance)
                {
                    ++differing;
                    break;
                }
        }
        return differing;
    }

    fs::path folder;
};

// Window pixels of the phone profile "ar1959" (1624 x 750): the menu's settings button, then the
// options window's rows.
constexpr const char* kChangeByMouse = R"(screen 0 within 60
60 down 1462 204
62 up 1462 204
150 down 1210 190
152 move 1100 190
154 move 900 190
156 move 700 190
158 move 600 190
160 up 600 190
200 down 837 507
202 up 837 507
220 down 1074 627
222 up 1074 627
260 shot before.png
270 key escape
330 quit
)";
constexpr const char* kOpenOptions = R"(screen 0 within 60
60 down 1462 204
62 up 1462 204
260 shot after.png
261 quit
)";

TEST_F(OptionsRestart, OptionsChangedByMouseComeBackAfterANewStart)
{
    const std::string wide = "--aspect ar1959";
    // A fresh start left as it came: the sign-in panel up, nothing chosen.
    ASSERT_TRUE(Run("untouched", "screen 0 within 60\n60 quit\n", wide, true));
    ASSERT_TRUE(Run("data", kChangeByMouse, wide));
    ASSERT_TRUE(Run("data", kOpenOptions, wide));
    EXPECT_EQ(Differing("before.png", "after.png", 8), 0);

    const std::vector<unsigned char> untouched = Config("untouched"), changed = Config("data");
    ASSERT_GE(changed.size(), 131u);
    ASSERT_EQ(changed.size(), untouched.size());
    EXPECT_EQ(changed[0], 32);  // version 32
    // Sound 0, the wooden board on, automatic sign-in off ("Skip log-in" is kept), the mirrored
    // layout; nothing else moved.
    const std::vector<std::pair<std::size_t, int>> expected = {{17, 2}, {27, 1}, {43, 0}, {114, 0}};
    std::vector<std::pair<std::size_t, int>> moved;
    for (std::size_t at = 0; at < changed.size(); ++at)
        if (changed[at] != untouched[at])
            moved.emplace_back(at, changed[at]);
    EXPECT_EQ(moved, expected);
}

// Window pixels of the default phone profile (1334 x 750): the settings button, the language
// button at the foot of the window, Russian in its popover.
constexpr const char* kChooseRussian = R"(screen 0 within 60
60 shot english.png
60 down 1172 204
62 up 1172 204
150 down 703 648
152 up 703 648
200 down 233 555
202 up 233 555
300 shot waiting.png
screen 0 within 60
60 shot restarted.png
61 quit
)";

TEST_F(OptionsRestart, ChoosingRussianRestartsTheEngineIntoARussianMenu)
{
    ASSERT_TRUE(Run("data", kChooseRussian, ""));
    const std::vector<unsigned char> config = Config("data");
    ASSERT_GE(config.size(), 131u);
    EXPECT_EQ(std::vector<unsigned char>(config.begin() + 127, config.begin() + 131),
              (std::vector<unsigned char>{1, 0, 0, 0}));

    // The restarted menu is the one a new start in Russian shows (but for the play button's
    // sparkles), and not the English one.
    ASSERT_TRUE(Run("data", "screen 0 within 60\n60 shot russian.png\n61 quit\n", "", true));
    const int sameStart = Differing("restarted.png", "russian.png", 25);
    EXPECT_GE(sameStart, 0);
    EXPECT_LT(sameStart, 300);
    EXPECT_GT(Differing("english.png", "russian.png", 25), 600);
}

}  // namespace
