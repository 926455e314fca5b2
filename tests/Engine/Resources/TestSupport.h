#pragma once

#include "HTTPClient.h"
#include "HTTPMainQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport
{
// A fresh folder under the system's temporary folder, removed at the end.
class TempDir
{
public:
    TempDir()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        _path = std::filesystem::temp_directory_path() /
                ("velmora-res-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(_path);
        std::filesystem::create_directories(_path);
    }
    ~TempDir() { std::filesystem::remove_all(_path); }
    const std::filesystem::path& Path() const { return _path; }
    std::string operator/(const std::string& name) const { return (_path / name).string(); }

private:
    std::filesystem::path _path;
};

struct ZipEntry
{
    std::string name;
    std::string content;
    bool symlink = false;
};

// Writes a zip with exactly these entries (a symlink entry is marked as a Unix link).
void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries);
void WriteText(const std::string& path, const std::string& text);
std::string ReadText(const std::string& path);
} // namespace testsupport
