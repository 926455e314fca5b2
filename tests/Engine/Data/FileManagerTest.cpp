/*
 * Checks a file manager against a throwaway folder tree, from the choice of its base folders to
 * reading files, XML documents and assets. The fixture points three override variables into a
 * temporary folder before it builds the manager, because the manager takes its folders from the
 * environment when constructed. Input for the reading tests is written through the temporary
 * folder, so the manager is not checked against its own output. A global pointer publishes the
 * manager for the length of a test. Hostile files are read on a separate thread with a time limit,
 * so a blocked read fails the test instead of hanging it.
 */
#include "HostileFile.h"
#include "QNFileManager.h"
#include "QNLog.h"
#include "QNMD5.h"
#include "QNSettings.h"
#include "TempFolder.h"
#include "TiXmlElement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>

namespace {

// Sets environment variables for the length of a test and puts the old values back.
class ScopedEnvironment
{
public:
    // A null value unsets the variable, which differs from setting it to an empty string. Repeated
    // calls for one name keep the first saved value, so the destructor returns to the state before
    // this object touched it.
    void Set(const char* name, const char* value)
    {
        if (_saved.count(name) == 0) {
            const char* old = std::getenv(name);
            // The old text is copied because the pointer from getenv may not survive the setenv
            // below; nullopt records that the variable was not set at all.
            _saved[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Variables that were unset before are removed again, not left empty. An object nested in a
    // test gives back the fixture's values, since it ends first.
    ~ScopedEnvironment()
    {
        for (const auto& [name, value] : _saved) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> _saved;
};

// A file layer over fresh documents, caches and asset folders.
class FileLayer : public ::testing::Test
{
protected:
    // The order matters: the variables must be set before the manager is constructed, and
    // Downloads comes last because create_directory makes a single level and needs the documents
    // folder that the manager creates.
    void SetUp() override
    {
        _environment.Set("VELMORA_DATA_DIR", _folder.File("documents").c_str());
        _environment.Set("VELMORA_CACHE_DIR", _folder.File("caches").c_str());
        _environment.Set("VELMORA_ASSET_DIR", _folder.File("assets").c_str());
        std::filesystem::create_directory(_folder.File("assets"));
        _files = std::make_unique<_QNFileManager>();
        g_QNFileManager = _files.get();
        std::filesystem::create_directory(Downloads());
    }
    // Runs before the fixture's members are destroyed, so the global does not outlive the manager
    // it points to.
    void TearDown() override { g_QNFileManager = nullptr; }

    std::string Downloads() const { return _folder.File("documents/Downloads"); }
    void WriteAsset(const std::string& name, const std::string& bytes) { _folder.Write("assets/" + name, bytes); }

    // Members are destroyed in reverse order: the manager first, then the environment is restored,
    // and the temporary folder goes last.
    TempFolder _folder;
    ScopedEnvironment _environment;
    std::unique_ptr<_QNFileManager> _files;
};

// Hashes the bytes in one call, as a reference for the file digest that is built up in pieces. An
// MD5 digest has 16 bytes, so its text needs 32 hex digits and a terminator, 33 characters in all.
std::string Hex(const std::string& bytes)
{
    _QNMD5 md5;
    md5.Add(bytes.data(), bytes.size());
    uint8_t digest[_QNMD5::kDigestSize];
    md5.Finish(digest);
    char text[33];
    _QNMD5::ToHex(digest, text);
    return text;
}

} // namespace

TEST_F(FileLayer, FoldersComeFromOverridesAndAreCreatedPrivate)
{
    EXPECT_EQ(std::string(_files->GetDocumentsDirectory()), _folder.File("documents"));
    EXPECT_EQ(std::string(_files->GetCachesDirectory()), _folder.File("caches"));
    EXPECT_EQ(std::string(_files->GetAssetsDirectory()), _folder.File("assets"));
    struct stat status;
    ASSERT_EQ(stat(_folder.File("documents").c_str(), &status), 0);
    // The mask drops the file type bits and leaves the permissions; 0700 gives the owner full
    // access and others none.
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // An existing folder named by an override keeps its permissions.
    std::filesystem::create_directory(_folder.File("shared"));
    // Set explicitly, since the mode that create_directory gives depends on the umask of the
    // process.
    std::filesystem::permissions(_folder.File("shared"), std::filesystem::perms(0755));
    ScopedEnvironment environment;
    environment.Set("VELMORA_DATA_DIR", _folder.File("shared").c_str());
    _QNFileManager shared;
    ASSERT_EQ(stat(_folder.File("shared").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0755u);
    // The environment now names the shared folder, but the fixture's manager still answers with
    // the folders it took at construction.
    EXPECT_STREQ(_files->GetDocumentsPath("config.bin").get(), _folder.File("documents/config.bin").c_str());
    EXPECT_STREQ(_files->GetCachesPath("temp.info").get(), _folder.File("caches/temp.info").c_str());
    EXPECT_STREQ(_files->GetDownloadsPath().get(), Downloads().c_str());
    EXPECT_EQ(_files->GetDocumentsPath(nullptr), nullptr);
}

// With the overrides unset, the manager falls back to the XDG variables and then to folders below
// HOME. An empty XDG variable counts as unset, which is why the third row expects the same folders
// as the second.
TEST_F(FileLayer, FoldersFollowTheBaseDirectories)
{
    struct Case {
        const char* xdgData;
        const char* xdgCache;
        const char* documents;
        const char* caches;
    };
    const Case cases[] = {
        {"xdg-data", "xdg-cache", "xdg-data/velmora", "xdg-cache/velmora"},
        {nullptr, nullptr, "home/.local/share/velmora", "home/.cache/velmora"},
        {"", "", "home/.local/share/velmora", "home/.cache/velmora"},
    };
    for (const Case& c : cases) {
        ScopedEnvironment environment;
        environment.Set("VELMORA_DATA_DIR", nullptr);
        environment.Set("VELMORA_CACHE_DIR", nullptr);
        environment.Set("HOME", _folder.File("home").c_str());
        // A name becomes a path in the temporary folder, while null and empty pass through
        // unchanged. The temporary string lives until the whole call ends, so its c_str is still
        // valid inside Set.
        environment.Set("XDG_DATA_HOME", c.xdgData != nullptr && *c.xdgData ? _folder.File(c.xdgData).c_str() : c.xdgData);
        environment.Set("XDG_CACHE_HOME", c.xdgCache != nullptr && *c.xdgCache ? _folder.File(c.xdgCache).c_str() : c.xdgCache);
        _QNFileManager files;
        EXPECT_EQ(std::string(files.GetDocumentsDirectory()), _folder.File(c.documents));
        EXPECT_EQ(std::string(files.GetCachesDirectory()), _folder.File(c.caches));
        // The test does not make the home folder, so in the rows without XDG folders the manager
        // has to create the whole chain home/.local/share/velmora.
        EXPECT_TRUE(_QNFileManager::FileExists(_folder.File(c.documents).c_str()));
    }
}

TEST_F(FileLayer, FilesAndFolders)
{
    const std::string folder = _folder.File("documents/list");
    EXPECT_TRUE(_QNFileManager::ListDirectory(folder.c_str()).empty());
    EXPECT_FALSE(_QNFileManager::FileExists(folder.c_str()));
    _QNFileManager::MakeDirectory(folder.c_str());
    EXPECT_TRUE(_QNFileManager::FileExists(folder.c_str()));
    ASSERT_TRUE(_QNFileManager::WriteFile((folder + "/a.bin").c_str(), "abc", 3));
    ASSERT_TRUE(_QNFileManager::WriteFile((folder + "/b.bin").c_str(), "", 0));
    _QNFileManager::MakeDirectory(folder.c_str()); // an existing folder keeps what it holds
    auto names = _QNFileManager::ListDirectory(folder.c_str());
    // The order in which a directory lists its entries is unspecified, so the names are sorted
    // before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.bin", "b.bin"}));

    // Writing nothing over a file leaves it empty; a folder that is not there is not made.
    ASSERT_TRUE(_QNFileManager::WriteFile((folder + "/a.bin").c_str(), nullptr, 0));
    EXPECT_EQ(_folder.Read("documents/list/a.bin"), "");
    _QNFileManager::MakeDirectory(_folder.File("documents/no/such").c_str());
    EXPECT_FALSE(_QNFileManager::FileExists(_folder.File("documents/no").c_str()));
    EXPECT_FALSE(_QNFileManager::WriteFile(_folder.File("documents/no/file").c_str(), "x", 1));
    EXPECT_FALSE(_QNFileManager::FileExists(nullptr));

    _QNFileManager::RemovePath(folder.c_str());
    EXPECT_FALSE(_QNFileManager::FileExists(folder.c_str()));
    _QNFileManager::RemovePath(folder.c_str()); // already gone: nothing happens
}

TEST_F(FileLayer, FileDigests)
{
    struct Case {
        std::string bytes;
        const char* digest;
    };
    // The last text has 80 bytes, more than the 64-byte block of MD5, so it carries over into a
    // second block.
    const Case cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
            "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases) {
        _folder.Write("digest.bin", c.bytes);
        EXPECT_STREQ(_QNFileManager::GetFileMD5(_folder.File("digest.bin").c_str()).get(), c.digest);
    }
    // 2,500 bytes are read as 1,024 + 1,024 + 452 and hash like the whole.
    std::string block(2500, '\0');
    // The values run 3, 10, 17 and so on, wrapping at 256, so the block holds zero bytes that
    // would cut short any handling as a C string.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 7 + 3);
    _folder.Write("block.bin", block);
    EXPECT_EQ(std::string(_QNFileManager::GetFileMD5(_folder.File("block.bin").c_str()).get()), Hex(block));

    // Null, empty and missing paths give null, unlike an empty file, which has a digest of its
    // own.
    EXPECT_EQ(_QNFileManager::GetFileMD5(nullptr), nullptr);
    EXPECT_EQ(_QNFileManager::GetFileMD5(""), nullptr);
    EXPECT_EQ(_QNFileManager::GetFileMD5(_folder.File("missing").c_str()), nullptr);
}

// The bound is inclusive: the 10-byte file is read at 10 and is too large at 9. A link to a
// regular file is read under kFollowLinks and refused under kOwnFile, while the link to the zero
// device is refused under both.
TEST_F(FileLayer, FilesAreReadWholeOnlyWhenRegularAndWithinTheirBound)
{
    using F = _QNFileManager;
    _folder.Write("plain", "0123456789");
    _folder.Write("empty", "");
    ASSERT_EQ(::symlink(_folder.File("plain").c_str(), _folder.File("link").c_str()), 0);
    for (Hostile kind : kEveryHostile)
        ASSERT_TRUE(MakeHostile(_folder.File(HostileName(kind)), kind)) << HostileName(kind);
    struct Case {
        std::string name;
        uint64_t bound;
        F::LinkPolicy links;
        F::ReadStatus status;
        const char* bytes;
    };
    const Case cases[] = {
        {"plain", 10, F::kOwnFile, F::kReadOk, "0123456789"},
        {"plain", 9, F::kOwnFile, F::kReadTooLarge, nullptr},
        {"empty", 0, F::kOwnFile, F::kReadOk, ""},
        {"missing", 10, F::kOwnFile, F::kReadMissing, nullptr},
        {"missing/below", 10, F::kFollowLinks, F::kReadMissing, nullptr},
        {"link", 10, F::kFollowLinks, F::kReadOk, "0123456789"},
        {"link", 10, F::kOwnFile, F::kReadRefused, nullptr},
        {HostileName(Hostile::kHuge), 1u << 20, F::kOwnFile, F::kReadTooLarge, nullptr},
        {HostileName(Hostile::kFifo), 1u << 20, F::kFollowLinks, F::kReadRefused, nullptr},
        {HostileName(Hostile::kLinkToZero), 1u << 20, F::kFollowLinks, F::kReadRefused, nullptr},
        {HostileName(Hostile::kLinkToZero), 1u << 20, F::kOwnFile, F::kReadRefused, nullptr},
        {HostileName(Hostile::kFolder), 1u << 20, F::kFollowLinks, F::kReadRefused, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " within " + std::to_string(c.bound));
        const std::string path = _folder.File(c.name);
        // Cleared for each row, so that the log check at the end sees messages from this read
        // alone.
        _QNLog::Instance().Clear();
        _QNFileBytes bytes;
        F::ReadStatus status = F::kReadFailed;
        // The wait inside EndsWithin also orders the threads: once it returns true, the status and
        // bytes written by the worker can be read here.
        ASSERT_TRUE(EndsWithin(std::chrono::seconds(10), [&] { status = F::ReadWholeFile(path.c_str(), c.bound, c.links, bytes); }));
        EXPECT_EQ(status, c.status);
        if (c.bytes != nullptr) {
            // Success on an empty file still gives a non-null pointer, so null data means that
            // nothing was read.
            ASSERT_NE(bytes.Data(), nullptr);
            EXPECT_EQ(std::string(bytes.Data(), bytes.Size()), c.bytes);
            EXPECT_EQ(bytes.Data()[bytes.Size()], '\0');
        } else {
            EXPECT_EQ(bytes.Data(), nullptr);
        }
        // Refusals say why; a missing file is an ordinary first start.
        EXPECT_EQ(_QNLog::Instance().Contains(path.c_str()), c.status != F::kReadOk && c.status != F::kReadMissing);
    }
    _QNFileBytes bytes;
    EXPECT_EQ(F::ReadWholeFile(nullptr, 10, F::kOwnFile, bytes), F::kReadMissing);
    // Digests and XML documents go through the same door.
    for (Hostile kind : kEveryHostile) {
        const std::string path = _folder.File(HostileName(kind));
        ASSERT_TRUE(EndsWithin(std::chrono::seconds(10), [&] {
            EXPECT_EQ(F::GetFileMD5(path.c_str()), nullptr) << path;
            EXPECT_EQ(F::LoadXmlFile(path.c_str()), nullptr) << path;
        })) << path;
    }
}

// outside.xml exists next to the assets folder and is well formed, so the failure for
// ../outside.xml comes from refusing the name, not from a missing file. An empty asset fails too,
// although ReadWholeFile accepts an empty file.
TEST_F(FileLayer, AssetsAreReadByNameInsideTheirFolder)
{
    WriteAsset("hosts.xml", "<hosts/>");
    WriteAsset("empty.bin", "");
    _folder.Write("outside.xml", "<secret/>");
    unsigned char* bytes = nullptr;
    size_t length = 0;
    ASSERT_TRUE(_files->LoadAssetData("hosts.xml", bytes, length));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), length), "<hosts/>");
    // The caller owns the buffer and releases it with free, not delete[].
    std::free(bytes);

    for (const char* name : {"missing.xml", "empty.bin", "../outside.xml", "/etc/hostname", "a/../../outside.xml",
             "..\\outside.xml", "", static_cast<const char*>(nullptr)}) {
        // Both outputs start with recognisable values, the address of a local and 77, so a failed
        // load that writes to either is caught.
        unsigned char* untouched = reinterpret_cast<unsigned char*>(&length);
        size_t size = 77;
        EXPECT_FALSE(_files->LoadAssetData(name, untouched, size)) << (name != nullptr ? name : "(null)");
        EXPECT_EQ(untouched, reinterpret_cast<unsigned char*>(&length));
        EXPECT_EQ(size, 77u);
        EXPECT_EQ(_files->LoadXml(name, _QNFileManager::kLocationAssets), nullptr);
    }
}

TEST_F(FileLayer, XmlFromAssetsAndDownloads)
{
    WriteAsset("doc.xml", "<?xml version='1.0'?><root from='assets'><e/></root>");
    _folder.Write("documents/Downloads/doc.xml", "<root from='downloads'/>");
    _folder.Write("caches/doc.xml", "<root from='caches'/>");
    WriteAsset("comment.xml", "<?xml version='1.0'?><!-- nothing else -->");
    WriteAsset("broken.xml", "<root><e></root>");

    // The same file name lies in three folders, and the from attribute tells which one was read.
    // LoadXml hands over ownership, hence the unique_ptr.
    std::unique_ptr<TiXmlElement> packaged(_files->LoadXml("doc.xml", _QNFileManager::kLocationAssets));
    ASSERT_NE(packaged, nullptr);
    EXPECT_STREQ(packaged->Attribute("from"), "assets");
    EXPECT_EQ(packaged->Parent(), nullptr); // a copy without its document
    EXPECT_NE(packaged->FirstChildElement("e"), nullptr);
    std::unique_ptr<TiXmlElement> downloaded(_files->LoadXml("doc.xml", _QNFileManager::kLocationDownloads));
    ASSERT_NE(downloaded, nullptr);
    EXPECT_STREQ(downloaded->Attribute("from"), "downloads");

    // caches/doc.xml exists and is well formed, so null for the caches location comes from the
    // location itself.
    for (int location : {int(_QNFileManager::kLocationResourceManager), int(_QNFileManager::kLocationCaches), 4, -1})
        EXPECT_EQ(_files->LoadXml("doc.xml", location), nullptr) << location;
    // A document without a root element gives null, as does one with a mismatched end tag.
    EXPECT_EQ(_files->LoadXml("comment.xml", _QNFileManager::kLocationAssets), nullptr);
    EXPECT_EQ(_files->LoadXml("broken.xml", _QNFileManager::kLocationAssets), nullptr);
    EXPECT_EQ(_files->LoadXml("../caches/doc.xml", _QNFileManager::kLocationDownloads), nullptr);
    EXPECT_EQ(_QNFileManager::LoadXmlFile(nullptr), nullptr);
    EXPECT_EQ(_QNFileManager::LoadXmlFile(_folder.File("missing.xml").c_str()), nullptr);
}

TEST_F(FileLayer, AssetUrlsComeFromTheSourcesDocument)
{
    EXPECT_EQ(_files->GetAssetUrl("photo", "~2x", ".jpg"), "");
    WriteAsset("sources.xml", "<sources><source name='AssetsUrl' path='https://cdn.example/img/'/></sources>");
    WriteAsset("hosts.xml", "<hosts/>");
    _QNSettings settings;
    settings.LoadDocuments(_QNFileManager::kLocationAssets);
    g_QNSettings = &settings;
    EXPECT_EQ(_files->GetAssetUrl("photo", "~2x", ".jpg"), "https://cdn.example/img/photo~2x.jpg");
    // The settings live in this stack frame, so the global must be cleared before they go. The
    // checks above are EXPECTs, which carry on after a failure, so this line is still reached.
    g_QNSettings = nullptr;
}
