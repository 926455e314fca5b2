/*
 * Feeds short text scripts through ScriptedInput::Parse and plays them with Run against a host
 * that counts frames instead of drawing them. The host writes each action to a trace with its
 * frame number in front, so one comparison checks what ran, when and in which order. Offsets count
 * frames from the latest "screen" or "until" line, or from the start if there is none. Parse has
 * to succeed before Run, and both report failure through the error string with the script's name
 * and line.
 */
#include "ScriptedInput.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Records what the script did, frame by frame; a screen shows from a given frame on.
class RecordingHost : public ScriptedInput::Host
{
public:
    // The host's only clock: each Frame call adds one, and the shown screen, the named states and
    // the outside end are all decided by comparing against it.
    int frame = 0;
    int screenKind = -1;
    int screenFrom = 0;
    int endsAt = -1;  // the frame from which the run counts as ended (a signal); -1 never
    std::vector<std::string> trace;

    void Frame() override { ++frame; }
    bool Ended() override { return endsAt >= 0 && frame >= endsAt; }
    // Before screenFrom the answer is -1, which matches none of the screen kinds the scripts wait
    // for.
    int ShownScreen() override { return frame >= screenFrom ? screenKind : -1; }
    void Mouse(int phase, int x, int y) override
    {
        trace.push_back(std::to_string(frame) + (phase == 0 ? " down " : phase == 1 ? " move " : " up ") +
                        std::to_string(x) + "," + std::to_string(y));
    }
    void Key(const std::string& name) override { trace.push_back(std::to_string(frame) + " key " + name); }
    void Text(const std::string& text) override { trace.push_back(std::to_string(frame) + " text " + text); }
    bool Screenshot(const std::string& file) override
    {
        // The attempt is recorded before the result is decided, so a failed shot still appears in
        // the trace.
        trace.push_back(std::to_string(frame) + " shot " + file);
        return file != "unwritable.png";
    }
    // A named state holds from its frame on.
    std::map<std::string, int> readyFrom;
    // Counts the real-time pauses apart from the frames, so a test can tell waiting at a sync
    // point from stepping through offsets.
    int pauses = 0;
    void Pause() override { ++pauses; }
    bool IsReady(const std::string& state) override
    {
        // Uses find because operator[] would insert an unknown state with frame 0 and so make it
        // ready at once.
        const auto it = readyFrom.find(state);
        return it != readyFrom.end() && frame >= it->second;
    }
};

TEST(ScriptedInput, ParseRefusesMalformedLinesWithTheirNumber)
{
    struct Case
    {
        std::string text;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"screen\n", "s:1: \"screen\" needs a screen kind"},
        {"screen 0 after 3\n", "s:1: expected \"within SECONDS\" after the screen kind"},
        {"screen 0 within 0\n", "s:1: expected \"within SECONDS\" after the screen kind"},
        {"screen 0 within 5 x\n", "s:1: unexpected text after the sync point"},
        {"down 1 2\n", "s:1: a step starts with a frame offset or \"screen\", got \"down\""},
        {"-1 down 1 2\n", "s:1: a step starts with a frame offset or \"screen\", got \"-1\""},
        {"5\n", "s:1: a frame offset without a step"},
        {"\n# c\n3 down 1\n", "s:3: \"down\" needs X and Y in window pixels"},
        {"3 move 1 2x\n", "s:1: \"move\" needs X and Y in window pixels"},
        {"3 up 1 2 3\n", "s:1: unexpected text after the step"},
        {"3 key space\n", "s:1: \"key\" needs one of escape, return, f5, left, right, c"},
        {"3 shot\n", "s:1: \"shot\" needs a file name"},
        {"3 text   \n", "s:1: \"text\" needs the text to type"},
        {"3 text # all comment\n", "s:1: \"text\" needs the text to type"},
        {"5 key c\n4 key c\n", "s:2: frame offsets go back (4 after 5)"},
        {"1 fly\n", "s:1: unknown step \"fly\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ScriptedInput script;
        std::string error;
        EXPECT_FALSE(script.Parse(c.text, "s", error));
        EXPECT_EQ(error, c.error);
        // Steps must be empty even when an earlier line was good, as in "5 key c" followed by "4
        // key c": a refused script leaves nothing half loaded to run.
        EXPECT_TRUE(script.Steps().empty());
    }
}

TEST(ScriptedInput, OffsetsCountFromTheLastSyncPoint)
{
    ScriptedInput script;
    std::string error;
    // The first three offsets count from frame 0, and the two steps at offset 2 run in script
    // order. The screen shows at frame 30, so offsets 0 and 1 land on 30 and 31. The second sync
    // point is met at once at frame 31, which puts offsets 1 and 2 on 32 and 33.
    ASSERT_TRUE(script.Parse("2 down 10 20   # before any sync point\n"
                             "2 move 11 20\n"
                             "4 up 12 20\n"
                             "screen 3\n"
                             "0 key escape\n"
                             "1 shot a.png\n"
                             "screen 3   # already shown: no wait\n"
                             "1 key f5\n"
                             "2 text  hello  room \u00e9t\u00e9  # typed, spaces inside kept\n",
                             "s", error))
        << error;
    RecordingHost host;
    host.screenKind = 3;
    host.screenFrom = 30;
    ASSERT_TRUE(script.Run(host, error)) << error;
    const std::vector<std::string> expected = {"2 down 10,20", "2 move 11,20", "4 up 12,20",
                                               "30 key escape", "31 shot a.png", "32 key f5",
                                               "33 text hello  room \u00e9t\u00e9"};
    EXPECT_EQ(host.trace, expected);
}

TEST(ScriptedInput, RunStopsAtQuitAWaitTooLongOrAFailedShot)
{
    struct Case
    {
        std::string text;
        bool ok;
        std::string error;
        int frames;  // drawn when the run ended
        // Defaults to no outside end, so that only the last two cases have to name a frame.
        int endsAt = -1;
    };
    // An outside end is not an error: Run returns true with an empty message, whether it comes
    // before a step is due (frame 3 of 5) or during a wait for a screen (frame 10 of 120).
    const std::vector<Case> cases = {
        {"3 quit\n9 key c\n", true, "", 3},
        // 2 s at 60 frames a second, then the run gives up
        {"screen 1 within 2\n0 key c\n", false, "s:1: screen 1 was not shown within 2 s", 120},
        {"screen 0 within 2\n", true, "", 100},  // shown at frame 100: in time
        {"7 shot unwritable.png\n8 key c\n", false, "s:1: cannot write unwritable.png", 7},
        // Ended from outside: the run stops there, as at a quit step.
        {"5 key c\n", true, "", 3, 3},
        {"screen 1 within 2\n0 key c\n", true, "", 10, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ScriptedInput script;
        std::string error;
        ASSERT_TRUE(script.Parse(c.text, "s", error)) << error;
        RecordingHost host;
        // Kind 0 appears at frame 100, inside the 120 frames that 2 s allow. Kind 1 never appears,
        // so waits for it run out or are cut short.
        host.screenKind = 0;
        host.screenFrom = 100;
        host.endsAt = c.endsAt;
        EXPECT_EQ(script.Run(host, error), c.ok);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(host.frame, c.frames);
        // Where a script has "key c", it stands after the point where the run ends, so its
        // presence in the trace would mean that a step ran too late.
        for (const std::string& step : host.trace)
            EXPECT_EQ(step.find("key c"), std::string::npos) << "a step after the end ran: " << step;
    }
}

TEST(ScriptedInput, UntilWaitsForANamedStateAndOffsetsCountFromThere)
{
    ScriptedInput script;
    std::string error;
    ASSERT_TRUE(script.Parse("until throw@7001:12 within 5\n"
                             "0 down 10 20\n"
                             "2 up 10 20\n"
                             "until move\n"
                             "1 key c\n",
                             "s", error))
        << error;
    // Sync points are stored as steps too: two "until" lines and three actions make five.
    ASSERT_EQ(script.Steps().size(), 5u);
    EXPECT_EQ(script.Steps()[0].kind, ScriptedInput::Step::kUntil);
    EXPECT_EQ(script.Steps()[0].text, "throw@7001:12");
    EXPECT_EQ(script.Steps()[0].waitFrames, 5 * ScriptedInput::kFramesPerSecond);
    RecordingHost host;
    // The first state holds from frame 40, so offsets 0 and 2 give 40 and 42. The second holds
    // from 90, so offset 1 gives 91. The second "until" names no limit, yet its default must cover
    // the 48 frames from 42 to 90.
    host.readyFrom = {{"throw@7001:12", 40}, {"move", 90}};
    ASSERT_TRUE(script.Run(host, error)) << error;
    EXPECT_EQ(host.trace, (std::vector<std::string>{"40 down 10,20", "42 up 10,20", "91 key c"}));
    // Real time passes for each frame waited (40, then 90 - 42), for no other.
    EXPECT_EQ(host.pauses, 40 + 48);

    // A state that never comes ends the run with its line; a malformed sync point is refused.
    ASSERT_TRUE(script.Parse("0 key c\nuntil never within 1\n0 key c\n", "s", error)) << error;
    // This host has no ready states, so the wait must run out. The key before it runs at frame 0
    // and the one after it does not; the trace also shows that the second Parse replaced the
    // earlier steps.
    RecordingHost waiting;
    EXPECT_FALSE(script.Run(waiting, error));
    EXPECT_EQ(error, "s:2: never was not reached within 1 s");
    EXPECT_EQ(waiting.trace, std::vector<std::string>{"0 key c"});
    // In turn: no state name, a word other than "within", and text left over after the limit.
    for (const char* bad : {"until\n", "until move later 3\n", "until move within 3 x\n"})
        EXPECT_FALSE(script.Parse(bad, "s", error)) << bad;
}

}  // namespace
