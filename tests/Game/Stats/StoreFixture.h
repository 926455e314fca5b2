/*
 * Gives each store test an empty temporary folder with a file manager on it, and the means to
 * build and compare records byte by byte. Writer puts fields together in the order they are added;
 * Record wraps them in a header, and Nested places such an image inside another. SetUp points the
 * data folder variable at the new folder before it makes the global file manager, and TearDown
 * undoes both. File, ReadFile and WriteFile go through that manager, so it must exist when they
 * are called.
 */
#pragma once
// A documents folder of the test's own with the file service on it, and the bytes of records.

#include "QNFileManager.h"
#include "QNLog.h"
#include "QNMatchStatistics.h"
#include "QNNetworkPacket.h"
#include "QNStatisticsStore.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace stats {

using Bytes = std::vector<uint8_t>;

inline Bytes Image(const _QNPacket& record)
{
    const uint8_t* data = record.GetContentData();
    return Bytes(data, data + record.GetContentSize());
}

// Little-endian fields of a record being made by hand.
class Writer
{
public:
    Writer& Int(int32_t v)
    {
        // The lowest byte goes first: 164 becomes A4 00 00 00. The cast to unsigned makes the
        // shift plain for negative values, so -1 gives four FF bytes.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
        return *this;
    }
    Writer& Bool(bool v)
    {
        bytes.push_back(v ? 1 : 0);
        return *this;
    }
    Writer& Raw(const Bytes& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    // Int length, then the image.
    Writer& Nested(const Bytes& image) { return Int(static_cast<int32_t>(image.size())).Raw(image); }
    // The bytes behind an 8-byte header of that type.
    Bytes Record(int32_t type) const
    {
        Writer header;
        // The size counts the header itself, so a record without content says 8.
        header.Int(type).Int(static_cast<int32_t>(bytes.size() + 8)).Raw(bytes);
        return header.bytes;
    }

    Bytes bytes;
};

inline Bytes Counters(int32_t minutes, int32_t started, int32_t wins, int32_t losses)
{
    return Writer().Int(minutes).Int(started).Int(wins).Int(losses).Record(1);
}

inline Bytes EmptyMatch()
{
    return Writer().Record(-1);
}

class StoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-stats-XXXXXX").string();
        // mkdtemp writes the real name over the six X characters, which is why pattern is a string
        // that can be changed and is read only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        setenv("VELMORA_DATA_DIR", folder.c_str(), 1);
        g_QNFileManager = new _QNFileManager();
        // The log is shared by the whole process; lines from an earlier test would satisfy a later
        // Contains.
        _QNLog::Instance().Clear();
    }
    void TearDown() override
    {
        delete g_QNFileManager;
        g_QNFileManager = nullptr;
        unsetenv("VELMORA_DATA_DIR");
        std::error_code ignored;
        // With an error code the removal does not throw, so a failed cleanup does not fail the
        // test.
        std::filesystem::remove_all(folder, ignored);
    }

    std::string File(const char* name = _QNStatisticsStore::kFileName) const
    {
        return g_QNFileManager->GetDocumentsPath(name).get();
    }
    Bytes ReadFile(const char* name = _QNStatisticsStore::kFileName) const
    {
        std::ifstream in(File(name), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void WriteFile(const Bytes& bytes, const char* name = _QNStatisticsStore::kFileName) const
    {
        // The stream is a temporary and closes at the end of the statement, so the bytes are in
        // the file before anyone reads it.
        std::ofstream(File(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    std::string folder;
};

}  // namespace stats
