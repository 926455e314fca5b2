#pragma once
// A temporary data folder (the user defaults and the simulated store's queue live there) and the
// main loop on a virtual clock: tests step time and run the loop's turns themselves.

#include "MainLoop.h"
#include "QNLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class StoreFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-store-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        setenv("VELMORA_DATA_DIR", folder.c_str(), 1);
        _QNLog::Instance().Clear();
        loop = MainLoop::sharedInstance();
        loop->SetVirtualClock(true, 100.0);
    }
    void TearDown() override
    {
        MainLoop::dispose();
        unsetenv("VELMORA_DATA_DIR");
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Moves the virtual clock on in small steps, running the loop's turns.
    void Advance(double seconds)
    {
        for (double done = 0.0; done < seconds - 1e-9; done += 0.01) {
            loop->AdvanceClock(0.01);
            loop->RunOnce(0.0);
        }
    }

    std::string Path(const std::string& name) const { return folder + "/" + name; }
    static std::string ReadText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string folder;
    MainLoop* loop = nullptr;
};
