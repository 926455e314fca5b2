/*
 * Decodes a PNG into memory and writes the same rows back unfiltered, over the old file. Rewrite
 * drives it: Load fills a Picture through ReadRows, and Save hands that Picture to WriteRows only
 * when the read is done. Files of other kinds stop after their header is read and stay untouched
 * on disk. libpng reports errors by a jump back into ReadRows or WriteRows, which turn it into a
 * return value, so Load and Save release their handles on one path.
 */
#include "PngRepack.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <vector>

namespace pngrepack {
namespace {

// libpng does not allow its error handler to return, so this jumps to the setjmp of the ReadRows
// or WriteRows that is running.
void Throw(png_structp png, png_const_charp message)
{
    std::fprintf(stderr, "velmora_pngrepack: %s\n", message);
    longjmp(png_jmpbuf(png), 1);
}

// Warnings are dropped, and libpng carries on with the file after them.
void Quiet(png_structp, png_const_charp) {}

// Owned by Rewrite, outside the functions libpng jumps back into, so a jump skips no destructor of
// its vector.
struct Picture
{
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0;
    std::vector<png_byte> pixels;  // rows top first, as stored
    // Bytes in one row: an RGB picture 5 pixels wide has 15.
    std::size_t stride = 0;
};

enum class Read
{
    kDone,
    kLeftAlone,
    kFailed,
};

// Kept free of C++ objects with destructors: libpng jumps back into it on an error.
Read ReadRows(png_structp png, png_infop info, std::FILE* file, Picture& picture)
{
    // Set before the first libpng call here, as a jump needs a live frame to land in. An error in
    // a later call comes back to this line with a value other than 0.
    if (setjmp(png_jmpbuf(png)) != 0)
        return Read::kFailed;
    png_init_io(png, file);
    png_read_info(png, info);
    int interlace = 0;
    png_get_IHDR(png, info, &picture.width, &picture.height, &picture.depth, &picture.colour, &interlace, nullptr,
                 nullptr);
    // With 8-bit samples, no palette and no interlacing, the rows read are the very bytes to write
    // back. WriteRows writes no colour chunks, so a file that has one of these must not go through
    // it.
    const bool plain = picture.depth == 8 && interlace == PNG_INTERLACE_NONE &&
                       (picture.colour == PNG_COLOR_TYPE_GRAY || picture.colour == PNG_COLOR_TYPE_GRAY_ALPHA ||
                        picture.colour == PNG_COLOR_TYPE_RGB || picture.colour == PNG_COLOR_TYPE_RGB_ALPHA) &&
                       !png_get_valid(png, info, PNG_INFO_gAMA | PNG_INFO_cHRM | PNG_INFO_sRGB | PNG_INFO_iCCP |
                                                     PNG_INFO_tRNS | PNG_INFO_sBIT);
    if (!plain || picture.width == 0 || picture.height == 0)
        return Read::kLeftAlone;
    picture.stride = png_get_rowbytes(png, info);
    // A 10 x 4 RGBA picture has a stride of 40 and takes 160 bytes.
    picture.pixels.resize(picture.stride * picture.height);
    for (png_uint_32 row = 0; row < picture.height; ++row)
        png_read_row(png, picture.pixels.data() + picture.stride * row, nullptr);
    // Reads on to the end of the file, so that an error after the last row also fails the read
    // before anything is replaced.
    png_read_end(png, nullptr);
    return Read::kDone;
}

bool WriteRows(png_structp png, png_infop info, std::FILE* file, const Picture& picture)
{
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, picture.width, picture.height, picture.depth, picture.colour, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Must come before the rows are written; otherwise libpng picks the filters itself.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_write_info(png, info);
    for (png_uint_32 row = 0; row < picture.height; ++row)
        png_write_row(png, picture.pixels.data() + picture.stride * row);
    png_write_end(png, info);
    return true;
}

Read Load(const std::string& path, Picture& picture)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
    {
        std::fprintf(stderr, "velmora_pngrepack: cannot open %s\n", path.c_str());
        return Read::kFailed;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Throw, Quiet);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Reached both after a normal return and after a jump, so the cleanup below serves both.
    const Read read = png && info ? ReadRows(png, info, file, picture) : Read::kFailed;
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return read;
}

// Through a file beside the old one, renamed over it once whole.
bool Save(const std::string& path, const Picture& picture)
{
    const std::string fresh = path + ".repack";
    std::FILE* file = std::fopen(fresh.c_str(), "wb");
    if (!file)
    {
        std::fprintf(stderr, "velmora_pngrepack: cannot write %s\n", fresh.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Throw, Quiet);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info && WriteRows(png, info, file, picture);
    png_destroy_write_struct(&png, &info);
    // The file is closed even after a failed write, and a failing close counts too: the last
    // buffered bytes may reach the disk only here.
    ok = std::fclose(file) == 0 && ok;
    if (ok && std::rename(fresh.c_str(), path.c_str()) == 0)
        return true;
    std::remove(fresh.c_str());
    std::fprintf(stderr, "velmora_pngrepack: %s was not rewritten\n", path.c_str());
    return false;
}

}  // namespace

// A failed Save has printed its own message, so only a failed Load goes on to the one below the
// switch.
Result Rewrite(const std::string& path)
{
    Picture picture;
    switch (Load(path, picture))
    {
    case Read::kDone:
        return Save(path, picture) ? Result::kRewritten : Result::kFailed;
    case Read::kLeftAlone:
        return Result::kLeftAlone;
    case Read::kFailed:
        break;
    }
    std::fprintf(stderr, "velmora_pngrepack: %s is not a readable PNG\n", path.c_str());
    return Result::kFailed;
}
}  // namespace pngrepack
