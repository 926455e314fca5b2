#pragma once
// The menu's engine signed in on the fake game server: the server answers every ping, so a session
// lives through long waits on the virtual clock, and keeps the client's other frames to be read.

#include "../ShownTexts.h"
#include "MenuScene.h"
#include "ServerFixture.h"

#include <string>
#include <vector>

class SignedInMenuTest : public ServerTest
{
protected:
    explicit SignedInMenuTest(bool tablet) : ui(tablet), device(tablet ? "tablet" : "phone") {}

    void SetUp() override
    {
        ServerTest::SetUp();
        g_QNNetworkClient = _client;
        ui.Start();
    }
    void TearDown() override
    {
        ui.Stop();
        g_QNNetworkClient = nullptr;
        ServerTest::TearDown();
    }

    // The clocks, the sockets, the timers and the GUI in frames of 0.05 s.
    void Run(double seconds)
    {
        int frames = 0;
        for (double done = 0; done < seconds - 1e-9; done += 0.05)
        {
            Advance(0.05);
            ui.Step(0.05f);
            if (++frames % 10 == 0)
                Drain();
        }
        Drain();
    }
    void Drain()
    {
        Settle(5);
        while (_server->PendingFrames() > 0)
        {
            Bytes frame = Next();
            if (!_server->AnswerPing(frame, _serverSequence))
                held.push_back(std::move(frame));
        }
    }
    // The frames the client wrote since the last call, without the keep-alive traffic.
    std::vector<Bytes> TakeSent()
    {
        Drain();
        std::vector<Bytes> frames;
        for (Bytes& frame : held)
        {
            const int32_t type = FrameReader(frame, false).Type();
            if (type != 1010 && type != 1020)
                frames.push_back(std::move(frame));
        }
        held.clear();
        return frames;
    }
    static int32_t TypeOf(const Bytes& frame) { return FrameReader(frame, false).Type(); }

    // The whole frame against the device's reference in the folder, and every text legible on it.
    ::testing::AssertionResult Shows(const std::string& folder, const std::string& name)
    {
        ui.Draw();
        ::testing::AssertionResult picture = ui.host.Matches(folder, name + "_" + device, 8, 400);
        if (!picture)
            return picture;
        return ReadsWell(*ui.gui, ui.host.Render());
    }

    MenuGui ui;
    std::string device;
    std::vector<Bytes> held;
};
