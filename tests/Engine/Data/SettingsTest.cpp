/*
 * Exercises settings lookup from XML files on disk up to the filling of format templates with the
 * values found. The fixture writes one set of documents as packaged assets and another as
 * downloads, then publishes a file manager through a global pointer. The fixture tests load
 * documents from one of these locations and query them by document, entry name and attribute. A
 * failed lookup answers with a null pointer, while asking for an unregistered document ends the
 * process.
 */
#include "QNCheckedFormat.h"
#include "QNFileManager.h"
#include "QNSettings.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// Settings documents in a packaged asset folder and a "Downloads" folder, read by a real file layer.
class SettingsRegistry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The paths are in the environment before the file manager is constructed, so it sees them
        // however early it reads them.
        setenv("VELMORA_DATA_DIR", _folder.File("documents").c_str(), 1);
        setenv("VELMORA_CACHE_DIR", _folder.File("caches").c_str(), 1);
        const char* assets = std::getenv("VELMORA_ASSET_DIR");
        // Copied into a string at once, because the setenv that follows may invalidate the pointer
        // getenv returned.
        _savedAssets = assets != nullptr ? assets : "";
        setenv("VELMORA_ASSET_DIR", _folder.File("assets").c_str(), 1);
        _files = std::make_unique<_QNFileManager>();
        g_QNFileManager = _files.get();
        std::filesystem::create_directories(_folder.File("assets"));
        std::filesystem::create_directories(_folder.File("documents/Downloads"));
        _folder.Write("assets/hosts.xml",
            "<hosts>\n"
            "  <host name='GameServer' host='first.example' port='7000'/>\n"
            "  <host name='GameServer' host='second.example' port='7001'/>\n"
            "  <host host='nameless.example'/>\n"
            "  <host name='Backup' host='backup.example'/>\n"
            "  <host name='Backup' host='later.example' port='9'/>\n"
            "</hosts>");
        // BadTemplate holds two string placeholders, so a string followed by a number cannot fill
        // it.
        _folder.Write("assets/sources.xml",
            "<sources>\n"
            "  <source name='RoomPreviewUrl' path='http://preview.example/room'/>\n"
            "  <source name='BadTemplate' path='%s?id=%s'/>\n"
            "</sources>");
        // Shares its file name with the asset but differs in host and port, so an answer tells
        // which of the two was loaded.
        _folder.Write("documents/Downloads/hosts.xml", "<hosts><host name='GameServer' host='downloaded.example' port='8000'/></hosts>");
    }
    void TearDown() override
    {
        // Cleared here because the manager is destroyed with the fixture, after TearDown, and the
        // global would then dangle.
        g_QNFileManager = nullptr;
        unsetenv("VELMORA_DATA_DIR");
        unsetenv("VELMORA_CACHE_DIR");
        setenv("VELMORA_ASSET_DIR", _savedAssets.c_str(), 1);
    }

    TempFolder _folder;
    std::string _savedAssets;
    // Declared after the folder and so destroyed before it: the manager is gone when its files are
    // removed.
    std::unique_ptr<_QNFileManager> _files;
};

} // namespace

TEST_F(SettingsRegistry, FirstEntryOfANameAnswers)
{
    _QNSettings settings;
    EXPECT_EQ(settings.GetValue(_QNSettings::kHosts, "GameServer", "host"), nullptr); // nothing loaded yet
    settings.LoadDocuments(_QNFileManager::kLocationAssets);
    EXPECT_STREQ(settings.GetValue(_QNSettings::kHosts, "GameServer", "host"), "first.example");
    EXPECT_STREQ(settings.GetValue(_QNSettings::kHosts, "GameServer", "port"), "7000");
    // The first "Backup" lacks a port; the later one's is not used.
    EXPECT_EQ(settings.GetValue(_QNSettings::kHosts, "Backup", "port"), nullptr);
    // Entry names are matched with their case.
    EXPECT_EQ(settings.GetValue(_QNSettings::kHosts, "gameserver", "host"), nullptr);
    EXPECT_EQ(settings.GetValue(_QNSettings::kHosts, "Missing", "host"), nullptr);
    EXPECT_EQ(settings.GetValue(_QNSettings::kHosts, nullptr, "host"), nullptr);
    EXPECT_STREQ(settings.GetValue(_QNSettings::kSources, "RoomPreviewUrl", "path"), "http://preview.example/room");
}

TEST_F(SettingsRegistry, ReloadingReplacesTheDocument)
{
    _QNSettings settings;
    settings.LoadDocuments(_QNFileManager::kLocationAssets);
    settings.LoadDocument(_QNSettings::kHosts, _QNFileManager::kLocationDownloads);
    EXPECT_STREQ(settings.GetValue(_QNSettings::kHosts, "GameServer", "host"), "downloaded.example");
    // "sources.xml" was not downloaded: that slot is empty after loading from Downloads.
    settings.LoadDocument(_QNSettings::kSources, _QNFileManager::kLocationDownloads);
    EXPECT_EQ(settings.GetValue(_QNSettings::kSources, "RoomPreviewUrl", "path"), nullptr);
    settings.LoadDocument(7, _QNFileManager::kLocationAssets); // not registered: nothing happens
    // The port is still the downloaded one, not 7000, so the ignored load left the hosts document
    // alone.
    EXPECT_STREQ(settings.GetValue(_QNSettings::kHosts, "GameServer", "port"), "8000");
}

TEST_F(SettingsRegistry, TemplatesAreFilledOnlyWhenTheyMatch)
{
    _QNSettings settings;
    settings.LoadDocuments(_QNFileManager::kLocationAssets);
    const char* preview = settings.GetValue(_QNSettings::kSources, "RoomPreviewUrl", "path");
    const auto url = _QNCheckedFormat::Fill("%s?id=%d", {preview, 12});
    EXPECT_EQ(url, std::optional<std::string>("http://preview.example/room?id=12"));
    const char* bad = settings.GetValue(_QNSettings::kSources, "BadTemplate", "path");
    // The second placeholder wants a string but meets the number 12, so there is no partial
    // result.
    EXPECT_EQ(_QNCheckedFormat::Fill(bad, {"http://x", 12}), std::nullopt);
    // A missing entry yields a null template, which Fill must accept and answer with no value.
    EXPECT_EQ(_QNCheckedFormat::Fill(settings.GetValue(_QNSettings::kSources, "Missing", "path"), {1}), std::nullopt);
}

TEST(SettingsDeathTest, UnregisteredDocumentIsAContractViolation)
{
    // This style runs the binary anew for the child process instead of carrying on from a bare
    // fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            _QNSettings settings;
            settings.GetValue(5, "GameServer", "host");
        },
        "GetValue");
}
