#include "HTTPMainQueue.h"
#include "ImageCodec.h"
#include "LoopbackHttpServer.h"
#include "QNFileManager.h"
#include "QNGUIImage.h"
#include "QNHTTPManager.h"
#include "QNHttpImage.h"
#include "QNLoading.h"
#include "QNText.h"
#include "QNTexture2D.h"
#include "WidgetScene.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

// HTTP images on a 1x tablet screen against a loopback server, with caches in a folder of the test.
struct HttpImage : WidgetScene
{
    void SetUp() override
    {
        WidgetScene::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = fs::temp_directory_path() / ("velmora-httpimage-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(root);
        fs::create_directories(root / "served");
        setenv("VELMORA_CACHE_DIR", (root / "cache").c_str(), 1);
        files = std::make_unique<_QNFileManager>();
        g_QNFileManager = files.get();
        g_QNHTTPManager = &http;
        _QNTexture2D::SetFolders({SceneHost::AssetDir(), (root / "cache").string(), (root / "cache").string()});
        Photo("tall.png", 40, 80);
        Photo("wide.png", 90, 30);
    }
    void TearDown() override
    {
        WidgetScene::TearDown();
        g_QNHTTPManager = nullptr;
        g_QNFileManager = nullptr;
        files.reset();
        unsetenv("VELMORA_CACHE_DIR");
        fs::remove_all(root);
    }

    // A picture of w x h pixels, served at /photos/<name>.
    void Photo(const std::string& name, int w, int h)
    {
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(w * h * 4));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                std::uint8_t* p = &rgba[static_cast<std::size_t>((y * w + x) * 4)];
                p[0] = static_cast<std::uint8_t>(y * 255 / h);
                p[1] = 120;
                p[2] = static_cast<std::uint8_t>(x * 255 / w);
                p[3] = 255;
            }
        const fs::path path = root / "served" / name;
        ASSERT_TRUE(ImageCodec::WritePng(path.string(), rgba.data(), w, h));
        server.ServeFile("/photos/" + name, path.string());
    }

    _QNHttpImage* Make(float size = 100)
    {
        auto* image = Add(new _QNHttpImage);
        image->SetPosition(50, 40);
        image->SetSize(size, size);
        return image;
    }

    // Runs frames and HTTP results until the image has stopped loading.
    bool Settle(_QNHttpImage* image)
    {
        const bool done = queue.PumpUntil([&] {
            Frame();
            return !image->IsLoading();
        });
        Frames(30);
        return done;
    }

    std::string Url(const std::string& path) const { return server.Url(path); }

    fs::path root;
    testsupport::MainQueue queue;
    LoopbackHttpServer server;
    _QNHTTPManager http;
    std::unique_ptr<_QNFileManager> files;
};

}  // namespace

TEST_F(HttpImage, DownloadsOnceShowsFromTheCachesAndCropsTheMiddle)
{
    _QNHttpImage* image = Make();
    const std::string url = Url("/photos/tall.png");
    image->SetUrl(url.c_str(), nullptr);
    image->SetUrl(url.c_str(), nullptr);
    EXPECT_TRUE(image->IsLoading());
    ASSERT_NE(image->GetSpinner(), nullptr);
    EXPECT_TRUE(image->GetSpinner()->_visible);
    EXPECT_FALSE(image->GetPhoto()->_visible);
    ASSERT_TRUE(Settle(image));
    EXPECT_EQ(server.Hits("/photos/tall.png"), 1);
    EXPECT_FALSE(image->GetSpinner()->_visible);
    EXPECT_TRUE(image->GetPhoto()->_visible);
    EXPECT_EQ(image->GetPhoto()->GetImageName(), image->GetCacheFileName());
    EXPECT_TRUE(fs::exists(root / "cache" / image->GetCacheFileName()));
    // A 40 x 80 picture in a square: the middle half, cut equally top and bottom.
    const float* rect = image->GetPhoto()->GetTextureRect();
    EXPECT_FLOAT_EQ(rect[0], 0.0f);
    EXPECT_FLOAT_EQ(rect[1], 0.25f);
    EXPECT_FLOAT_EQ(rect[2], 1.0f);
    EXPECT_FLOAT_EQ(rect[3], 0.75f);

    // A second image of the URL finds the file: shown at once, no spinner, no download.
    _QNHttpImage* again = Make();
    again->SetUrl(url.c_str(), nullptr);
    EXPECT_FALSE(again->IsLoading());
    EXPECT_EQ(again->GetSpinner(), nullptr);
    EXPECT_TRUE(again->GetPhoto()->_visible);
    EXPECT_EQ(again->GetPhoto()->GetImageName(), image->GetCacheFileName());
    EXPECT_EQ(server.Hits("/photos/tall.png"), 1);

    // A wide picture is cut left and right.
    _QNHttpImage* wide = Make(60);
    const std::string wideUrl = Url("/photos/wide.png");
    wide->SetUrl(wideUrl.c_str(), nullptr);
    ASSERT_TRUE(Settle(wide));
    rect = wide->GetPhoto()->GetTextureRect();
    EXPECT_FLOAT_EQ(rect[0], 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(rect[2], 2.0f / 3.0f);
    EXPECT_FLOAT_EQ(rect[1], 0.0f);
}

TEST_F(HttpImage, FailuresAndUrlsThatLoadNothing)
{
    server.Serve("/photos/gone.png", "not here", 404);
    _QNHttpImage* image = Make();
    const std::string url = Url("/photos/gone.png");
    image->SetUrl(url.c_str(), nullptr);
    ASSERT_TRUE(Settle(image));
    EXPECT_EQ(image->GetPhoto()->GetImageName(), "panda_3.png");
    EXPECT_TRUE(image->GetPhoto()->_visible);
    // The placeholder does not zoom.
    Tap(100, 90);
    EXPECT_FALSE(image->IsZoomed());

    // Bytes that are no picture: the download succeeds, nothing decodes, the crop keeps the whole
    // rectangle (no NaN).
    server.Serve("/photos/noise.png", std::string(300, '\x7f'));
    _QNHttpImage* noise = Make();
    const std::string noiseUrl = Url("/photos/noise.png");
    noise->SetUrl(noiseUrl.c_str(), nullptr);
    ASSERT_TRUE(Settle(noise));
    EXPECT_EQ(noise->GetPhoto()->GetTexture(), nullptr);
    noise->FitImage();
    const float* rect = noise->GetPhoto()->GetTextureRect();
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(std::isnan(rect[i]));
    EXPECT_EQ(rect[1], 0.0f);
    EXPECT_EQ(rect[3], 1.0f);

    // No "/": nothing is asked for; null changes nothing.
    _QNHttpImage* bare = Make();
    bare->SetUrl("tall.png", nullptr);
    bare->SetUrl(nullptr, nullptr);
    EXPECT_FALSE(bare->IsLoading());
    EXPECT_EQ(bare->GetSpinner(), nullptr);
}

TEST_F(HttpImage, CacheNamesComeFromADigestOfTheUrl)
{
    // Names from the URL's last part would reach the file system ("..", "", queries) and collide;
    // the digest of the whole URL never does.
    const struct
    {
        const char* url;
        const char* extension;
    } cases[] = {
        {"http://news.example/a/photo.png", ".png"},
        {"http://news.example/b/photo.png", ".png"},
        {"http://news.example/a/photo.JPG?size=2", ".jpg"},
        {"http://news.example/a/..", ".img"},
        {"http://news.example/a/", ".img"},
        {"http://news.example/get?file=x.png", ".img"},
        {"http://news.example/a.b/photo", ".img"},
        {"http://news.example/p.jpeg#top", ".jpeg"},
    };
    std::vector<std::string> names;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url);
        const std::string name = _QNHttpImage::CacheFileName(c.url);
        EXPECT_EQ(name, std::string(MD5Hex(c.url).get()) + c.extension);
        EXPECT_TRUE(_QNFileManager::IsSafeName(name.c_str()));
        for (const std::string& other : names)
            EXPECT_NE(name, other);
        names.push_back(name);
    }
}

TEST_F(HttpImage, ZoomsOverTheScreenAndBack)
{
    server.Stall("/photos/slow.png");
    _QNHttpImage* image = Make();
    const std::string slow = Url("/photos/slow.png");
    image->SetUrl(slow.c_str(), nullptr);
    Tap(100, 90);  // still downloading: nothing
    EXPECT_FALSE(image->IsZoomed());
    server.Release();

    _QNHttpImage* photo = Make();
    photo->SetPosition(200, 40);
    const std::string url = Url("/photos/tall.png");
    photo->SetUrl(url.c_str(), nullptr);
    ASSERT_TRUE(Settle(photo));
    _QNGUIImage* picture = photo->GetPhoto();
    Tap(250, 90);
    ASSERT_TRUE(photo->IsZoomed());
    EXPECT_EQ(picture->GetParent(), photo->GetOverlay());
    EXPECT_EQ(photo->GetOverlay()->GetParent(), gui.GetLayer(kLayerOverlay));
    Frames(20);
    // A tall picture fills the screen's height less 10 on each side, centred, uncropped.
    EXPECT_FLOAT_EQ(picture->GetHeight(), 200 - 20);
    EXPECT_FLOAT_EQ(picture->GetWidth(), 90);
    EXPECT_FLOAT_EQ(picture->GetQuad()[0].x, (320 - 90) / 2);
    EXPECT_FLOAT_EQ(picture->GetQuad()[0].y, 10);
    EXPECT_EQ(picture->GetTextureRect()[1], 0.0f);

    Tap(10, 10);  // on the dim overlay
    EXPECT_FALSE(photo->IsZoomed());
    Frames(20);
    EXPECT_EQ(picture->GetParent(), photo);
    EXPECT_EQ(photo->GetSubview(0), picture);
    EXPECT_EQ(photo->GetOverlay()->GetParent(), nullptr);
    // Back with its margins, cropped again.
    EXPECT_FLOAT_EQ(picture->GetQuad()[0].x, 200 + 5);
    EXPECT_FLOAT_EQ(picture->GetQuad()[3].y, 40 + 100 - 4);
    EXPECT_FLOAT_EQ(picture->GetTextureRect()[1], 0.25f);
}

TEST_F(HttpImage, ZoomedShowsTheFullSizePictureWhole)
{
    Photo("big.png", 80, 160);
    _QNHttpImage* photo = Make();
    const std::string url = Url("/photos/tall.png"), big = Url("/photos/big.png");
    photo->SetUrl(url.c_str(), big.c_str());
    ASSERT_TRUE(Settle(photo));
    EXPECT_EQ(server.Hits("/photos/big.png"), 0);  // only when zoomed
    Tap(100, 90);
    ASSERT_TRUE(photo->IsZoomed());
    EXPECT_TRUE(photo->IsLoading());
    EXPECT_FALSE(photo->GetSpinner()->_visible);  // zoomed: the small picture stays meanwhile
    ASSERT_TRUE(Settle(photo));
    _QNGUIImage* picture = photo->GetPhoto();
    EXPECT_EQ(picture->GetImageName(), _QNHttpImage::CacheFileName(big.c_str()));
    EXPECT_EQ(picture->GetTextureRect()[1], 0.0f);
    EXPECT_EQ(picture->GetTextureRect()[3], 1.0f);

    // Back in the button: the small picture again, from the caches.
    Tap(10, 10);
    EXPECT_FALSE(photo->IsLoading());
    EXPECT_EQ(picture->GetImageName(), photo->GetCacheFileName());
    Frames(20);
    EXPECT_FLOAT_EQ(picture->GetTextureRect()[1], 0.25f);
    EXPECT_EQ(server.Hits("/photos/big.png"), 1);
}
