// The packaged pictures every item of the shipped "items.xml" draws with, at every device variant:
// the checker shines and board overlays ("<source>.png"), the dice's six-face strips and their 36
// roll frames a die ("<anim>_<die>_<frame>.png"), found in the dice atlases the way the board asks.

#include "SceneHost.h"

#include "TiXml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

const char* const kVariants[] = {"1x~phone", "2x~phone", "3x~phone", "1x~tablet", "2x~tablet", "3x~tablet"};

// The sprite names of every dice atlas of one variant.
std::set<std::string> DiceSprites(const std::string& images, const std::string& variant)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(images))
    {
        const std::string file = entry.path().filename().string();
        if (file.rfind("atlas_dice", 0) != 0 || file.size() < variant.size() + 5 ||
            file.compare(file.size() - variant.size() - 5, std::string::npos, "~" + variant + ".xml") != 0)
            continue;
        TiXmlDocument atlas;
        if (!atlas.LoadFile(entry.path().c_str()))
        {
            ADD_FAILURE() << file << " does not read";
            continue;
        }
        for (const TiXmlElement* sprite = atlas.RootElement()->FirstChildElement("sprite"); sprite;
             sprite = sprite->NextSiblingElement("sprite"))
            if (const char* name = sprite->Attribute("n"))
                names.insert(name);
    }
    return names;
}

TEST(CatalogueAssets, EveryItemHasItsPicturesAtEveryVariant)
{
    TiXmlDocument items;
    ASSERT_TRUE(items.LoadFile(VELMORA_SOURCE_DIR "/Resources/cards/items.xml"));
    const std::string images = SceneHost::AssetDir() + "/images/";
    for (const char* variant : kVariants)
    {
        SCOPED_TRACE(variant);
        const std::set<std::string> frames = DiceSprites(images, variant);
        int dice = 0;
        for (const TiXmlElement* item = items.RootElement()->FirstChildElement("item"); item;
             item = item->NextSiblingElement("item"))
        {
            int id = 0;
            ASSERT_EQ(item->QueryIntAttribute("id", &id), TIXML_SUCCESS);
            SCOPED_TRACE(id);
            const char* source = item->Attribute("source");
            if (id >= 4000)
                continue;  // emotes are skeletons of the emote atlas
            ASSERT_NE(source, nullptr);
            EXPECT_TRUE(std::filesystem::is_regular_file(images + source + "~" + variant + ".png")) << source;
            if (id < 3000)
                continue;
            ++dice;
            const char* anim = item->Attribute("anim");
            ASSERT_NE(anim, nullptr);
            for (int die = 0; die < 2; ++die)
            {
                const std::string stem = std::string(anim) + "_" + std::to_string(die) + "_";
                for (int frame = 0; frame < 36; ++frame)
                    EXPECT_EQ(frames.count(stem + std::to_string(frame) + ".png"), 1u) << stem << frame;
                EXPECT_EQ(frames.count(stem + "36.png"), 0u) << stem;
            }
        }
        EXPECT_GE(dice, 5);
    }
}

}  // namespace
