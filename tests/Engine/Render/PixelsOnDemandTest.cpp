// Pinned textures whose owner keeps them for the run but whose pixels may go while nothing shows
// them: which ones a purge lets go, and that the pixels come back from their file when drawn.
#include "ImageCodec.h"
#include "QNGUIImage.h"
#include "QNTexture2D.h"
#include "QNTextureManager.h"
#include "SceneHost.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace
{

// mkdtemp fills in the six X's in place, so it gets a writable, null-terminated copy of the
// pattern. If it fails, the unfilled pattern comes back and names no folder; for the assets folder
// the mkdir in SetUp then fails and stops the test.
std::string MakeFolder(const std::string& name)
{
    std::string pattern = ::testing::TempDir() + "/" + name + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    return made ? made : pattern;
}

// A 6 x 4 picture of distinct colours.
bool WritePicture(const std::string& path)
{
    std::vector<std::uint8_t> rgba(6 * 4 * 4);
    // Since 29 is odd, no two of the 96 bytes are equal before alpha is overwritten: the first
    // pixel starts 11, 40, 69, the second 127. A shifted or swapped pixel therefore shows up in a
    // comparison.
    for (std::size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<std::uint8_t>(i * 29 + 11);
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        rgba[i] = 255;
    return ImageCodec::WritePng(path, rgba.data(), 6, 4);
}

struct PixelsOnDemand : ::testing::Test
{
    SceneHost host{16, 16};
    std::string assets = MakeFolder("ondemand");
    std::string caches = MakeFolder("ondemand_caches");

    void SetUp() override
    {
        ASSERT_TRUE(host.Ok()) << host.Error();
        ASSERT_EQ(mkdir((assets + "/images").c_str(), 0700), 0);
        _QNTexture2D::SetFolders({assets, caches, caches});
    }
    // The folders are static state of the texture class, so they are put back for the tests that
    // run after this one.
    void TearDown() override { _QNTexture2D::SetFolders({SceneHost::AssetDir(), ::testing::TempDir(), ::testing::TempDir()}); }

    // Shows the texture in a view for one frame and returns the whole screen. The view leaves the
    // tree before returning, so a later purge finds no view showing the texture and only Hold can
    // stand for a user.
    std::vector<std::uint8_t> Draw(_QNTexture2D* texture)
    {
        auto* image = new _QNGUIImage();
        image->SetTexture(texture, nullptr);
        image->SetSize(6, 4);
        host.Root().AddSubview(image);
        host.Frame();
        host.Root().RemoveAllSubviews(true);
        return host.Pixels();
    }
};

TEST_F(PixelsOnDemand, APurgeLetsGoOnlyPixelsItCanReadAgainThatNothingShows)
{
    struct Case
    {
        const char* name;
        int location;  // 1 packaged, 2 from outside (decoded at once)
        std::uint64_t flags;
        bool held;
        bool parametersSet;
        bool pixelsGo;
    };
    constexpr std::uint64_t kOnDemand = _QNTexture2D::kPinned | _QNTexture2D::kPixelsOnDemand;
    // The first row meets every condition for letting pixels go. Each later row breaks one: it is
    // held, lacks kPixelsOnDemand, comes from outside the package, or has parameters set by the
    // caller.
    const Case cases[] = {
        {"shown_by_none.png", 1, kOnDemand, false, false, true},
        {"shown.png", 1, kOnDemand, true, false, false},
        {"pinned_only.png", 1, _QNTexture2D::kPinned | _QNTexture2D::kFont, false, false, false},
        {"from_outside.png", 2, kOnDemand, false, false, false},
        {"own_parameters.png", 1, kOnDemand, false, true, false},
    };
    _QNTextureManager& tm = host.Textures();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WritePicture((c.location == 1 ? assets + "/images/" : caches + "/") + c.name));
        _QNTexture2D* texture = tm.GetTexture(c.name, c.location, false);
        ASSERT_NE(texture, nullptr);
        texture->SetFlag(c.flags, true);
        if (c.parametersSet)
            texture->SetParameters(GL_LINEAR, GL_LINEAR, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
        // This draw uploads the pixels, 6 * 4 * 4 = 96 bytes, and serves as the reference picture.
        // Checking the size before the purge proves that a later 0 is the purge's doing.
        const std::vector<std::uint8_t> drawn = Draw(texture);
        ASSERT_EQ(texture->UploadedBytes(), 6u * 4u * 4u);
        if (c.held)
            texture->Hold();

        tm.MarkAllUnused();
        tm.PurgeUnused();
        // The entry must stay cached in every row, whether or not its pixels go, because the owner
        // keeps its pointer.
        EXPECT_TRUE(tm.IsCached(c.name));
        EXPECT_EQ(texture->IsDecoded(), !c.pixelsGo);
        EXPECT_EQ(texture->UploadedBytes(), c.pixelsGo ? 0u : 6u * 4u * 4u);
        // Measures and marks stay; drawing reads the pixels again.
        EXPECT_EQ(texture->GetPixelWidth(), 6);
        EXPECT_TRUE(texture->HasFlag(c.flags));
        EXPECT_EQ(Draw(texture), drawn);
        EXPECT_EQ(texture->UploadedBytes(), 6u * 4u * 4u);
        if (c.held)
            texture->Unhold();
    }
}

TEST_F(PixelsOnDemand, OnlyUploadedPixelsOfAFileAreGivenBack)
{
    ASSERT_TRUE(WritePicture(assets + "/images/waiting.png"));
    _QNTexture2D* waiting = host.Textures().GetTexture("waiting.png", 1, false);
    ASSERT_NE(waiting, nullptr);
    // GetName is the step that decodes and uploads, so a release before it finds nothing, the
    // first one after it succeeds, and a second finds nothing again.
    EXPECT_FALSE(waiting->ReleasePixels());  // not drawn yet: nothing uploaded
    EXPECT_NE(waiting->GetName(), 0u);
    EXPECT_TRUE(waiting->ReleasePixels());
    EXPECT_FALSE(waiting->ReleasePixels());

    // Pixels made in memory have no file to come back from.
    const std::vector<std::uint8_t> pixels(4 * 4 * 4, 200);
    _QNTexture2D made;
    made.CreateFromPixels(pixels.data(), kPixelFormatRGBA8888, 4, 4, false, 4.0f, 4.0f);
    EXPECT_FALSE(made.ReleasePixels());
    EXPECT_NE(made.GetName(), 0u);

    // A file gone meanwhile: the next draw shows nothing (logged) and fails nothing else.
    ASSERT_EQ(unlink((assets + "/images/waiting.png").c_str()), 0);
    // The pixels were released before the file was removed, so GetName has to read the file again
    // and gets 0, GL's name for no texture.
    EXPECT_EQ(waiting->GetName(), 0u);
    EXPECT_EQ(waiting->UploadedBytes(), 0u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
