// Arbitrary bytes as a downloaded pack list: loading, merging it over the packaged list and
// checking the packs never crash, and no pack that comes through names a file outside "Downloads".
#include "QNFileManager.h"
#include "QNPackList.h"
#include "QNResourcePack.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// Only the first call does the set-up, through the static's initialiser; later inputs reuse the
// same scratch folder, file manager and packaged list. The three folder variables are set before
// the file manager is created and asked for its downloads path.
std::string Downloads()
{
    static const std::string downloads = [] {
        char pattern[] = "/tmp/velmora-fuzz-packlist-XXXXXX";
        Require(mkdtemp(pattern) != nullptr);
        const std::string root = pattern;
        setenv("VELMORA_DATA_DIR", (root + "/data").c_str(), 1);
        setenv("VELMORA_CACHE_DIR", (root + "/cache").c_str(), 1);
        setenv("VELMORA_ASSET_DIR", (root + "/assets").c_str(), 1);
        _QNFileManager::MakeDirectory((root + "/assets").c_str());
        // A fixed packaged list of one pack holding one file. It never depends on the input, which
        // is why Load(1) below is required to succeed.
        std::ofstream(root + "/assets/" + _QNPackList::GetFileName())
            << "<packlist version=\"2\"><pack name=\"settings\" file=\"s.zip\" hash=\"h\" size=\"10\">"
               "<file name=\"sources.xml\" hash=\"d\"/></pack></packlist>";
        g_QNFileManager = new _QNFileManager();
        const std::string folder = g_QNFileManager->GetDownloadsPath().get();
        _QNFileManager::MakeDirectory(folder.c_str());
        return folder;
    }();
    return downloads;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string downloads = Downloads();
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // Load(3) runs. Opening it truncates the file, so a short input keeps no tail of a longer one
    // before it.
    std::ofstream(downloads + "/" + _QNPackList::GetFileName(), std::ios::binary)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    _QNPackList packaged;
    Require(packaged.Load(1));
    _QNPackList downloaded;
    // A list that does not load is not merged, and the checks below then see the packaged packs
    // alone.
    if (downloaded.Load(3))
        packaged.Merge(downloaded);
    std::vector<_QNResourcePack*> invalid;
    packaged.CollectInvalid(invalid, downloads);
    for (const auto& [name, pack] : packaged.GetPacks()) {
        // A pack may have no file name of its own, but the name of each file listed inside it must
        // pass.
        Require(pack->GetFile().empty() || IsSafeResourceName(pack->GetFile()));
        for (const auto& [file, digest] : pack->GetFiles())
            Require(IsSafeResourceName(file));
        Require(pack->GetSize() >= 0);
    }
    packaged.GetFileLocation("sources.xml");
    return 0;
}
