/*
 * Gives a test a throwaway folder with the data and cache variables pointed into it, plus helpers
 * that read and write whole files; the variables belong to the whole process, so two TempHome
 * objects at once would overwrite each other's.
 */
#pragma once

#include "HTTPClient.h"
#include "HTTPMainQueue.h"

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <unistd.h>

using testsupport::MainQueue;

// A fresh documents folder (VELMORA_DATA_DIR and VELMORA_CACHE_DIR point into it), removed at the end.
class TempHome
{
public:
    TempHome()
    {
        // mkdtemp fills in the six X in place, so this has to be a writable array.
        char pattern[] = "/tmp/velmora-root-XXXXXX";
        _path = mkdtemp(pattern);
        setenv("VELMORA_DATA_DIR", (_path / "data").c_str(), 1);
        setenv("VELMORA_CACHE_DIR", (_path / "cache").c_str(), 1);
    }
    ~TempHome()
    {
        unsetenv("VELMORA_DATA_DIR");
        unsetenv("VELMORA_CACHE_DIR");
        // With an error_code a failed removal does not throw out of the destructor.
        std::error_code error;
        std::filesystem::remove_all(_path, error);
    }
    std::filesystem::path Data() const { return _path / "data"; }
    std::filesystem::path Path() const { return _path; }

private:
    std::filesystem::path _path;
};

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteText(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}
