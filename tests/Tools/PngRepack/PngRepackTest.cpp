/*
 * Runs the repacking tool as a separate process on PNG files made here and checks what it did to
 * them. A Shape describes a picture, Pattern() computes its samples and WritePicture() encodes
 * them through libpng with adaptive row filters. Repack() then rewrites the files in place, and
 * the tests compare before and after, either as decoded pixels (Decode) or as raw bytes (Bytes).
 * Plain 8-bit pictures must keep their pixels and end with unfiltered rows, others must stay byte
 * for byte the same, and unreadable ones must fail the run without stopping it.
 */
#include <gtest/gtest.h>

#include "PngRowFilters.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// The tests fill this by position, so the order of the fields matters: a new field belongs at the
// end, or the flags in the shape tables shift.
struct Shape
{
    const char* name;
    int colour;  // PNG_COLOR_TYPE_*
    int depth = 8;
    int width = 37, height = 5;
    bool gamma = false;
    bool interlaced = false;
    bool transparentKey = false;
};

// Samples per pixel. A palette picture stores one index for each pixel, so it counts as one
// channel, and the default case is RGB with alpha.
int Channels(int colour)
{
    switch (colour)
    {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    default:
        return 4;
    }
}

// Smooth ramps with a step in them: adaptive filtering picks Sub, Up or Paeth on such rows.
std::vector<png_byte> Pattern(const Shape& shape)
{
    // Whole bytes per sample only: depth must be 8 or 16. For example 37 pixels of 16-bit RGB take
    // 37 * 3 * 2 = 222 bytes a row.
    const std::size_t stride = static_cast<std::size_t>(shape.width) * Channels(shape.colour) * (shape.depth / 8);
    std::vector<png_byte> pixels(stride * shape.height);
    for (std::size_t i = 0; i < pixels.size(); ++i)
    {
        const std::size_t row = i / stride, column = i % stride;
        // Palette indexes stay within 0 to 3 because WriteRows() defines four colours. Other
        // samples wrap at 256: row 4, column 147 gives 36 + 441 + 80 = 557, stored as 45.
        pixels[i] = static_cast<png_byte>(shape.colour == PNG_COLOR_TYPE_PALETTE ? (row + column) % 4
                                                                                 : row * 9 + column * 3 + (column > 20 ? 80 : 0));
    }
    return pixels;
}

// Kept free of C++ objects with destructors: libpng jumps back into it on an error.
bool WriteRows(png_structp png, png_infop info, std::FILE* file, const Shape& shape, const png_byte* pixels,
               std::size_t stride)
{
    // An error in a libpng call below lands here again with a nonzero value. Returning false
    // leaves the clean-up to WritePicture(), which owns the file and the structs.
    if (setjmp(png_jmpbuf(png)) != 0)
        return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(shape.width), static_cast<png_uint_32>(shape.height), shape.depth,
                 shape.colour, shape.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Lets libpng choose a filter for each row. Without filtered rows in the input, the tests
    // could not show that repacking removes them.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_color palette[4] = {{0, 0, 0}, {200, 10, 10}, {10, 200, 10}, {10, 10, 200}};
    if (shape.colour == PNG_COLOR_TYPE_PALETTE)
        png_set_PLTE(png, info, palette, 4);
    if (shape.gamma)
        png_set_gAMA(png, info, 1.0 / 2.2);
    // The zeroed key marks grey sample 0 as the transparent one, which adds a tRNS chunk to a
    // picture that has no alpha channel.
    png_color_16 key{};
    if (shape.transparentKey)
        png_set_tRNS(png, info, nullptr, 0, &key);
    png_write_info(png, info);
    // Interlace handling answers with the seven Adam7 passes. Each pass is given every full row,
    // and libpng picks out the pixels that belong to it.
    const int passes = shape.interlaced ? png_set_interlace_handling(png) : 1;
    for (int pass = 0; pass < passes; ++pass)
        for (int row = 0; row < shape.height; ++row)
            png_write_row(png, pixels + stride * static_cast<std::size_t>(row));
    png_write_end(png, info);
    return true;
}

// Returns void because the ASSERT macros need it. A failure ends only this function, so the
// calling test carries on.
void WritePicture(const fs::path& path, const Shape& shape)
{
    const std::vector<png_byte> pixels = Pattern(shape);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const bool written =
        WriteRows(png, info, file, shape, pixels.data(), pixels.size() / static_cast<std::size_t>(shape.height));
    // Freed and closed before the result is asserted, since a failed assertion returns at once and
    // would leak both. Closing also flushes the picture to disk for the tool to read.
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    ASSERT_TRUE(written) << path;
}

std::string Bytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The picture as 8-bit RGBA, with its header's size, colour type and depth.
struct Decoded
{
    png_uint_32 width = 0, height = 0, format = 0;
    std::vector<png_byte> rgba;
};

// Leaves rgba empty when the header or the pixels cannot be read, and the caller checks for that.
Decoded Decode(const fs::path& path)
{
    Decoded decoded;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return decoded;
    decoded.width = image.width;
    decoded.height = image.height;
    // Taken before the next line asks for RGBA output, which overwrites the format found in the
    // header.
    decoded.format = image.format;
    image.format = PNG_FORMAT_RGBA;
    decoded.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, decoded.rgba.data(), 0, nullptr))
        decoded.rgba.clear();
    return decoded;
}

// Passes all the files to one run of the tool and returns its exit code, or -1 if the shell did
// not exit normally. The tool's error output is dropped.
int Repack(const std::vector<fs::path>& files)
{
    std::string command = VELMORA_PNGREPACK;
    for (const fs::path& file : files)
        command += " '" + file.string() + "'";
    command += " 2>/dev/null";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PngRepack : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so it needs a writable string, which afterwards holds
        // the real folder name.
        std::string pattern = ::testing::TempDir() + "/pngrepack_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    // Nothing beside the pictures: the temporary file of each rewrite is gone.
    void ExpectOnly(std::size_t count)
    {
        std::size_t found = 0;
        for (const auto& entry : fs::directory_iterator(folder))
        {
            ++found;
            EXPECT_EQ(entry.path().string().find(".repack"), std::string::npos) << entry.path();
        }
        EXPECT_EQ(found, count);
    }

    fs::path folder;
};

TEST_F(PngRepack, PlainPicturesKeepTheirPixelsAndLoseTheirRowFilters)
{
    // The filter check below uses files[3], the 37 by 5 rgba picture, so keep that entry fourth.
    const Shape shapes[] = {
        {"grey", PNG_COLOR_TYPE_GRAY},
        {"grey_alpha", PNG_COLOR_TYPE_GRAY_ALPHA},
        {"rgb", PNG_COLOR_TYPE_RGB},
        {"rgba", PNG_COLOR_TYPE_RGB_ALPHA},
        {"rgba_1x1", PNG_COLOR_TYPE_RGB_ALPHA, 8, 1, 1},
        {"rgb_tall", PNG_COLOR_TYPE_RGB, 8, 3, 64},
    };
    std::vector<fs::path> files;
    std::vector<Decoded> before;
    for (const Shape& shape : shapes)
    {
        files.push_back(folder / (std::string(shape.name) + ".png"));
        WritePicture(files.back(), shape);
        before.push_back(Decode(files.back()));
        ASSERT_FALSE(before.back().rgba.empty()) << shape.name;
    }
    // The fixture's pictures do use filters, or the check below would prove nothing.
    const std::vector<int> adaptive = RowFilters(files[3], 37, 5, 4);
    // One filter type for each of the five rows. Type 0 means no filter, so fewer than five zeros
    // shows that some row was filtered.
    ASSERT_EQ(adaptive.size(), 5u);
    EXPECT_NE(std::count(adaptive.begin(), adaptive.end(), 0), 5);

    ASSERT_EQ(Repack(files), 0);
    for (std::size_t i = 0; i < files.size(); ++i)
    {
        SCOPED_TRACE(shapes[i].name);
        const Decoded after = Decode(files[i]);
        EXPECT_EQ(after.width, before[i].width);
        EXPECT_EQ(after.height, before[i].height);
        // Equal pixels alone would not notice a change of colour type, such as grey stored as RGB,
        // because both decode to the same RGBA.
        EXPECT_EQ(after.format, before[i].format);
        EXPECT_TRUE(after.rgba == before[i].rgba);
        EXPECT_EQ(RowFilters(files[i], shapes[i].width, shapes[i].height, Channels(shapes[i].colour)),
                  std::vector<int>(static_cast<std::size_t>(shapes[i].height), 0));
    }
    ExpectOnly(files.size());
}

TEST_F(PngRepack, PicturesWithColourChunksOrOtherPixelsAreLeftAsTheyAre)
{
    // After the height, the flags are gamma, interlaced and transparentKey, in that order.
    const Shape shapes[] = {
        {"gamma", PNG_COLOR_TYPE_RGB_ALPHA, 8, 37, 5, true},
        {"transparent_key", PNG_COLOR_TYPE_GRAY, 8, 37, 5, false, false, true},
        {"sixteen_bits", PNG_COLOR_TYPE_RGB, 16},
        {"palette", PNG_COLOR_TYPE_PALETTE},
        {"interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, 37, 5, false, true},
    };
    std::vector<fs::path> files;
    for (const Shape& shape : shapes)
    {
        files.push_back(folder / (std::string(shape.name) + ".png"));
        WritePicture(files.back(), shape);
    }
    // Raw bytes rather than pixels: a rewrite that kept the picture but dropped a chunk would
    // still be caught.
    std::vector<std::string> before;
    for (const fs::path& file : files)
        before.push_back(Bytes(file));
    ASSERT_EQ(Repack(files), 0);
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_TRUE(Bytes(files[i]) == before[i]) << shapes[i].name;
    ExpectOnly(files.size());
}

TEST_F(PngRepack, AFileItCannotReadFailsTheRunButNotTheOthers)
{
    const fs::path good = folder / "good.png", text = folder / "text.png", cut = folder / "cut.png";
    WritePicture(good, {"good", PNG_COLOR_TYPE_RGB_ALPHA});
    WritePicture(cut, {"cut", PNG_COLOR_TYPE_RGB_ALPHA});
    const std::string whole = Bytes(cut);
    // Half of a real PNG still opens with a valid signature, so it fails later in reading than the
    // text file does.
    std::ofstream(cut, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
    std::ofstream(text) << "not a picture\n";
    const std::string textBefore = Bytes(text), cutBefore = Bytes(cut);

    // The good picture stands between unreadable ones, so the tool has to go on after a failure to
    // reach it, and still report the failure at the end.
    EXPECT_NE(Repack({text, good, cut, folder / "missing.png"}), 0);
    EXPECT_EQ(Bytes(text), textBefore);
    EXPECT_EQ(Bytes(cut), cutBefore);
    EXPECT_FALSE(fs::exists(folder / "missing.png"));
    EXPECT_EQ(RowFilters(good, 37, 5, 4), std::vector<int>(5, 0));
    // The text, the good picture and the cut one. The missing file must not have been created.
    ExpectOnly(3);
}

}  // namespace
