// The photo picker: preparing a picked picture for upload and handing it to the engine.
#include "ImageCodec.h"
#include "ImagePicker.h"
#include "MainLoop.h"
#include "QNCallback.h"
#include "QNEventBus.h"
#include "QNEventId.h"
#include "QNImageUtility.h"
#include "QNPacket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <iterator>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Rgb
{
    std::uint8_t r, g, b;
};
// Any two of these differ by at least 180 in two channels, far more than the tolerance of Near, so
// a lossy JPEG cannot turn one into another.
constexpr Rgb kRed{230, 20, 20};
constexpr Rgb kGreen{20, 200, 20};
constexpr Rgb kBlue{20, 20, 230};

// A folder of the test's own, removed with everything in it when the object goes out of scope.
class TempFolder
{
public:
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-photo-XXXXXX").string();
        // mkdtemp replaces the six X in place, so pattern holds the real path afterwards. On
        // failure the path stays empty, and the destructor then removes nothing.
        _path = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder()
    {
        // The overload with an error code does not throw, which matters in a destructor.
        std::error_code ignored;
        if (!_path.empty())
            std::filesystem::remove_all(_path, ignored);
    }
    std::string File(const std::string& name) const { return _path + "/" + name; }
    const std::string& Path() const { return _path; }

private:
    std::string _path;
};

// A w x h picture whose pixel colours come from `paint`, as straight RGBA.
Bytes Paint(int w, int h, const std::function<Rgb(int x, int y)>& paint, int components = 4)
{
    // Widened before multiplying, so the product is not computed in int; 1000 x 600 with 4
    // components gives 2,400,000 bytes.
    Bytes pixels(static_cast<std::size_t>(w) * h * components);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const Rgb c = paint(x, y);
            std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * w + x) * components;
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            // With 3 components there is no alpha byte, and writing p[3] would hit the next pixel
            // or, at the last one, run past the buffer.
            if (components == 4)
                p[3] = 255;
        }
    return pixels;
}

void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string WritePngFile(const TempFolder& folder, const std::string& name, int w, int h,
                         const std::function<Rgb(int, int)>& paint)
{
    const std::string path = folder.File(name);
    const Bytes pixels = Paint(w, h, paint);
    EXPECT_TRUE(ImageCodec::WritePng(path, pixels.data(), w, h));
    return path;
}

// An APP1 EXIF block holding only the orientation tag, in either byte order.
Bytes ExifBlock(int orientation, bool little)
{
    auto put16 = [little](Bytes& b, unsigned v) {
        if (little)
            b.insert(b.end(), {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)});
        else
            b.insert(b.end(), {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
    };
    // Orders the two halves and leaves the bytes within each to put16: the value 8 becomes 08 00
    // 00 00 in little order and 00 00 00 08 in big.
    auto put32 = [&put16, little](Bytes& b, unsigned v) {
        put16(b, little ? v & 0xFFFF : v >> 16);
        put16(b, little ? v >> 16 : v & 0xFFFF);
    };
    Bytes tiff;
    tiff.insert(tiff.end(), little ? std::initializer_list<std::uint8_t>{'I', 'I'}
                                   : std::initializer_list<std::uint8_t>{'M', 'M'});
    put16(tiff, 42);
    // Offset of the first directory, counted from the byte order mark: 2 + 2 + 4 = 8, so it
    // follows this header directly.
    put32(tiff, 8);
    put16(tiff, 2);  // two entries: one other tag, then the orientation
    // Placed ahead of the orientation so that a reader has to walk the entries instead of taking
    // the first. Each entry is 12 bytes long.
    put16(tiff, 0x010F);
    put16(tiff, 2);
    put32(tiff, 4);
    put32(tiff, 0);
    put16(tiff, 0x0112);
    put16(tiff, 3);
    put32(tiff, 1);
    // A 16-bit value sits in the first half of the 4-byte value field in both byte orders, so the
    // zero padding comes after it: 6 in big order is 00 06 00 00.
    put16(tiff, static_cast<unsigned>(orientation));
    put16(tiff, 0);
    // An offset of zero ends the chain of directories.
    put32(tiff, 0);
    static const std::uint8_t kHead[10] = {0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0};
    Bytes block(sizeof kHead + tiff.size());
    std::copy(std::begin(kHead), std::end(kHead), block.begin());
    std::copy(tiff.begin(), tiff.end(), block.begin() + sizeof kHead);
    // The JPEG segment length counts its own two bytes but not the marker: 10 + 38 = 48 bytes in
    // the block, so 46 is stored. It is high byte first whatever the order inside the TIFF part.
    const std::size_t length = block.size() - 2;
    block[2] = static_cast<std::uint8_t>(length >> 8);
    block[3] = static_cast<std::uint8_t>(length);
    return block;
}

Bytes JpegWithExif(int w, int h, const std::function<Rgb(int, int)>& paint, int orientation, bool little)
{
    const Bytes rgb = Paint(w, h, paint, 3);
    Bytes jpeg;
    EXPECT_TRUE(ImageCodec::EncodeJpeg(rgb.data(), w, h, 95, jpeg));
    const Bytes exif = ExifBlock(orientation, little);
    // Goes right behind the two-byte start marker FF D8, ahead of the segments the encoder wrote.
    jpeg.insert(jpeg.begin() + 2, exif.begin(), exif.end());
    return jpeg;
}

// The number of colour components in the JPEG's frame header, -1 without one.
int JpegComponents(const Bytes& jpeg)
{
    // From the marker, the frame header holds length (2 bytes), precision (1), height (2) and
    // width (2), which puts the component count at offset 9. The loop bound keeps that read inside
    // the data.
    for (std::size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2))
            return jpeg[i + 9];
    return -1;
}

// Wraps a decoded picture of 4 bytes a pixel with colour checks. At does not check its
// coordinates, so callers stay within width and height.
struct Decoded
{
    DecodedImage image;
    Rgb At(int x, int y) const
    {
        const std::uint8_t* p = image.pixels.data() + (static_cast<std::size_t>(y) * image.width + x) * 4;
        return {p[0], p[1], p[2]};
    }
    // Every pixel of the column (or row) is near the colour.
    bool ColumnIs(int x, Rgb c) const
    {
        for (int y = 0; y < image.height; ++y)
            if (!Near(At(x, y), c))
                return false;
        return true;
    }
    bool RowIs(int y, Rgb c) const
    {
        for (int x = 0; x < image.width; ++x)
            if (!Near(At(x, y), c))
                return false;
        return true;
    }
    // Allows for JPEG loss and for blending while scaling. The bytes are promoted to int before
    // subtracting, so 20 - 230 is -210 and abs works as intended.
    static bool Near(Rgb a, Rgb b)
    {
        return std::abs(a.r - b.r) < 40 && std::abs(a.g - b.g) < 40 && std::abs(a.b - b.b) < 40;
    }
};

// A failed decode is recorded as a test failure, but the result is still returned and the caller
// goes on with whatever the image holds.
Decoded DecodePhoto(const Bytes& jpeg)
{
    Decoded d;
    EXPECT_TRUE(ImageCodec::Decode(jpeg.data(), jpeg.size(), d.image));
    return d;
}

// The form expected of a prepared photo: start marker FF D8, end marker FF D9 and three colour
// components.
void ExpectUploadForm(const Bytes& jpeg)
{
    // Guards the indexing below. A failure leaves only this helper, and the calling test goes on.
    ASSERT_GE(jpeg.size(), 4u);
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
    EXPECT_EQ(jpeg[jpeg.size() - 2], 0xFF);
    EXPECT_EQ(jpeg[jpeg.size() - 1], 0xD9);
    EXPECT_EQ(JpegComponents(jpeg), 3);
}

TEST(PhotoPreparation, CropsTheCentreSquareAndScalesItTo512)
{
    TempFolder folder;
    // 1000 x 600: the square of side 600 from x = 200 to 799 is red, what lies outside it green.
    const std::string wide = WritePngFile(folder, "wide.png", 1000, 600,
                                          [](int x, int) { return x >= 200 && x < 800 ? kRed : kGreen; });
    std::string error;
    const Bytes jpeg = QNImageUtility::PreparePhotoFile(wide.c_str(), error);
    ASSERT_FALSE(jpeg.empty()) << error;
    ExpectUploadForm(jpeg);
    const Decoded photo = DecodePhoto(jpeg);
    EXPECT_EQ(photo.image.width, 512);
    EXPECT_EQ(photo.image.height, 512);
    // The outermost columns are the telling ones: a crop shifted well to either side would bring
    // green into one of them.
    EXPECT_TRUE(photo.ColumnIs(0, kRed));
    EXPECT_TRUE(photo.ColumnIs(511, kRed));

    // Tall: the square starts at y = (h - w) / 2.
    const std::string tall = WritePngFile(folder, "tall.png", 300, 700,
                                          [](int, int y) { return y >= 200 && y < 500 ? kBlue : kGreen; });
    const Decoded upright = DecodePhoto(QNImageUtility::PreparePhotoFile(tall.c_str(), error));
    EXPECT_TRUE(upright.RowIs(0, kBlue));
    EXPECT_TRUE(upright.RowIs(511, kBlue));
}

TEST(PhotoPreparation, UsesASquarePictureWhole)
{
    TempFolder folder;
    // Smaller than the photo: its edge columns stay at the edges.
    const std::string square = WritePngFile(folder, "square.png", 300, 300, [](int x, int) {
        // Enlarging 300 to 512 makes each 4-pixel band nearly 7 pixels wide, so columns 0 and 511
        // lie inside the bands. Any cropping would eat into them.
        return x < 4 ? kBlue : (x >= 296 ? kGreen : kRed);
    });
    std::string error;
    const Bytes jpeg = QNImageUtility::PreparePhotoFile(square.c_str(), error);
    ExpectUploadForm(jpeg);
    const Decoded photo = DecodePhoto(jpeg);
    EXPECT_TRUE(photo.ColumnIs(0, kBlue));
    EXPECT_TRUE(photo.ColumnIs(511, kGreen));
    EXPECT_TRUE(photo.ColumnIs(256, kRed));
}

TEST(PhotoPreparation, TurnsByTheExifOrientation)
{
    // Stored 200 x 100 with a blue top row: each orientation shows it on a known edge of the photo
    // (the green left column falls outside the centre square).
    const auto paint = [](int x, int y) { return y < 4 ? kBlue : (x < 4 ? kGreen : kRed); };
    enum Edge
    {
        kTop,
        kRight,
        kBottom,
        kLeft
    };
    struct Case
    {
        int orientation;
        bool little;
        Edge blue;  // where the stored top row is shown
    };
    // 6: turned a quarter clockwise, 8: a quarter anticlockwise, 3: half a turn.
    for (const Case& c : {Case{6, false, kRight}, Case{6, true, kRight}, Case{8, true, kLeft}, Case{1, true, kTop},
                          Case{3, false, kBottom}})
    {
        SCOPED_TRACE(c.orientation);
        const Bytes picture = JpegWithExif(200, 100, paint, c.orientation, c.little);
        EXPECT_EQ(QNImageUtility::ReadExifOrientation(picture.data(), picture.size()), c.orientation);
        std::string error;
        const Bytes jpeg = QNImageUtility::PreparePhoto(picture.data(), picture.size(), error);
        ExpectUploadForm(jpeg);
        const Decoded photo = DecodePhoto(jpeg);
        // The four checks together demand blue along the expected edge and along no other, so a
        // mirrored or opposite turn fails as well.
        EXPECT_EQ(photo.RowIs(0, kBlue), c.blue == kTop);
        EXPECT_EQ(photo.ColumnIs(511, kBlue), c.blue == kRight);
        EXPECT_EQ(photo.RowIs(511, kBlue), c.blue == kBottom);
        EXPECT_EQ(photo.ColumnIs(0, kBlue), c.blue == kLeft);
    }
}

// Damaged or truncated EXIF data must read as orientation 1, the upright default, without a read
// beyond the buffer.
TEST(PhotoPreparation, ExifReaderStaysInsideItsBlock)
{
    Bytes broken = ExifBlock(6, true);
    // IFD0 offset pointing far outside the block.
    broken[10 + 4] = 0xFF;
    broken[10 + 5] = 0xFF;
    Bytes jpeg = {0xFF, 0xD8};
    jpeg.insert(jpeg.end(), broken.begin(), broken.end());
    jpeg.insert(jpeg.end(), {0xFF, 0xD9});
    EXPECT_EQ(QNImageUtility::ReadExifOrientation(jpeg.data(), jpeg.size()), 1);
    // A segment length running past the end, and a block cut inside the TIFF header.
    Bytes overlong = {0xFF, 0xD8, 0xFF, 0xE1, 0xFF, 0xFF, 'E', 'x', 'i', 'f', 0, 0};
    EXPECT_EQ(QNImageUtility::ReadExifOrientation(overlong.data(), overlong.size()), 1);
    // Here the length is true: 2 for itself, 6 for the "Exif" tag with its zeros and 2 for "II"
    // make 10. The TIFF header simply ends after its byte order mark.
    Bytes cut = {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x0A, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I'};
    EXPECT_EQ(QNImageUtility::ReadExifOrientation(cut.data(), cut.size()), 1);
    EXPECT_EQ(QNImageUtility::ReadExifOrientation(nullptr, 0), 1);
}

TEST(PhotoPreparation, RefusesWhatIsNotAUsablePicture)
{
    TempFolder folder;
    // A PNG whose header claims 20000 x 20000: refused before its pixels are allocated.
    Bytes huge = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                  0, 0, 0x4E, 0x20, 0, 0, 0x4E, 0x20, 8, 2, 0, 0, 0};
    huge.insert(huge.end(), {0x12, 0x34, 0x56, 0x78, 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82});
    WriteFile(folder.File("huge.png"), huge);
    const Bytes rgb = Paint(64, 64, [](int, int) { return kRed; }, 3);
    Bytes whole;
    ASSERT_TRUE(ImageCodec::EncodeJpeg(rgb.data(), 64, 64, 90, whole));
    // The first half of a good JPEG: it starts correctly and breaks off, so checking the first
    // bytes alone would not reject it.
    WriteFile(folder.File("cut.jpg"), Bytes(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2)));
    WriteFile(folder.File("empty.png"), {});
    WriteFile(folder.File("text.png"), {'h', 'e', 'l', 'l', 'o'});
    std::filesystem::create_directory(folder.File("folder.png"));
    for (const char* name : {"huge.png", "cut.jpg", "empty.png", "text.png", "folder.png", "missing.png"})
    {
        SCOPED_TRACE(name);
        // Fresh for each file, so a message left by the previous one cannot satisfy the check for
        // a reason.
        std::string error;
        EXPECT_TRUE(QNImageUtility::PreparePhotoFile(folder.File(name).c_str(), error).empty());
        EXPECT_FALSE(error.empty());
    }
}

// A chooser that answers at once, or waits until abandoned.
class FakeChooser : public FileChooser
{
public:
    FakeChooser(Result result, std::string path, bool waits = false)
        : _result(result), _path(std::move(path)), _waits(waits)
    {
    }
    const char* Name() const override { return "fake"; }
    Result Choose(const std::string&, std::string& path) override
    {
        ++calls;
        if (_waits)
        {
            std::unique_lock<std::mutex> lock(_mutex);
            _shown = true;
            _changed.notify_all();
            // The predicate also covers an Abandon that came first: the flag is set already and
            // the wait ends at once. It is not reset, so a waiting chooser serves for one pick.
            _changed.wait(lock, [this] { return _abandoned; });
            // An abandoned wait reports a cancel whatever result the constructor was given.
            return kCancelled;
        }
        path = _path;
        return _result;
    }
    void Abandon() override
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _abandoned = true;
        _changed.notify_all();
    }
    // Lets a test act while Choose is known to be waiting. It returns only for a chooser built
    // with waits, as no other sets _shown.
    void WaitUntilShown()
    {
        std::unique_lock<std::mutex> lock(_mutex);
        _changed.wait(lock, [this] { return _shown; });
    }
    std::atomic<int> calls{0};

private:
    Result _result;
    std::string _path;
    bool _waits;
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _shown = false;
    bool _abandoned = false;
};

class PickerTest : public testing::Test
{
protected:
    void SetUp() override { g_QNEventBus = new _QNEventBus; }
    void TearDown() override
    {
        // The order matters: first the picker ends its worker, then the loop runs what that worker
        // posted while the bus still exists, and only then are the packets and the bus deleted.
        ImagePicker::dispose();
        MainLoop::sharedInstance()->RunOnce(0);  // posted records of a finished pick
        for (_QNPacket* packet : received)
            delete packet;
        delete g_QNEventBus;
        g_QNEventBus = nullptr;
        MainLoop::dispose();
    }

    // Not part of SetUp, because one test needs the bus to have no subscriber.
    void Subscribe() { g_QNEventBus->Subscribe(kEventPhotoPicked, new _QNDefaultCallback<PickerTest>(this, &PickerTest::OnPicked)); }
    // The subscriber becomes the owner of the packet; TearDown deletes what is collected here.
    void OnPicked(void* argument) { received.push_back(static_cast<_QNPacket*>(argument)); }

    // The picker takes ownership of the choosers in the order given. The returned pointer is the
    // last of them and is valid only as long as the picker keeps it.
    FakeChooser* Use(std::vector<FakeChooser*> choosers)
    {
        std::vector<std::unique_ptr<FileChooser>> owned;
        for (FakeChooser* chooser : choosers)
            owned.emplace_back(chooser);
        ImagePicker::sharedInstance()->SetChoosers(std::move(owned));
        return choosers.empty() ? nullptr : choosers.back();
    }

    // Until the worker has ended, then the tasks it posted.
    void Settle()
    {
        // Spins until the worker is done, so a waiting chooser has to be abandoned before this is
        // called or the loop does not end.
        while (ImagePicker::sharedInstance()->IsShown())
            std::this_thread::yield();
        MainLoop::sharedInstance()->RunOnce(0);
    }

    std::vector<_QNPacket*> received;
    TempFolder folder;
};

TEST_F(PickerTest, ThePickedPictureReachesEvent50AsTheJpeg)
{
    Subscribe();
    const std::string path = WritePngFile(folder, "me.png", 1000, 600, [](int, int) { return kGreen; });
    // The first way is missing here; the next one answers.
    FakeChooser* missing = new FakeChooser(FileChooser::kUnavailable, "");
    FakeChooser* chooser = new FakeChooser(FileChooser::kChosen, path);
    Use({missing, chooser});
    ImagePicker::sharedInstance()->showPicker(10, 20, 80, 80);
    Settle();
    // Fatal on purpose, as received[0] is read next.
    ASSERT_EQ(received.size(), 1u);
    const _QNPacket& packet = *received[0];
    EXPECT_EQ(packet.GetMode(), _QNPacket::Mode::Read);
    // The content has to be the JPEG alone: ExpectUploadForm finds the start marker at byte 0 and
    // the end marker in the last two bytes.
    const Bytes bytes(packet.GetContentData(), packet.GetContentData() + packet.GetContentSize());
    ExpectUploadForm(bytes);
    EXPECT_EQ(missing->calls, 1);
    EXPECT_EQ(chooser->calls, 1);
}

TEST_F(PickerTest, NothingIsPostedWithoutAUsablePicture)
{
    Subscribe();
    const std::string text = folder.File("notes.png");
    WriteFile(text, {'n', 'o'});
    struct Case
    {
        const char* name;
        FileChooser::Result result;
        std::string path;
    };
    // The first two cases end at the chooser; the last two deliver a path whose preparation fails.
    // received is not cleared between them, so a stray packet would fail the later cases too.
    for (const Case& c : {Case{"cancelled", FileChooser::kCancelled, ""},
                          Case{"no source", FileChooser::kUnavailable, ""},
                          Case{"not a picture", FileChooser::kChosen, text},
                          Case{"a folder", FileChooser::kChosen, folder.Path()}})
    {
        SCOPED_TRACE(c.name);
        Use({new FakeChooser(c.result, c.path)});
        ImagePicker::sharedInstance()->showPicker(0, 0, 10, 10);
        Settle();
        EXPECT_TRUE(received.empty());
    }
}

TEST_F(PickerTest, APickNobodyWaitsForIsFreed)
{
    // No subscriber: the record is freed (the leak checker watches this test).
    const std::string path = WritePngFile(folder, "me.png", 40, 40, [](int, int) { return kRed; });
    Use({new FakeChooser(FileChooser::kChosen, path)});
    ImagePicker::sharedInstance()->showPicker(0, 0, 10, 10);
    Settle();
    EXPECT_FALSE(g_QNEventBus->Post(kEventPhotoPicked, nullptr));
    // Posts four bytes directly, with no chooser or worker involved, so the path without a
    // subscriber is also taken from the test's own thread.
    ImagePicker::PostPicked({0xFF, 0xD8, 0xFF, 0xD9});
}

TEST_F(PickerTest, OneChooserAtATimeAndHidingAbandonsIt)
{
    Subscribe();
    FakeChooser* chooser = Use({new FakeChooser(FileChooser::kChosen, "", true)});
    ImagePicker* picker = ImagePicker::sharedInstance();
    picker->showPicker(0, 0, 10, 10);
    // Without this wait the second showPicker could run before the worker has entered Choose, and
    // the test would not cover a chooser that is really open.
    chooser->WaitUntilShown();
    picker->showPicker(0, 0, 10, 10);  // a second tap while it is shown
    picker->presentPicker(ImagePicker::kSourceCamera);  // no camera here
    EXPECT_TRUE(picker->IsShown());
    // Has to come before Settle, since the fake chooser waits until it is abandoned.
    picker->hidePicker();
    Settle();
    EXPECT_EQ(chooser->calls, 1);
    EXPECT_TRUE(received.empty());
}

TEST_F(PickerTest, DisposingWhileShownEndsTheChooser)
{
    FakeChooser* chooser = Use({new FakeChooser(FileChooser::kChosen, "", true)});
    ImagePicker::sharedInstance()->showPicker(0, 0, 10, 10);
    chooser->WaitUntilShown();
    // The picker owned the chooser, so the pointer is not used after this line. TearDown disposes
    // once more, which therefore has to be harmless when nothing is left.
    ImagePicker::dispose();  // would hang here if the chooser were not abandoned
    MainLoop::sharedInstance()->RunOnce(0);
    EXPECT_TRUE(received.empty());
}

TEST(ZenityChooser, ReadsThePathFromAProgramFoundOnThePath)
{
    // A stand-in "zenity" first on PATH: it prints a path and exits 0, or exits 1 (cancelled).
    TempFolder folder;
    const std::string script = folder.File("zenity");
    {
        std::ofstream out(script);
        out << "#!/bin/sh\n[ \"$1\" = --file-selection ] || exit 3\n"
               "if [ -n \"$VELMORA_FAKE_CHOICE\" ]; then printf '%s\\n' \"$VELMORA_FAKE_CHOICE\"; exit 0; fi\nexit 1\n";
    }
    // Adds the execute permission, which a file written through a stream does not have.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    const char* oldPath = std::getenv("PATH");
    // Copied, because the pointer from getenv may no longer be valid once setenv changes the
    // variable.
    const std::string saved = oldPath ? oldPath : "";
    // PATH holds nothing but this folder, so an installed zenity cannot be picked up. The script
    // still runs, as it names /bin/sh in full and uses only shell builtins.
    setenv("PATH", folder.Path().c_str(), 1);
    ZenityFileChooser chooser;
    std::string path;
    setenv("VELMORA_FAKE_CHOICE", "/tmp/a b; rm -rf x.png", 1);
    EXPECT_EQ(chooser.Choose("Choose", path), FileChooser::kChosen);
    // The script prints a newline after the path, and the chooser has to strip it for this to
    // match.
    EXPECT_EQ(path, "/tmp/a b; rm -rf x.png");  // taken as it stands, never through a shell
    unsetenv("VELMORA_FAKE_CHOICE");
    EXPECT_EQ(chooser.Choose("Choose", path), FileChooser::kCancelled);
    // A folder that does not exist: no program can be found, which must be told apart from a
    // cancelled choice.
    setenv("PATH", (folder.Path() + "/none").c_str(), 1);
    EXPECT_EQ(chooser.Choose("Choose", path), FileChooser::kUnavailable);
    // The checks above are EXPECT, not ASSERT, so a failing one still gets here and PATH is
    // restored for the tests that follow.
    setenv("PATH", saved.c_str(), 1);
}

}  // namespace
