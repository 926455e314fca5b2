/*
 * Tests image decoding and encoding, the search for device variants of a file name, and the life
 * of textures and atlases, on real files and real GL textures. Helpers at the top write flat
 * pictures or have libpng and libjpeg encode patterned ones, so decoders are checked against bytes
 * the codec under test did not make. The texture tests follow a picture from its file, through a
 * waiting state, to decoding and upload on the first GetName or draw, and then to a purge. Image
 * folders and the device profile are shared by the whole process, so each test sets the folders or
 * profile it depends on before its first lookup.
 */
#include "DeviceClass.h"
#include "ImageCodec.h"
#include "PngRowFilters.h"
#include "QNGUIImage.h"
#include "QNResourcePack.h"
#include "QNTexture2D.h"
#include "QNTextureManager.h"
#include "SceneHost.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
// jpeglib.h needs FILE and size_t first.
#include <jpeglib.h>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// A fresh folder for each use, so files of an earlier run never leak into a lookup.
std::string MakeFolder(const std::string& name)
{
    // mkdtemp wants the name to end in six X characters and overwrites them in place, hence the
    // writable copy closed by a NUL.
    std::string pattern = ::testing::TempDir() + "/" + name + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    // On failure the pattern itself comes back, a folder that was not created, so the test fails
    // later at its first file there.
    return made ? made : pattern;
}

// Binary mode keeps the bytes as given. An existing file is replaced, which the tests use to
// change an atlas or a twin picture between two loads.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Writes one flat colour with straight alpha; premultiplying is left to the decoder. The assertion
// needs a void function and ends only this helper, so the calling test runs on after a failure.
void WritePng(const std::string& path, int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
    std::vector<std::uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = r;
        rgba[i + 1] = g;
        rgba[i + 2] = b;
        rgba[i + 3] = a;
    }
    ASSERT_TRUE(ImageCodec::WritePng(path, rgba.data(), w, h));
}

// Builds a profile and makes it current for the process. ClassifyDevice follows SetDeviceProfile
// so that what it derives matches the new profile. A test that calls this must put the default
// back, as DownloadLookup does in TearDown.
void UseProfile(bool tablet, int scale)
{
    DeviceProfile profile;
    std::string error;
    ASSERT_TRUE(MakeDeviceProfile(tablet ? "tablet" : "phone", scale, "", profile, error)) << error;
    SetDeviceProfile(profile);
    ClassifyDevice();
}

TEST(ImageCodec, DecodesPngToPremultipliedRgbaAndRefusesDamage)
{
    std::string dir = MakeFolder("codec");
    WritePng(dir + "/half.png", 2, 1, 200, 100, 50, 128);
    DecodedImage image;
    ASSERT_TRUE(ImageCodec::DecodeFile(dir + "/half.png", image));
    EXPECT_EQ(image.width, 2);
    EXPECT_TRUE(image.hasAlpha);
    // Red is multiplied by alpha and rounded to nearest: 200 * 128 = 25600, plus 127 is 25727, and
    // divided by 255 gives 100. Alpha itself stays 128.
    EXPECT_EQ(image.pixels[0], (200 * 128 + 127) / 255);
    EXPECT_EQ(image.pixels[3], 128);

    std::ifstream in(dir + "/half.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Eight bytes leave only the PNG signature, 30 end inside the checksum of the header chunk
    // (which runs to byte 33), and half the file loses the tail.
    for (std::size_t cut : {std::size_t(8), std::size_t(30), bytes.size() / 2})
    {
        std::string damaged = bytes.substr(0, cut);
        EXPECT_FALSE(ImageCodec::Decode(reinterpret_cast<const std::uint8_t*>(damaged.data()), damaged.size(), image))
            << cut;
    }
    std::string flipped = bytes;
    // Byte 20 is the top byte of the height, after 8 bytes of signature, 4 of length, 4 of type
    // and 4 of width, so a height of 1 would read as 0x40000001.
    flipped[20] ^= 0x40;  // the header's checksum no longer matches
    EXPECT_FALSE(ImageCodec::Decode(reinterpret_cast<const std::uint8_t*>(flipped.data()), flipped.size(), image));
    // The first bytes mark a JPEG, but no valid segment follows. The escape \xE0 ends before the g
    // because g is no hex digit.
    std::string jpegHeaderOnly = "\xFF\xD8\xFF\xE0garbage-after-the-marker";
    EXPECT_FALSE(ImageCodec::Decode(reinterpret_cast<const std::uint8_t*>(jpegHeaderOnly.data()),
                                    jpegHeaderOnly.size(), image));
    // No bytes at all must give a plain refusal, without the null pointer being read.
    EXPECT_FALSE(ImageCodec::Decode(nullptr, 0, image));
}

// A JPEG encoded by libjpeg itself: a gradient, or plain grey of the level given.
std::vector<std::uint8_t> EncodeJpeg(int w, int h, int grey = -1)
{
    // Three bytes a pixel, with no alpha. A negative grey selects the gradient, whose values wrap
    // at 256 when cast to a byte.
    std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<unsigned char>(grey >= 0 ? static_cast<std::size_t>(grey) : (i * 7) / 3);
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output itself and may move it while it grows, so out and size are read
    // only after jpeg_finish_compress.
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so in_color_space must be set before this
    // call.
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        // One row is handed over at a time. libjpeg advances next_scanline itself, which is what
        // ends the loop.
        JSAMPROW row = &rgb[static_cast<std::size_t>(info.next_scanline) * static_cast<std::size_t>(w) * 3];
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The buffer from jpeg_mem_dest belongs to the caller and comes from malloc, so it is copied
    // first and then released with free.
    std::vector<std::uint8_t> bytes(out, out + size);
    free(out);
    return bytes;
}

TEST(ImageCodec, DecodesJpegAsOpaque)
{
    const int w = 16, h = 8;
    std::vector<std::uint8_t> bytes = EncodeJpeg(w, h, 128);
    DecodedImage image;
    ASSERT_TRUE(ImageCodec::Decode(bytes.data(), bytes.size(), image));
    EXPECT_EQ(image.width, w);
    EXPECT_EQ(image.height, h);
    EXPECT_FALSE(image.hasAlpha);
    EXPECT_EQ(image.pixels[3], 255);
    // JPEG is lossy, so the grey may come back a step or two away from 128.
    EXPECT_NEAR(image.pixels[0], 128, 2);
    // A truncated JPEG fails cleanly.
    EXPECT_FALSE(ImageCodec::Decode(bytes.data(), bytes.size() / 3, image));
}

// A picture with a gradient, a transparent stripe and a half-transparent one, encoded by libpng in
// the given layout.
std::vector<std::uint8_t> EncodePng(int w, int h, png_uint_32 format)
{
    // The source is built as straight RGBA whatever the target layout, and is cut down to that
    // layout's channels further on.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            // The products wrap at 256 on large pictures, which is fine here: the pixels need only
            // vary, and the tests compare two decodings of the same file.
            p[0] = static_cast<std::uint8_t>(x * 7 + y);
            p[1] = static_cast<std::uint8_t>(y * 3);
            p[2] = static_cast<std::uint8_t>(x ^ y);
            // The stripes repeat every five columns: column 0 is transparent, column 1 has alpha
            // 77, and columns 2 to 4 are opaque.
            p[3] = x % 5 == 0 ? 0 : x % 5 == 1 ? 77 : 255;
        }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    std::vector<std::uint8_t> bytes;
    // The picture is given as RGBA; libpng stores it in the layout asked for.
    png_image stored = image;
    // Only the format differs from the RGBA description. PNG_IMAGE_SIZE then gives the buffer size
    // for that layout, for example two bytes a pixel for grey and alpha.
    stored.format = format;
    std::vector<std::uint8_t> converted(PNG_IMAGE_SIZE(stored));
    const int channels = PNG_IMAGE_PIXEL_CHANNELS(format);
    // i steps over RGBA pixels and j over stored ones. With two channels the second is taken from
    // byte 3, the alpha; otherwise the first channels are copied in order, so plain grey takes the
    // red value.
    for (std::size_t i = 0, j = 0; i < rgba.size(); i += 4, j += channels)
        for (int c = 0; c < channels; ++c)
            converted[j + c] = rgba[i + (channels == 2 && c == 1 ? 3 : c)];
    // The first pass only measures the encoded size. An empty vector tells the caller that
    // encoding failed, which is why the tests check for it.
    if (!png_image_write_get_memory_size(stored, size, 0, converted.data(), 0, nullptr))
        return bytes;
    bytes.resize(size);
    if (!png_image_write_to_memory(&stored, bytes.data(), &size, 0, converted.data(), 0, nullptr))
        bytes.clear();
    // libpng puts the number of bytes it wrote into size, so the vector is trimmed to the real
    // length.
    bytes.resize(size);
    return bytes;
}

// Puts the bands together again as RGBA, checking they come in order and cover the picture once.
struct Assembled : ImageCodec::BandSink
{
    // nextRow is the row the next band must start at, and so also the number of rows received. A
    // sink serves one decoding: Begin does not reset nextRow or bands.
    int width = 0, height = 0, channels = 0, nextRow = 0, bands = 0;
    bool refuse = false;
    std::vector<std::uint8_t> pixels;
    bool Begin(int w, int h, int c) override
    {
        width = w;
        height = h;
        channels = c;
        pixels.clear();
        // Returning false tells the decoder to stop before the first band; DecodeInBands then
        // reports kFailed.
        return !refuse;
    }
    void Band(const std::uint8_t* band, int firstRow, int rowCount) override
    {
        // A gap, an overlap or a band out of order shows here, because each band must start where
        // the previous one ended.
        EXPECT_EQ(firstRow, nextRow);
        nextRow = firstRow + rowCount;
        ++bands;
        const std::size_t count = static_cast<std::size_t>(width) * rowCount;
        for (std::size_t i = 0; i < count; ++i)
        {
            // Bands are tightly packed, with no padding between rows. Two channels are widened by
            // repeating the grey, so (90, 128) becomes (90, 90, 90, 128); any other layout is read
            // as four bytes a pixel.
            const std::uint8_t* p = band + i * channels;
            if (channels == 2)
                pixels.insert(pixels.end(), {p[0], p[0], p[0], p[1]});
            else
                pixels.insert(pixels.end(), p, p + 4);
        }
    }
};

TEST(ImageCodec, BandsGiveWhatWholeDecodingGives)
{
    // Stands in the format column for a picture that EncodeJpeg makes instead of EncodePng.
    constexpr png_uint_32 kJpeg = ~0u;  // no PNG layout
    // Here channels is what the sink is told, not what the file stores: opaque RGB arrives as four
    // channels, while grey with alpha stays at two. Plain grey is turned down for banding.
    struct Case
    {
        const char* name;
        int w, h;
        png_uint_32 format;
        ImageCodec::BandResult result;
        int channels;
    } cases[] = {
        {"rgba in several bands", 300, 700, PNG_FORMAT_RGBA, ImageCodec::BandResult::kDone, 4},
        {"wide rgba", 8000, 40, PNG_FORMAT_RGBA, ImageCodec::BandResult::kDone, 4},
        {"opaque rgb", 33, 17, PNG_FORMAT_RGB, ImageCodec::BandResult::kDone, 4},
        {"grey and alpha in several bands", 600, 1000, PNG_FORMAT_GA, ImageCodec::BandResult::kDone, 2},
        {"grey", 20, 20, PNG_FORMAT_GRAY, ImageCodec::BandResult::kNotBanded, 0},
        {"jpeg", 500, 600, kJpeg, ImageCodec::BandResult::kDone, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> bytes = c.format == kJpeg ? EncodeJpeg(c.w, c.h) : EncodePng(c.w, c.h, c.format);
        ASSERT_FALSE(bytes.empty());
        Assembled sink;
        bool hasAlpha = false;
        ASSERT_EQ(ImageCodec::DecodeInBands(bytes.data(), bytes.size(), sink, hasAlpha), c.result);
        // A picture that is not banded must be turned down before any band is sent, so that a
        // caller can fall back to decoding it whole.
        if (c.result != ImageCodec::BandResult::kDone)
        {
            EXPECT_EQ(sink.bands, 0);
            continue;
        }
        DecodedImage whole;
        ASSERT_TRUE(ImageCodec::Decode(bytes.data(), bytes.size(), whole));
        // Whole decoding is the reference: the reassembled bands must match it byte for byte,
        // including the premultiplied colours and the alpha flag.
        EXPECT_EQ(sink.width, whole.width);
        EXPECT_EQ(sink.channels, c.channels);
        EXPECT_EQ(sink.nextRow, whole.height);
        EXPECT_EQ(hasAlpha, whole.hasAlpha);
        EXPECT_TRUE(sink.pixels == whole.pixels);
        // The limit is 40 rows because the wide case has just 40, yet its 8000 * 40 * 4 = 1280000
        // bytes must still be split. The 17-row picture may come in one band.
        if (c.h >= 40)
        {
            EXPECT_GT(sink.bands, 1);
        }
    }
}

TEST(ImageCodec, DamagedOrRefusedBandsFail)
{
    std::vector<std::uint8_t> bytes = EncodePng(64, 64, PNG_FORMAT_RGBA);
    ASSERT_FALSE(bytes.empty());
    bool hasAlpha = false;
    // Forty bytes hold the whole header (8 + 25 = 33) and the start of the next chunk, so the size
    // is known but the pixels are missing; half the file breaks off later.
    for (std::size_t cut : {std::size_t(40), bytes.size() / 2})
    {
        Assembled sink;
        EXPECT_EQ(ImageCodec::DecodeInBands(bytes.data(), cut, sink, hasAlpha), ImageCodec::BandResult::kFailed) << cut;
    }
    // The file is sound here; the sink's own refusal has to end the decoding, with no band
    // delivered.
    Assembled refusing;
    refusing.refuse = true;
    EXPECT_EQ(ImageCodec::DecodeInBands(bytes.data(), bytes.size(), refusing, hasAlpha), ImageCodec::BandResult::kFailed);
    EXPECT_EQ(refusing.bands, 0);
    std::vector<std::uint8_t> jpeg = EncodeJpeg(64, 64);
    Assembled cutJpeg;
    // 200 bytes of this JPEG end in the tables, before any pixel data.
    EXPECT_EQ(ImageCodec::DecodeInBands(jpeg.data(), 200, cutJpeg, hasAlpha), ImageCodec::BandResult::kFailed);
    // An unknown kind of file gives kNotBanded rather than kFailed, which keeps "not for this
    // path" apart from "damaged".
    const std::string gif = "GIF89a is no kind of ours";
    Assembled other;
    EXPECT_EQ(ImageCodec::DecodeInBands(reinterpret_cast<const std::uint8_t*>(gif.data()), gif.size(), other, hasAlpha),
              ImageCodec::BandResult::kNotBanded);
}

// The size comes from the frame header whatever segments stand before it; bytes that end before
// it, a side over the limit, a broken segment or another kind of file give none.
TEST(ImageCodec, ReadsAJpegsSizeFromItsHead)
{
    const std::vector<std::uint8_t> jpeg = EncodeJpeg(37, 5);
    std::size_t frame = 0;
    // Looks for FF C0, the marker of a baseline frame header, starting behind the two-byte start
    // marker. Zero doubles as "not found yet", since the frame cannot stand there.
    for (std::size_t i = 2; i + 1 < jpeg.size() && frame == 0; ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0)
            frame = i;
    ASSERT_GT(frame, 2u);
    // Gives a copy with another width. From the marker on come 2 bytes of marker, 2 of length, 1
    // of precision and 2 of height, so the width lies at offsets 7 and 8, high byte first.
    auto withSide = [&](int width) {
        std::vector<std::uint8_t> bytes = jpeg;
        bytes[frame + 7] = static_cast<std::uint8_t>(width >> 8);
        bytes[frame + 8] = static_cast<std::uint8_t>(width & 0xFF);
        return bytes;
    };
    std::vector<std::uint8_t> brokenSegment = jpeg;
    // Bytes 0 to 3 are the start marker and the first segment's marker, so 4 and 5 hold that
    // segment's length. The length counts its own two bytes, which makes 2 the smallest valid
    // value.
    brokenSegment[4] = 0;
    brokenSegment[5] = 1;  // the first segment after the start claims a length of 1
    // Puts two extra FF bytes between the start marker and the first segment, which the JPEG
    // format allows as padding before a marker.
    std::vector<std::uint8_t> fillBytes = {0xFF, 0xD8, 0xFF, 0xFF};
    fillBytes.insert(fillBytes.end(), jpeg.begin() + 2, jpeg.end());
    // The cuts are exact: nine bytes from the frame marker end with the last byte of the width,
    // and six end between the two bytes of the height.
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> bytes;
        bool read;
        int width, height;
    } cases[] = {
        {"whole", jpeg, true, 37, 5},
        {"only the head up to the frame's size", {jpeg.begin(), jpeg.begin() + static_cast<long>(frame) + 9}, true, 37, 5},
        {"fill bytes before a segment", fillBytes, true, 37, 5},
        {"cut inside the frame header", {jpeg.begin(), jpeg.begin() + static_cast<long>(frame) + 6}, false, 0, 0},
        {"cut before the frame header", {jpeg.begin(), jpeg.begin() + static_cast<long>(frame)}, false, 0, 0},
        {"widest allowed", withSide(ImageCodec::kMaxSide), true, ImageCodec::kMaxSide, 5},
        {"too wide", withSide(ImageCodec::kMaxSide + 1), false, 0, 0},
        {"no width", withSide(0), false, 0, 0},
        {"a segment too short", brokenSegment, false, 0, 0},
        {"a png", EncodePng(4, 4, PNG_FORMAT_RGBA), false, 0, 0},
        {"only the start marker", {0xFF, 0xD8, 0xFF}, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        // Starting from -1 makes sure that a successful read has really set both values. After a
        // refusal they are not looked at.
        int width = -1, height = -1;
        EXPECT_EQ(ImageCodec::ReadJpegSize(c.bytes.data(), c.bytes.size(), width, height), c.read) << c.name;
        if (c.read)
        {
            EXPECT_EQ(width, c.width) << c.name;
            EXPECT_EQ(height, c.height) << c.name;
        }
    }
}

// Either row filter gives back the written pixels, in both layouts and at awkward sizes; a file
// that cannot be written is reported and leaves nothing behind.
TEST(ImageCodec, WrittenPngsReadBackAsWritten)
{
    const std::string folder = MakeFolder("written");
    for (const ImageCodec::RowFilter filter : {ImageCodec::RowFilter::kAdaptive, ImageCodec::RowFilter::kNone})
        for (const bool greyAlpha : {false, true})
            for (const auto& [w, h] : {std::pair{1, 1}, std::pair{37, 5}, std::pair{3, 64}})
            {
                std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
                // The pattern gives low alphas next to bright colours, pixels that premultiplying
                // would change for good.
                for (std::size_t i = 0; i < rgba.size(); ++i)
                    rgba[i] = static_cast<std::uint8_t>((i * 131 + i / 7) % 256);
                // Grey pictures need red, green and blue equal beforehand, because only one of
                // them is stored and the comparison below is against full RGBA.
                if (greyAlpha)
                    for (std::size_t i = 0; i < rgba.size(); i += 4)
                        rgba[i + 1] = rgba[i + 2] = rgba[i];
                const std::string path = folder + "/p.png";
                const bool written = greyAlpha ? ImageCodec::WriteGreyAlphaPng(path, rgba.data(), w, h, filter)
                                               : ImageCodec::WritePng(path, rgba.data(), w, h, filter);
                const std::string what = (filter == ImageCodec::RowFilter::kNone ? "unfiltered " : "adaptive ") +
                                         std::string(greyAlpha ? "grey " : "rgba ") + std::to_string(w) + "x" +
                                         std::to_string(h);
                ASSERT_TRUE(written) << what;
                int readW = 0, readH = 0;
                std::vector<std::uint8_t> back;
                // Read back without premultiplying, since rounding with a small alpha would lose
                // colour and the comparison could not be exact.
                ASSERT_TRUE(ImageCodec::ReadPngStraight(path, readW, readH, back)) << what;
                EXPECT_EQ(readW, w) << what;
                EXPECT_EQ(readH, h) << what;
                EXPECT_EQ(back, rgba) << what;
                // One filter number for each row, taken from the file itself. The pixels alone
                // could not show it, as either filter setting decodes to the same picture.
                const std::vector<int> filters = RowFilters(path, w, h, greyAlpha ? 2 : 4);
                ASSERT_EQ(filters.size(), static_cast<std::size_t>(h)) << what;
                // Only the unfiltered setting promises particular numbers. The adaptive one may
                // choose any filter for a row, 0 included.
                if (filter == ImageCodec::RowFilter::kNone)
                {
                    EXPECT_EQ(filters, std::vector<int>(static_cast<std::size_t>(h), 0)) << what << ": every row unfiltered";
                }
            }
    for (const ImageCodec::RowFilter filter : {ImageCodec::RowFilter::kAdaptive, ImageCodec::RowFilter::kNone})
    {
        const std::vector<std::uint8_t> pixel(4, 9);
        // The first refusal comes from a folder that does not exist, the second from a width of
        // zero.
        EXPECT_FALSE(ImageCodec::WritePng(folder + "/no/such/folder.png", pixel.data(), 1, 1, filter));
        EXPECT_FALSE(ImageCodec::WritePng(folder + "/empty.png", pixel.data(), 0, 1, filter));
        EXPECT_FALSE(std::ifstream(folder + "/empty.png").good()) << "nothing is left of a refused picture";
    }
}

// Looks names up in a fresh, empty download folder, so a test sees only the files it has made
// itself.
struct DownloadLookup : ::testing::Test
{
    std::string downloads = MakeFolder("downloads");
    // The third folder is the one searched for location 3, the location Found asks for.
    void SetUp() override { _QNTexture2D::SetFolders({"", "", downloads}); }
    // UseProfile changes the profile for the whole process, so the default is put back for the
    // tests that run afterwards.
    void TearDown() override
    {
        SetDeviceProfile(DefaultDeviceProfile());
        ClassifyDevice();
    }
    // The content is no picture at all: the lookup goes by names and does not open what it finds.
    void Touch(const std::string& name) { WriteFile(downloads + "/" + name, "x"); }
    // Cuts off the folder and its slash, so that expectations name only the chosen variant; an
    // empty answer means nothing was found.
    std::string Found(const std::string& name)
    {
        std::string path = _QNTexture2D::FindImageFile(name, 3);
        return path.empty() ? "" : path.substr(downloads.size() + 1);
    }
};

TEST_F(DownloadLookup, TriesTheDeviceVariantsInOrder)
{
    // Files are added from the weakest match to the strongest and none is removed, so each new
    // answer proves that the new file beats those before it.
    UseProfile(false, 2);
    Touch("board~2x~phone.png");
    EXPECT_EQ(Found("board.png"), "board~2x~phone.png");
    Touch("board~2x.png");
    EXPECT_EQ(Found("board.png"), "board~2x.png");
    Touch("board.png");
    EXPECT_EQ(Found("board.png"), "board.png");

    UseProfile(false, 3);
    // The scale goes in front of a part the name already has: frame~ar169 is searched as
    // frame~3x~ar169. Here the file with ~phone wins over the one without, the reverse of the
    // order for board.
    Touch("frame~3x~ar169.png");
    EXPECT_EQ(Found("frame~ar169.png"), "frame~3x~ar169.png");
    Touch("frame~3x~ar169~phone.png");
    EXPECT_EQ(Found("frame~ar169.png"), "frame~3x~ar169~phone.png");

    // The name's own scale wins over the device's.
    Touch("icon~1x~phone.png");
    // The device is still at scale 3, so this file would match the device, yet the name asks for
    // 1x.
    Touch("icon~3x~phone.png");
    EXPECT_EQ(Found("icon~1x.png"), "icon~1x~phone.png");
}

TEST_F(DownloadLookup, NamesThatLeaveTheFolderAreRefused)
{
    // The file really exists one level above the download folder, so an empty answer means that
    // the name was refused and not that nothing was there.
    std::string outside = ::testing::TempDir() + "/secret.png";
    WriteFile(outside, "x");
    for (const char* name : {"../secret.png", "/etc/passwd", "a/../../secret.png", "..", "a\\b.png", ""})
        EXPECT_EQ(_QNTexture2D::FindImageFile(name, 3), "") << name;
}

// The texture manager against the built test art (tablet 1x).
struct Textures : ::testing::Test
{
    // Sets up a small GL scene for each test. Its 64 pixels of width hold the two pictures that
    // DrawTwins places side by side.
    SceneHost host{64, 64};
    // A fatal failure here makes the test framework skip the test body, so the tests need not
    // check the host again.
    void SetUp() override { ASSERT_TRUE(host.Ok()) << host.Error(); }

    struct Twins
    {
        int differing = 0;  // bytes where the right one differs from the left
        int shown = 0;      // bytes lit on the left
    };
    // Draws two pictures of w x h side by side, 32 pixels apart, in one frame, and compares them.
    Twins DrawTwins(_QNTexture2D* left, _QNTexture2D* right, int w, int h)
    {
        // left and right must be two different textures, because the position is chosen by
        // comparing pointers. The images stay under the root afterwards; callers remove them
        // before the next comparison.
        for (_QNTexture2D* texture : {left, right})
        {
            auto* image = new _QNGUIImage();
            image->SetTexture(texture, nullptr);
            image->SetSize(w, h);
            image->SetPosition(texture == left ? 0.0f : 32.0f, 0.0f);
            host.Root().AddSubview(image);
        }
        host.Frame();
        const std::vector<std::uint8_t> frame = host.Pixels();
        Twins twins;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w * 4; ++x)
            {
                // Rows of the frame are 64 * 4 = 256 bytes long, and the same pixel of the right
                // picture lies 32 * 4 = 128 bytes further on. Pictures may therefore be at most 32
                // pixels wide.
                const std::size_t at = static_cast<std::size_t>(y) * 64 * 4 + static_cast<std::size_t>(x);
                twins.differing += frame[at] != frame[at + 32 * 4];
                // Guards against an empty proof: two pictures that both failed to draw would also
                // show no difference.
                twins.shown += frame[at] != 0;
            }
        return twins;
    }
};

TEST_F(Textures, LoadsByNameOnceAndSharesIt)
{
    _QNTexture2D* a = host.Textures().GetTexture("test_quads.png", 1, false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetPixelWidth(), 40);
    EXPECT_EQ(a->GetFileName(), "test_quads.png");
    EXPECT_FLOAT_EQ(a->GetMaxS(), 1.0f);
    EXPECT_EQ(host.Textures().GetTexture("test_quads.png", 1, true), a);  // the first filter stays
    // A name that is not found leaves no entry in the cache, as the next check confirms.
    EXPECT_EQ(host.Textures().GetTexture("no_such_image.png", 1, false), nullptr);
    EXPECT_FALSE(host.Textures().IsCached("no_such_image.png"));
    EXPECT_EQ(host.Textures().GetTexture("", 1, false), nullptr);
}

TEST_F(Textures, PackagedPngsAreDecodedWhenFirstDrawnOthersAtOnce)
{
    _QNTexture2D* packaged = host.Textures().GetTexture("test_quads.png", 1, false);
    ASSERT_NE(packaged, nullptr);
    EXPECT_FALSE(packaged->IsDecoded());
    EXPECT_EQ(packaged->GetPixelWidth(), 40);  // from its header
    // Asking for the GL name is what decodes and uploads a waiting picture. The size was known
    // before and must stay the same.
    EXPECT_NE(packaged->GetName(), 0u);
    EXPECT_TRUE(packaged->IsDecoded());
    EXPECT_EQ(packaged->GetPixelWidth(), 40);

    // Sound headers, pixels cut short.
    std::vector<std::uint8_t> png = EncodePng(64, 64, PNG_FORMAT_RGBA);
    const std::string cut(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2));
    const std::string assets = MakeFolder("assets");
    ASSERT_EQ(mkdir((assets + "/images").c_str(), 0700), 0);
    // The same damaged bytes go into both folders, so the location alone decides when the damage
    // shows.
    WriteFile(assets + "/images/cut.png", cut);
    WriteFile(::testing::TempDir() + "/cut.png", cut);
    // A downloaded photo is refused at once, so its owner can drop the file ...
    EXPECT_EQ(host.Textures().GetTexture("cut.png", 2, false), nullptr);
    // ... a packaged picture draws nothing (logged) once it is drawn.
    _QNTexture2D::SetFolders({assets, ::testing::TempDir(), ::testing::TempDir()});
    _QNTexture2D* damaged = host.Textures().GetTexture("cut.png", 1, false);
    ASSERT_NE(damaged, nullptr);
    EXPECT_EQ(damaged->GetName(), 0u);
    // IsDecoded means that decoding is over, not that it succeeded; a failed picture counts as
    // decoded and has the GL name 0.
    EXPECT_TRUE(damaged->IsDecoded());
    EXPECT_EQ(damaged->GetName(), 0u);  // tried once
}

// The PNG with a text chunk of `textBytes` put between its header and its pixels.
std::string WithTextChunk(const std::vector<std::uint8_t>& png, std::size_t textBytes)
{
    // Type and data are gathered in one string because the PNG checksum covers both, but not the
    // length. A text chunk holds a keyword, a NUL and then the text.
    std::string chunk = "tEXt";
    chunk += "Comment";
    chunk += '\0';
    chunk.append(textBytes, 'x');
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : chunk)
    {
        crc ^= c;
        // The CRC-32 that PNG uses, bit by bit: 0u - (crc & 1u) is all ones when the low bit is
        // set and zero otherwise, so the polynomial is applied only when a 1 is shifted out.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    auto bigEndian = [](std::uint32_t value) {
        return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
                           static_cast<char>(value)};
    };
    // The header chunk has 4 bytes of length, 4 of type, 13 of data and 4 of checksum, 25 in all.
    const std::size_t afterHeader = 8 + 25;  // the signature and the IHDR chunk
    std::string out(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(afterHeader));
    // The length leaves out the four bytes of the type: with 100 bytes of text the string has 4 +
    // 8 + 100 = 112, and 108 is written.
    out += bigEndian(static_cast<std::uint32_t>(chunk.size() - 4)) + chunk + bigEndian(crc);
    out.append(png.begin() + static_cast<std::ptrdiff_t>(afterHeader), png.end());
    return out;
}

// A waiting packaged picture holds no bytes of its file: its measures come from the file's first
// bytes, and the file is read again when it is first drawn.
TEST_F(Textures, WaitingPicturesAreMeasuredFromTheirHeadAndReadWhenDrawn)
{
    const std::string assets = MakeFolder("assets");
    ASSERT_EQ(mkdir((assets + "/images").c_str(), 0700), 0);
    const std::vector<std::uint8_t> png = EncodePng(24, 16, PNG_FORMAT_RGBA);
    struct Case
    {
        const char* name;
        std::size_t textBytes;  // before the pixels
        bool waits;             // else decoded at once: the head did not reach the pixels
    };
    // The picture is the same in both; only the distance from the start of the file to the pixels
    // differs.
    const Case cases[] = {{"small_head.png", 100, true}, {"long_head.png", 20000, false}};
    _QNTexture2D::SetFolders({assets, ::testing::TempDir(), ::testing::TempDir()});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteFile(assets + "/images/" + c.name, WithTextChunk(png, c.textBytes));
        _QNTexture2D* texture = host.Textures().GetTexture(c.name, 1, false);
        ASSERT_NE(texture, nullptr);
        // Both ways have to lead to the same size and the same 24 * 16 * 4 = 1536 uploaded bytes;
        // only the moment of decoding differs.
        EXPECT_EQ(texture->IsDecoded(), !c.waits);
        EXPECT_EQ(texture->GetPixelWidth(), 24);
        EXPECT_EQ(texture->GetPixelHeight(), 16);
        EXPECT_NE(texture->GetName(), 0u);
        EXPECT_EQ(texture->UploadedBytes(), 24u * 16u * 4u);
    }
    // A file gone before its picture is drawn: nothing is drawn, once, and nothing else fails.
    WriteFile(assets + "/images/gone.png", WithTextChunk(png, 0));
    _QNTexture2D* gone = host.Textures().GetTexture("gone.png", 1, false);
    ASSERT_NE(gone, nullptr);
    ASSERT_FALSE(gone->IsDecoded());
    // The size has already been read, so only the second read, at the first draw, finds the file
    // missing.
    ASSERT_EQ(unlink((assets + "/images/gone.png").c_str()), 0);
    EXPECT_EQ(gone->GetName(), 0u);
    EXPECT_TRUE(gone->IsDecoded());
    EXPECT_EQ(gone->UploadedBytes(), 0u);
}

// A waiting picture decoded ahead on a worker draws exactly as its twin decoded when drawn, in
// every layout (a grey PNG is read whole, as without a worker); a damaged one draws nothing.
TEST_F(Textures, PicturesDecodedAheadDrawAsThoseDecodedWhenDrawn)
{
    constexpr png_uint_32 kJpeg = ~0u;  // no PNG layout
    const int w = 24, h = 16;
    const std::string assets = MakeFolder("ahead");
    ASSERT_EQ(mkdir((assets + "/images").c_str(), 0700), 0);
    _QNTexture2D::SetFolders({assets, ::testing::TempDir(), ::testing::TempDir()});
    struct Case
    {
        const char* name;
        png_uint_32 format;
        bool damaged;
    } cases[] = {
        {"rgba", PNG_FORMAT_RGBA, false},
        {"grey_alpha", PNG_FORMAT_GA, false},
        {"grey", PNG_FORMAT_GRAY, false},
        {"cut", PNG_FORMAT_RGBA, true},
        {"jpeg", kJpeg, false},
        {"cut_jpeg", kJpeg, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> picture = c.format == kJpeg ? EncodeJpeg(w, h) : EncodePng(w, h, c.format);
        // A JPEG cut where its pixels start: its size reads, its pixels do not (a JPEG cut later
        // decodes with grey where the bytes ran out).
        std::size_t cut = picture.size() / 2;
        // Looks for FF DA, the marker that starts the pixel data. The frame header with the size
        // stands before it and survives the cut.
        if (c.format == kJpeg)
            for (std::size_t i = 2; i + 1 < picture.size(); ++i)
                if (picture[i] == 0xFF && picture[i + 1] == 0xDA)
                {
                    cut = i;
                    break;
                }
        if (c.damaged)
            picture.resize(cut);
        const std::string bytes(picture.begin(), picture.end());
        const std::string extension = c.format == kJpeg ? ".jpg" : ".png";
        // Textures are shared by name, so the same bytes are stored under two names to get two
        // independent textures.
        WriteFile(assets + "/images/ahead_" + c.name + extension, bytes);
        WriteFile(assets + "/images/drawn_" + c.name + extension, bytes);
        _QNTexture2D* ahead = host.Textures().GetTexture((std::string("ahead_") + c.name + extension).c_str(), 1, false);
        _QNTexture2D* drawn = host.Textures().GetTexture((std::string("drawn_") + c.name + extension).c_str(), 1, false);
        ASSERT_TRUE(ahead && drawn);
        // Even a damaged picture has to wait at first, since its head still reads; otherwise the
        // worker would have nothing to do.
        ASSERT_FALSE(ahead->IsDecoded());
        ahead->DecodeAhead();
        ahead->DecodeAhead();  // one worker, however often asked
        if (c.damaged)
        {
            // The worker's failure has to arrive here as it would without a worker: no GL name,
            // nothing uploaded, and no further try.
            EXPECT_EQ(ahead->GetName(), 0u);
            EXPECT_TRUE(ahead->IsDecoded());
            EXPECT_EQ(ahead->UploadedBytes(), 0u);
            continue;
        }
        const Twins twins = DrawTwins(ahead, drawn, w, h);
        EXPECT_TRUE(ahead->IsDecoded());
        EXPECT_EQ(ahead->UploadedBytes(), drawn->UploadedBytes());
        EXPECT_EQ(ahead->GetFormat(), drawn->GetFormat());
        EXPECT_EQ(twins.differing, 0);
        // Of the 1536 bytes compared more than 384 must be lit, which rules out two blank
        // pictures.
        EXPECT_GT(twins.shown, w * h);
        // The scene is emptied, since the next case draws at the same two places.
        host.Root().RemoveAllSubviews(true);
    }
}

// Coverage stored as grey and alpha (the font pages) takes two bytes a pixel where the GL keeps
// it, and draws exactly as the same picture stored as RGBA; the bytes go with the texture.
TEST_F(Textures, GreyAndAlphaPicturesKeepTwoChannelsAndDrawLikeTheirRgbaTwin)
{
    const int w = 24, h = 16;
    // White with an alpha that varies from pixel to pixel, so the stored grey is the same
    // everywhere and only the coverage carries the picture.
    std::vector<std::uint8_t> white(static_cast<std::size_t>(w) * h * 4, 255);
    for (int i = 0; i < w * h; ++i)
        white[static_cast<std::size_t>(i) * 4 + 3] = static_cast<std::uint8_t>((i * 37) % 256);
    const std::string assets = MakeFolder("coverage");
    ASSERT_EQ(mkdir((assets + "/images").c_str(), 0700), 0);
    ASSERT_TRUE(ImageCodec::WriteGreyAlphaPng(assets + "/images/cover_ga.png", white.data(), w, h));
    ASSERT_TRUE(ImageCodec::WritePng(assets + "/images/cover_rgba.png", white.data(), w, h));
    _QNTexture2D::SetFolders({assets, ::testing::TempDir(), ::testing::TempDir()});

    // The count covers all live textures of the process, so only the difference from this starting
    // value means anything.
    const std::size_t before = _QNTexture2D::LiveBytes();
    _QNTexture2D* grey = host.Textures().GetTexture("cover_ga.png", 1, false);
    _QNTexture2D* rgba = host.Textures().GetTexture("cover_rgba.png", 1, false);
    ASSERT_TRUE(grey && rgba);
    // Both are uploaded first: the byte count below includes only pixels that have reached the GL.
    ASSERT_NE(grey->GetName(), 0u);
    ASSERT_NE(rgba->GetName(), 0u);
    EXPECT_EQ(grey->GetFormat(), kPixelFormatLA88);
    EXPECT_EQ(rgba->GetFormat(), kPixelFormatRGBA8888);
    // 24 * 16 = 384 pixels take 768 bytes at two channels and 1536 at four, 2304 together.
    EXPECT_EQ(_QNTexture2D::LiveBytes() - before, static_cast<std::size_t>(w * h * 2 + w * h * 4));

    const Twins twins = DrawTwins(grey, rgba, w, h);
    EXPECT_EQ(twins.differing, 0);
    EXPECT_GT(twins.shown, w * h);

    // The images go first, so that nothing shows the textures any more; then all are marked
    // unused, and the purge deletes what nobody has asked for since.
    host.Root().RemoveAllSubviews(true);
    host.Textures().MarkAllUnused();
    host.Textures().PurgeUnused();
    EXPECT_EQ(_QNTexture2D::LiveBytes(), before);
}

TEST_F(Textures, UndecodableFileIsNoTexture)
{
    // The signature is right and what follows is no chunk, so the refusal must come from reading
    // the content and not from the first bytes.
    WriteFile(::testing::TempDir() + "/broken.png", "\x89PNG\r\n\x1a\nnot really");
    EXPECT_EQ(host.Textures().GetTexture("broken.png", 2, false), nullptr);
}

TEST_F(Textures, AtlasSpritesResolveToTheirPage)
{
    host.Textures().LoadAtlas("atlas_test~1x~tablet.xml", 1);
    // The last argument decides whether atlases may answer: with true the sprite and its page come
    // back, with false the single file of that name.
    _QNImageRef ref = host.Textures().GetImage("test_arrow.png", 1, false, true);
    ASSERT_NE(ref.texture, nullptr);
    ASSERT_NE(ref.sprite, nullptr);
    EXPECT_EQ(ref.texture->GetFileName(), "atlas_test~1x~tablet.png");
    EXPECT_TRUE(ref.sprite->rotated);
    EXPECT_FLOAT_EQ(ref.sprite->naturalWidth, 20.0f);
    EXPECT_FLOAT_EQ(ref.sprite->naturalHeight, 50.0f);
    _QNImageRef plain = host.Textures().GetImage("test_arrow.png", 1, false, false);
    EXPECT_EQ(plain.sprite, nullptr);
    EXPECT_EQ(plain.texture->GetFileName(), "test_arrow.png");
    // Part of an atlas's file name is enough to find it.
    EXPECT_NE(host.Textures().FindAtlasContaining("test~1x"), nullptr);
    EXPECT_EQ(host.Textures().FindAtlasContaining("nothing"), nullptr);
}

TEST_F(Textures, FirstAtlasByFileNameWinsAndBadAtlasesAreSkipped)
{
    std::string assets = MakeFolder("assets");
    mkdir((assets + "/images").c_str(), 0700);
    _QNTexture2D::SetFolders({assets, "", ""});
    // Each atlas made here contains shared.png, so both compete for that name; extra adds sprites
    // that belong to one atlas only.
    auto atlas = [&](const std::string& file, const std::string& page, const std::string& extra) {
        WriteFile(assets + "/images/" + file, "<TextureAtlas imagePath=\"" + page +
                                                  "\" width=\"100\" height=\"200\">"
                                                  "<s n=\"shared.png\" x=\"10\" y=\"20\" w=\"40\" h=\"100\" r=\"\"/>" +
                                                  extra + "</TextureAtlas>");
    };
    atlas("atlas_b.xml", "b.png", "");
    atlas("atlas_a.xml", "a.png", "<s n=\"only_a.png\" w=\"4\" h=\"4\"/><s n=\"only_a.png\" w=\"8\" h=\"8\"/>");
    WriteFile(assets + "/images/atlas_bad.xml", "<NotAnAtlas/>");
    WriteFile(assets + "/images/atlas_broken.xml", "<TextureAtlas><unclosed");
    _QNResourcePack first("first", "first.zip", "", 0, 1), second("second", "second.zip", "", 0, 1),
        skipped("skipped", "skipped.zip", "", 0, 3);
    // The lists mix in a wrong root element, a file that is no atlas, broken XML and a name with
    // no file on disk. None of these may stop the sound atlases from loading.
    for (const char* file : {"atlas_b.xml", "atlas_bad.xml", "readme.txt"})
        first.AddFile(file, "");
    for (const char* file : {"atlas_a.xml", "atlas_broken.xml", "atlas_missing.xml"})
        second.AddFile(file, "");
    skipped.AddFile("atlas_c.xml", "");
    WriteFile(assets + "/images/atlas_c.xml", "<TextureAtlas><s n=\"c.png\"/></TextureAtlas>");
    first.SetFlag(_QNResourcePack::kHasAtlases, true);
    second.SetFlag(_QNResourcePack::kHasAtlases | _QNResourcePack::kReloadWanted, true);
    // Not valid and not listed: a download that did not verify is never scanned.
    skipped.SetFlag(_QNResourcePack::kHasAtlases | _QNResourcePack::kNotValid, true);
    host.Textures().LoadAtlases({&first, &second, &skipped});
    EXPECT_TRUE(host.Textures().IsStarted());
    // The scan takes the reload mark away, so the pack is not read again by the next scan.
    EXPECT_FALSE(second.HasFlag(_QNResourcePack::kReloadWanted));
    EXPECT_EQ(host.Textures().FindSprite("c.png"), nullptr);
    _QNAtlasSprite* shared = host.Textures().FindSprite("shared.png");
    ASSERT_NE(shared, nullptr);
    // atlas_a wins although its pack comes second in the list, so the order of file names counts
    // across packs.
    EXPECT_EQ(shared->atlas, host.Textures().FindAtlasContaining("atlas_a"));
    EXPECT_EQ(host.Textures().FindAtlasContaining("atlas_bad"), nullptr);
    EXPECT_EQ(host.Textures().FindAtlasContaining("atlas_broken"), nullptr);
    EXPECT_EQ(host.Textures().FindSprite("only_a.png")->w, 4);  // a duplicate inside one atlas is ignored
    // Positions are divided by the page size: x is 10 / 100 = 0.1. The fourth value is the height,
    // 100 / 200 = 0.5, and not the lower edge, which would be 0.6.
    EXPECT_FLOAT_EQ(shared->texRect[0], 0.1f);
    EXPECT_FLOAT_EQ(shared->texRect[3], 0.5f);

    // A second scan only takes packs marked for reload.
    WriteFile(assets + "/images/atlas_b.xml", "<TextureAtlas/>");
    // Neither pack carries the reload mark here, so the changed file is not read.
    host.Textures().LoadAtlases({&first, &second});
    EXPECT_NE(host.Textures().FindSprite("shared.png"), nullptr);
    // Now atlas_b is read again and comes out empty, while atlas_a, whose pack is not marked,
    // keeps its sprites and still answers for shared.png.
    first.SetFlag(_QNResourcePack::kReloadWanted, true);
    host.Textures().LoadAtlases({&first, &second});
    EXPECT_EQ(host.Textures().FindSprite("shared.png")->atlas, host.Textures().FindAtlasContaining("atlas_a"));
    EXPECT_EQ(host.Textures().FindAtlasContaining("atlas_b")->GetSprites().size(), 0u);
}

TEST(AtlasNaturalSize, RotatedSpriteOnA2xTablet)
{
    // The last two arguments make the host a tablet at scale 2, and the expected sizes depend on
    // that scale.
    SceneHost host(16, 16, true, 2);
    ASSERT_TRUE(host.Ok()) << host.Error();
    std::string assets = MakeFolder("assets2x");
    mkdir((assets + "/images").c_str(), 0700);
    _QNTexture2D::SetFolders({assets, "", ""});
    WriteFile(assets + "/images/atlas_r.xml",
              "<TextureAtlas imagePath=\"r.png\" width=\"64\" height=\"128\">"
              "<s n=\"r.png\" x=\"0\" y=\"0\" w=\"40\" h=\"100\" r=\"true\"/></TextureAtlas>");
    host.Textures().LoadAtlas("atlas_r.xml", 1);
    _QNAtlasSprite* sprite = host.Textures().FindSprite("r.png");
    ASSERT_NE(sprite, nullptr);
    // A rotated sprite lies on its side in the page: 40 x 100 is turned to 100 x 40 and then
    // divided by the scale 2, which gives 50 x 20.
    EXPECT_FLOAT_EQ(sprite->naturalWidth, 50.0f);
    EXPECT_FLOAT_EQ(sprite->naturalHeight, 20.0f);
}

TEST_F(Textures, PurgeKeepsWhatTheNewScreenUsesPinnedAndHeldTextures)
{
    std::string caches = ::testing::TempDir();
    for (const char* name : {"old.png", "kept.png", "font.png", "held.png"})
        WritePng(caches + "/" + name, 2, 2, 10, 20, 30, 255);
    _QNTextureManager& tm = host.Textures();
    _QNTexture2D* old = tm.GetTexture("old.png", 2, false);
    tm.GetTexture("kept.png", 2, false);
    _QNTexture2D* font = tm.GetTexture("font.png", 2, false);
    // The pin alone must keep this one: it is neither asked for again nor held.
    font->SetFlag(_QNTexture2D::kPinned | _QNTexture2D::kFont, true);
    _QNTexture2D* held = tm.GetTexture("held.png", 2, false);
    held->Hold();  // shown by a component that lives across the switch
    ASSERT_NE(old, nullptr);

    // A screen change takes three steps in this order: mark everything unused, let the new screen
    // ask for its textures, which marks them used again, and then purge the rest.
    tm.MarkAllUnused();
    tm.GetTexture("kept.png", 2, false);  // the new screen asks again
    tm.PurgeUnused();
    EXPECT_FALSE(tm.IsCached("old.png"));
    EXPECT_TRUE(tm.IsCached("kept.png"));
    EXPECT_TRUE(tm.IsCached("font.png"));
    EXPECT_TRUE(tm.IsCached("held.png"));

    // Without the hold nothing protects this texture any more, so the same two calls now remove
    // it, while the pinned one stays.
    held->Unhold();
    tm.MarkAllUnused();
    tm.PurgeUnused();
    EXPECT_FALSE(tm.IsCached("held.png"));
    EXPECT_TRUE(tm.IsCached("font.png"));
}

TEST_F(Textures, PageRetiredByAReloadLivesUntilTheNextPurge)
{
    _QNTextureManager& tm = host.Textures();
    tm.LoadAtlas("atlas_test~1x~tablet.xml", 1);
    _QNImageRef before = tm.GetImage("test_quads.png", 1, false, true);
    ASSERT_NE(before.texture, nullptr);
    // Loading an atlas again takes the old page out of the cache without deleting it, because
    // images may still point to it. It moves to the retired list instead.
    tm.LoadAtlas("atlas_test~1x~tablet.xml", 1);  // reload
    EXPECT_EQ(tm.RetiredCount(), 1u);
    EXPECT_FALSE(tm.IsCached("atlas_test~1x~tablet.png"));
    EXPECT_NE(before.texture->GetName(), 0u);  // still a live GL texture
    // A new lookup must reach the new page and not the retired one, even though both carry the
    // same file name.
    _QNImageRef after = tm.GetImage("test_quads.png", 1, false, true);
    EXPECT_NE(after.texture, before.texture);
    // Retired pages are deleted here whether or not anything was marked unused, so before.texture
    // must not be touched after this call.
    tm.PurgeUnused();
    EXPECT_EQ(tm.RetiredCount(), 0u);
}

// A pinned texture whose owner keeps it for the run gives up its pixels at a purge while nothing
// shows it, if it can read them again from its file; drawn again, it shows what it showed.
TEST_F(Textures, PurgeLetsGoOnlyPixelsItCanReadAgainThatNothingShows)
{
    const int w = 24, h = 16;
    const std::size_t bytes = static_cast<std::size_t>(w) * h * 4;
    const std::string assets = MakeFolder("ondemand");
    const std::string caches = MakeFolder("ondemand_caches");
    ASSERT_EQ(mkdir((assets + "/images").c_str(), 0700), 0);
    _QNTexture2D::SetFolders({assets, caches, caches});
    const std::vector<std::uint8_t> png = EncodePng(w, h, PNG_FORMAT_RGBA);
    // The pin keeps the texture object in the cache, and the second flag allows its pixels to be
    // dropped meanwhile. Pinned without it, as in the font case, a texture keeps its pixels.
    constexpr std::uint64_t kOnDemand = _QNTexture2D::kPinned | _QNTexture2D::kPixelsOnDemand;
    // Only the first case lets its pixels go. Each of the others changes one condition: it is
    // held, lacks the on-demand flag, comes from outside the package, or has GL parameters of its
    // own.
    struct Case
    {
        const char* name;
        int location;  // 1 packaged; 2 from outside, decoded at once
        std::uint64_t flags;
        bool held;
        bool ownParameters;
        bool pixelsGo;
    } cases[] = {
        {"shown_by_none.png", 1, kOnDemand, false, false, true},
        {"shown.png", 1, kOnDemand, true, false, false},
        {"font.png", 1, _QNTexture2D::kPinned | _QNTexture2D::kFont, false, false, false},
        {"from_outside.png", 2, kOnDemand, false, false, false},
        {"own_parameters.png", 1, kOnDemand, false, true, false},
    };
    _QNTextureManager& tm = host.Textures();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WriteFile((c.location == 1 ? assets + "/images/" : caches + "/") + c.name, std::string(png.begin(), png.end()));
        _QNTexture2D* texture = tm.GetTexture(c.name, c.location, false);
        ASSERT_NE(texture, nullptr);
        texture->SetFlag(c.flags, true);
        if (c.ownParameters)
            texture->SetParameters(GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
        // Uploads the pixels first, so that the purge has something to give up.
        ASSERT_NE(texture->GetName(), 0u);
        if (c.held)
            texture->Hold();

        tm.MarkAllUnused();
        tm.PurgeUnused();
        EXPECT_TRUE(tm.IsCached(c.name));
        // After giving up its pixels the texture counts as waiting again, but keeps its size and
        // its flags, so layout that relies on them is not disturbed.
        EXPECT_EQ(texture->IsDecoded(), !c.pixelsGo);
        EXPECT_EQ(texture->UploadedBytes(), c.pixelsGo ? 0u : bytes);
        EXPECT_EQ(texture->GetPixelWidth(), w);
        EXPECT_TRUE(texture->HasFlag(c.flags));
        // Drawn beside a twin read from the same file, it shows the same pixels.
        WriteFile(caches + "/twin.png", std::string(png.begin(), png.end()));
        // The twin is not pinned and goes with the purge at the end of each round, so every case
        // gets a freshly read one.
        _QNTexture2D* twin = tm.GetTexture("twin.png", 2, false);
        ASSERT_NE(twin, nullptr);
        const Twins twins = DrawTwins(texture, twin, w, h);
        EXPECT_EQ(twins.differing, 0);
        EXPECT_GT(twins.shown, w * h);
        // Drawing alone has brought the pixels back: all 24 * 16 * 4 = 1536 bytes are counted
        // again, also where they had been dropped.
        EXPECT_EQ(texture->UploadedBytes(), bytes);
        host.Root().RemoveAllSubviews(true);
        // Balances the Hold above, so that no case leaves a held texture behind.
        if (c.held)
            texture->Unhold();
        tm.MarkAllUnused();
        tm.PurgeUnused();  // the twin goes
    }
}

TEST_F(Textures, OnlyUploadedPixelsOfAFileAreGivenBack)
{
    const std::string assets = MakeFolder("giveback");
    ASSERT_EQ(mkdir((assets + "/images").c_str(), 0700), 0);
    _QNTexture2D::SetFolders({assets, ::testing::TempDir(), ::testing::TempDir()});
    const std::vector<std::uint8_t> png = EncodePng(24, 16, PNG_FORMAT_RGBA);
    for (const char* name : {"remade.png", "gone.png"})
        WriteFile(assets + "/images/" + name, std::string(png.begin(), png.end()));
    _QNTexture2D* remade = host.Textures().GetTexture("remade.png", 1, false);
    _QNTexture2D* gone = host.Textures().GetTexture("gone.png", 1, false);
    ASSERT_TRUE(remade && gone);
    // The result tells whether pixels were really given back. A waiting texture has none, and
    // neither has one that was released just before.
    EXPECT_FALSE(remade->ReleasePixels());  // not drawn yet: nothing uploaded
    EXPECT_NE(remade->GetName(), 0u);
    EXPECT_TRUE(remade->ReleasePixels());
    EXPECT_FALSE(remade->ReleasePixels());

    // Pixels made in memory over a file's have no file to come back from.
    EXPECT_NE(remade->GetName(), 0u);
    const std::vector<std::uint8_t> pixels(4 * 4 * 4, 200);
    // Replaces the file's picture with 4 x 4 pixels from memory, 64 bytes, under the same texture
    // object. Releasing must now refuse, since the file no longer holds what is shown.
    remade->CreateFromPixels(pixels.data(), kPixelFormatRGBA8888, 4, 4, false, 4.0f, 4.0f);
    EXPECT_FALSE(remade->ReleasePixels());
    EXPECT_EQ(remade->UploadedBytes(), pixels.size());

    // The file gone meanwhile: the next draw shows nothing (logged) and fails nothing else.
    ASSERT_NE(gone->GetName(), 0u);
    // The release has to come before the file is deleted: it succeeds while the texture is
    // uploaded, and only the later read fails.
    ASSERT_TRUE(gone->ReleasePixels());
    ASSERT_EQ(unlink((assets + "/images/gone.png").c_str()), 0);
    EXPECT_EQ(gone->GetName(), 0u);
    EXPECT_EQ(gone->UploadedBytes(), 0u);
    EXPECT_FALSE(gone->ReleasePixels());
    // The failed read must not leave a GL error pending, which a later and unrelated check would
    // pick up.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
