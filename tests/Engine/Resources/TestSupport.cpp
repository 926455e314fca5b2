/*
 * Builds real zip archives through minizip and moves whole files to and from strings, so that
 * archive tests can set up input and compare results byte by byte.
 */
#include "TestSupport.h"

#include <minizip/zip.h>

#include <fstream>
#include <sstream>

namespace testsupport
{
void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    // A failed ASSERT leaves only this function, so the calling test goes on unless it checks for
    // itself.
    ASSERT_NE(zip, nullptr);
    for (const ZipEntry& entry : entries)
    {
        zip_fileinfo info{};
        info.tmz_date.tm_year = 1980;
        info.tmz_date.tm_mday = 1;
        // The Unix mode sits in the upper 16 bits: 0100644 is a regular file and becomes
        // 0x81A40000, while 0120777 marks a symbolic link, whose content is the link's target.
        info.external_fa = (entry.symlink ? 0120777u : 0100644u) << 16;
        // Version made by: host 3 (Unix) in the high byte.
        ASSERT_EQ(zipOpenNewFileInZip4_64(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                          Z_DEFAULT_COMPRESSION, 0, -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY,
                                          nullptr, 0, (3 << 8) | 20, 0, 0),
                  ZIP_OK);
        if (!entry.content.empty())
            zipWriteInFileInZip(zip, entry.content.data(), static_cast<unsigned>(entry.content.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}
} // namespace testsupport
