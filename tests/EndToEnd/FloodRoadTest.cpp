// The real program, headless, signed in on the fake game room, whose match the room floods with
// 600,000 small room events. The program takes what its queue holds, logs the rest as a fault of
// the room and leaves the connection as broken; its board applies what it took a budget a frame,
// and SIGTERM, sent once the room saw the connection go, ends the program at once (exit 0, its
// options saved) rather than after a frame that never ends.

#include "TwoPrograms.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int32_t kMe = 501;
constexpr int32_t kBot = 502;
constexpr int kFloodEvents = 600000;

TEST(FloodRoad, SigtermEndsTheProgramPromptlyWhileItAppliesAFloodOfRoomEvents)
{
    FakeGameRoom::Settings settings;
    settings.accounts = {{kMe, "Ann", 1, 3}, {kBot, "Bot", 2, 4, 5000, true}};
    settings.foundDelayMs = 0;
    FakeGameRoom room(settings);
    const std::string work = FreshFolder("flood");
    const std::string assets = AssetsFor(room, work + "/assets");
    const std::string home = work + "/home_a";
    const std::string output = home + "/out.txt";
    const std::string script = work + "/flood.script";
    // The board of the room's match, then a long wait.
    std::ofstream(script) << "until board@7001:1 within 900\nwait 900\n";

    Child program;
    ASSERT_TRUE(StartScriptedSide(program, VELMORA_PROGRAM, 7, 'a', script, work, assets));
    ASSERT_TRUE(room.WaitFor([&] { return room.SignedIn(kMe) || program.Poll() >= 0; }, nullptr, 600000));
    ASSERT_TRUE(room.SignedIn(kMe)) << Contents(output);

    const RoomTable* table = room.StartMatch(kMe, kBot, 1, 3);
    ASSERT_NE(table, nullptr);
    // The room's seat (server side 1) sends emotes, each due at once.
    const Bytes emote = RecordBody().Int(table->Id()).Byte(12).Int(0).Byte(1).Int(4003).GetBytes();
    room.SendManyTo(kMe, 51, std::vector<Bytes>(kFloodEvents, emote));

    // The program leaves the connection once its queue is full.
    ASSERT_TRUE(room.WaitFor([&] { return !room.Connected(kMe) || program.Poll() >= 0; }, nullptr, 900000))
        << Contents(output);
    ASSERT_EQ(program.Poll(), -1) << Contents(output);
    const auto asked = std::chrono::steady_clock::now();
    program.Terminate();
    room.WaitFor([&] { return program.Poll() >= 0; }, nullptr, 120000);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
    std::printf("the program ended %.2f s after SIGTERM\n", seconds);

    EXPECT_EQ(program.Poll(), 0) << Contents(output);
    // Generous for the sanitizers' exit on a loaded machine; a frame that never ends fails it.
    EXPECT_LT(seconds, 60.0);
    const std::string log = Contents(output);
    EXPECT_NE(log.find("Too many game events from the other side"), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(home + "/.local/share/velmora/config.bin")) << "the player's options are kept";

    std::error_code ignored;
    std::filesystem::remove_all(work, ignored);
}

} // namespace
