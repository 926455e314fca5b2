// Arbitrary bytes as the secret file store's "keychain.json": a look-up never crashes, and the
// next store always works and reads back, whatever was there (damage is moved aside).
#include "KeychainWrapper.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace {

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

const std::string& Folder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/velmora-fuzz-keychain-XXXXXX";
        Require(mkdtemp(pattern) != nullptr);
        const std::string path = std::string(pattern) + "/private";
        setenv("VELMORA_KEYCHAIN_DIR", path.c_str(), 1);
        KeychainWrapper::Reset();
        Require(KeychainWrapper::UsesFileStore());
        return path;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& folder = Folder();
    ::mkdir(folder.c_str(), 0700);
    std::remove((folder + "/keychain.json.corrupt").c_str());
    std::ofstream(folder + "/keychain.json", std::ios::binary).write(reinterpret_cast<const char*>(data),
                                                                       static_cast<std::streamsize>(size));
    int error = 0;
    KeychainWrapper::GetPassword("token", "vlm", nullptr, &error);
    Require(KeychainWrapper::StoreUsername("token", "fresh", "vlm", nullptr, true, &error));
    Require(KeychainWrapper::GetPassword("token", "vlm", nullptr, &error).value_or("") == "fresh");
    return 0;
}
