// Animation files that came with a downloaded pack: found through the resource packs in the
// "Downloads" folder, page images included.
#include "AnimationFixtures.h"
#include "DeviceClass.h"
#include "QNGUIDynamicImage.h"
#include "QNGUISkeletalAnimation.h"
#include "QNResourceManager.h"
#include "QNSpriterModel.h"
#include "QNTextureManager.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace
{

// Returns the file's raw bytes. A file that cannot be opened gives an empty string, not an error.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces any existing content. The temporary stream is closed at the end of the statement, so
// the file is complete before the next step reads it.
void Write(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

struct DownloadScene : AnimationScene
{
    // A tablet at scale 2, to match the "~2x~tablet" in the file names below.
    DownloadScene() : AnimationScene(true, 2) {}

    void SetUp() override
    {
        AnimationScene::SetUp();
        const std::string built = SceneHost::AssetDir();
        const std::string downloads = files->GetDownloadsPath().get();
        // Starts from the current folders and changes one field, so the other locations stay as
        // the scene set them.
        _QNTextureFolders folders = _QNTexture2D::GetFolders();
        folders.downloads = downloads;
        _QNTexture2D::SetFolders(folders);
        // As a pack download unpacks them: the emote and the chest under names of their own.
        std::filesystem::copy_file(built + "/images/atlas_emotes~2x~tablet.png", downloads + "/atlas_dlemotes~2x~tablet.png");
        std::string atlas = Read(built + "/atlas_emotes~2x~tablet.atlas");
        // The atlas names its page image on the first line. Only the text before the line break is
        // replaced, so the atlas leads to the renamed picture and not to the packaged one.
        atlas.replace(0, atlas.find('\n'), "atlas_dlemotes~2x~tablet.png");
        Write(downloads + "/atlas_dlemotes~2x~tablet.atlas", atlas);
        Write(downloads + "/dlemote.json", Read(built + "/emote.json"));
        Write(downloads + "/dlchest.scml", Read(built + "/chest_opening.scml"));
        // The page image is copied but not listed; it has to be found through the atlas that names
        // it.
        Write(downloads + "/packlist" + GetResourceSuffix() + ".xml",
              "<packlist version=\"99\"><pack name=\"dl_anim\" file=\"dl_anim.zip\" hash=\"0\" size=\"1\">"
              "<file name=\"atlas_dlemotes~2x~tablet.atlas\" hash=\"0\"/><file name=\"dlemote.json\" hash=\"0\"/>"
              "<file name=\"dlchest.scml\" hash=\"0\"/></pack></packlist>");
        resources = std::make_unique<_QNResourceManager>();
        g_QNResourceManager = resources.get();
        resources->LoadPackLists();
        // The chest's pictures come from the packaged atlas; only its model file is a download.
        host->Textures().LoadAtlas("atlas_chest~2x~tablet.xml", 1);
    }
    void TearDown() override
    {
        // The global is cleared before its object goes. This runs ahead of the base destructor, so
        // the file manager still exists while the resource manager is destroyed.
        g_QNResourceManager = nullptr;
        resources.reset();
    }

    std::unique_ptr<_QNResourceManager> resources;
};

TEST_F(DownloadScene, SkeletonsAtlasesAndPagesComeFromTheDownloads)
{
    // Stops here if the pack list was not taken in, since nothing after it could then succeed.
    ASSERT_EQ(resources->GetFileLocation("atlas_dlemotes~2x~tablet.atlas"), 3);
    auto* emote = new _QNGUISkeletalAnimation();
    emote->Load("dlemote", "atlas_dlemotes");
    Add(emote, 10, 10);
    ASSERT_NE(emote->GetSkeleton(), nullptr);
    _QNSkeletalAnimationDescription idle("idle");
    idle.loop = true;
    EXPECT_NE(emote->Play(idle), nullptr);
    host->Frame(0.1f);
    // The counter is zeroed after a first frame, so the 3 covers a single later frame and no
    // loading work.
    _QNGUIComponent::DrawCalls() = 0;
    host->Frame(0.1f);
    EXPECT_EQ(_QNGUIComponent::DrawCalls(), 3u);
    EXPECT_TRUE(host->Textures().IsCached("atlas_dlemotes~2x~tablet.png"));
}

TEST_F(DownloadScene, SpriterModelsComeFromTheDownloads)
{
    // Asked for by the name alone, without folder or extension, just as the image below does.
    _QNSpriterModel* model = manager->GetSpriterModel("dlchest");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->animations.size(), 1u);
    auto* chest = new _QNGUIDynamicImage();
    chest->SetModel("dlchest", false);
    chest->BuildObjects();
    Add(chest, 100, 150);
    EXPECT_EQ(chest->GetObjects().size(), 4u);
}

TEST_F(DownloadScene, NamesCannotLeaveTheDownloadsFolder)
{
    // The same files one level up, named through the skeleton and atlas names.
    const std::string downloads = files->GetDownloadsPath().get();
    // The file really exists one level up, so a null skeleton cannot be put down to a missing
    // file.
    Write(downloads + "/../escape.json", Read(downloads + "/dlemote.json"));
    // Replaces the earlier list with a higher version, 100 after 99, that names the outside file
    // itself; being listed must not be enough.
    Write(downloads + "/packlist" + GetResourceSuffix() + ".xml",
          "<packlist version=\"100\"><pack name=\"dl_anim\" file=\"dl_anim.zip\" hash=\"1\" size=\"1\">"
          "<file name=\"atlas_dlemotes~2x~tablet.atlas\" hash=\"0\"/><file name=\"../escape.json\" hash=\"0\"/>"
          "</pack></packlist>");
    resources->LoadPackLists();
    auto* emote = new _QNGUISkeletalAnimation();
    // The atlas name is a good one, which leaves the skeleton name as the only reason for the load
    // to fail.
    emote->Load("../escape", "atlas_dlemotes");
    Add(emote);
    EXPECT_EQ(emote->GetSkeleton(), nullptr);
}

}  // namespace
