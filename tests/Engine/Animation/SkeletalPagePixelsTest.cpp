// A skeletal atlas page keeps its pixels while a component shows it; once none does, a purge lets
// them go (the cached atlas and its texture object stay), and the next component draws them again.
#include "AnimationFixtures.h"
#include "QNGUISkeletalAnimation.h"
#include "QNTextureManager.h"
#include "Skeleton.h"

#include <GLES2/gl2.h>

namespace
{

struct SkeletalPagePixels : AnimationScene
{
    SkeletalPagePixels() : AnimationScene(false, 2, 140, 60) {}

    _QNGUISkeletalAnimation* Emote()
    {
        auto* emote = new _QNGUISkeletalAnimation();
        emote->_scaleFactor = 0.5f;
        emote->Load("emote", "atlas_emotes");
        _QNSkeletalAnimationDescription idle("idle");
        idle.loop = true;
        idle.fixedTime = 0.25f;
        EXPECT_NE(emote->Play(idle), nullptr);
        return Add(emote, 5.0f, 10.0f);
    }
    // What a screen switch does to the textures once the old screen is gone.
    void Purge()
    {
        host->Textures().MarkAllUnused();
        host->Textures().PurgeUnused();
    }
    std::vector<std::uint8_t> Drawn()
    {
        host->Frame(0.0f);
        host->Frame(0.0f);
        return host->Pixels();
    }
};

TEST_F(SkeletalPagePixels, APageNoComponentShowsGivesUpItsPixelsAndDrawsTheSameAgain)
{
    auto* first = Emote();
    ASSERT_NE(first->GetSkeleton(), nullptr);
    const skel::SkeletonData* data = first->GetSkeleton()->GetData();
    ASSERT_EQ(data->pages.size(), 1u);
    auto* page = static_cast<_QNTexture2D*>(data->pages[0]->texture);
    ASSERT_NE(page, nullptr);
    const std::vector<std::uint8_t> before = Drawn();
    ASSERT_TRUE(page->IsDecoded());
    const std::size_t bytes = page->UploadedBytes();
    ASSERT_GT(bytes, 0u);
    int lit = 0;
    for (std::size_t i = 0; i < before.size(); i += 4)
        lit += before[i] != 0 || before[i + 1] != 0 || before[i + 2] != 0;
    ASSERT_GT(lit, 500) << "the emote was not drawn";

    // Shown by one component, then by another: every purge keeps the pixels.
    Purge();
    EXPECT_EQ(page->UploadedBytes(), bytes);
    auto* second = Emote();
    first->RemoveFromParent();
    delete first;
    Purge();
    EXPECT_EQ(page->UploadedBytes(), bytes);
    EXPECT_EQ(Drawn(), before);

    // No component left: the purge lets the pixels go, the texture object and its pin stay.
    second->RemoveFromParent();
    delete second;
    EXPECT_EQ(page->Holds(), 0);
    const std::size_t live = _QNTexture2D::LiveBytes();
    Purge();
    EXPECT_FALSE(page->IsDecoded());
    EXPECT_EQ(page->UploadedBytes(), 0u);
    EXPECT_EQ(_QNTexture2D::LiveBytes(), live - bytes);
    EXPECT_TRUE(page->HasFlag(_QNTexture2D::kPinned));
    EXPECT_EQ(static_cast<_QNTexture2D*>(data->pages[0]->texture), page);

    // A new component of the cached skeleton draws what the first one drew.
    auto* again = Emote();
    EXPECT_EQ(again->GetSkeleton()->GetData(), data);
    EXPECT_EQ(Drawn(), before);
    EXPECT_EQ(page->UploadedBytes(), bytes);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SkeletalPagePixels, ComponentsOfAGoneCacheStillLetTheirPagesGo)
{
    // The engine's shutdown order: the animation manager goes while components still live; their
    // holds go with them, and the page is an ordinary texture again.
    auto* emote = Emote();
    auto* page = static_cast<_QNTexture2D*>(emote->GetSkeleton()->GetData()->pages.at(0)->texture);
    Drawn();
    ShutDownManager();
    EXPECT_FALSE(page->HasFlag(_QNTexture2D::kPinned | _QNTexture2D::kPixelsOnDemand));
    Purge();
    EXPECT_TRUE(host->Textures().IsCached("atlas_emotes~2x~phone.png"));
    host->Root().RemoveAllSubviews(true);
    EXPECT_EQ(page->Holds(), 0);
    Purge();
    EXPECT_FALSE(host->Textures().IsCached("atlas_emotes~2x~phone.png"));
}

}  // namespace
