// The packaged assets the chest depends on: a card picture for every collectible of "items.xml",
// the back and the gold card, and the chest's Spriter model with its six animations and the
// objects it follows and hides.

#include "SceneHost.h"

#include "QNFileManager.h"
#include "QNGUIAnimationManager.h"
#include "QNSpriterModel.h"
#include "TiXml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

// Checks the packaged files directly, without running a scene. One test turns each id in the item
// list into picture file names and looks for them on disk; the other loads the chest's Spriter
// model through a temporary file manager and checks its sprites and animations.
TEST(RewardAssets, EveryCollectibleHasACardAtEveryVariant)
{
    TiXmlDocument items;
    ASSERT_TRUE(items.LoadFile(VELMORA_SOURCE_DIR "/Resources/cards/items.xml"));
    std::vector<std::string> stems = {"card_default", "card_gold"};
    for (const TiXmlElement* item = items.RootElement()->FirstChildElement("item"); item;
         item = item->NextSiblingElement("item"))
    {
        int id = 0;
        ASSERT_EQ(item->QueryIntAttribute("id", &id), TIXML_SUCCESS);
        // An id of 3001 gives the stem card_3001, and its first picture would be
        // card_3001~1x~phone.jpg.
        stems.push_back("card_" + std::to_string(id));
    }
    const std::string images = SceneHost::AssetDir() + "/images/";
    for (const std::string& stem : stems)
        for (const char* variant : {"1x~phone", "2x~phone", "3x~phone", "1x~tablet", "2x~tablet", "3x~tablet"})
            EXPECT_TRUE(std::filesystem::is_regular_file(images + stem + "~" + variant + ".jpg")) << stem << " " << variant;
}

TEST(RewardAssets, TheChestModelHasSixAnimationsWithTheObjectsTheAlertUses)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-chestmodel-XXXXXX").string();
    // mkdtemp replaces the X's in place, so from here pattern holds the real path. The variable is
    // set before the file manager is built, so that it can see it.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    setenv("VELMORA_DATA_DIR", pattern.c_str(), 1);
    _QNFileManager files;
    g_QNFileManager = &files;
    _QNSpriterModel model;
    model.Load("chest_anim.scml", _QNFileManager::kLocationAssets);
    // The global points at a local object and must not outlive it. Cleaning up before the checks
    // means a failing ASSERT cannot skip it.
    g_QNFileManager = nullptr;
    std::filesystem::remove_all(pattern);
    unsetenv("VELMORA_DATA_DIR");

    std::set<std::string> sprites;
    for (const auto& [key, file] : model.files)
        sprites.insert(file.spriteName);
    for (const char* object : {"chest_anim_4.png", "chest_anim_9.png", "chest_anim_18.png"})
        EXPECT_EQ(sprites.count(object), 1u) << object;
    for (int animation = 0; animation <= 5; ++animation)
    {
        const auto found = model.animations.find(_QNSpriterModel::AnimationKey(0, animation));
        ASSERT_NE(found, model.animations.end()) << animation;
        EXPECT_GT(found->second.length, 0) << animation;
        EXPECT_GE(found->second.mainlineKeyCount, 2) << animation;
    }
    // Keys 0 to 5 were found above, so a missing 6 ends the run at six.
    EXPECT_EQ(model.animations.count(_QNSpriterModel::AnimationKey(0, 6)), 0u);
}

}  // namespace
