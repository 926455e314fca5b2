// The skeletal component: files, placement, playing, batching and lifetimes.
#include "AnimationFixtures.h"
#include "DeviceClass.h"
#include "QNGUISkeletalAnimation.h"
#include "QNGUISkeletalAtlas.h"
#include "QNTextureManager.h"
#include "Skeleton.h"

#include <GLES2/gl2.h>

#include <functional>
#include <string>

namespace
{

// Counts its calls; optionally runs an action (which may delete the component).
class CountingCallback : public _QNCallback
{
public:
    // The callback keeps a reference to the caller's counter, not a copy, so that int has to
    // outlive every description or component that still shares the callback.
    explicit CountingCallback(int& count, std::function<void()> action = {}) : _count(count), _action(std::move(action)) {}
    void Invoke(void*) override
    {
        // The count goes up before the action runs, because the action may delete the component
        // that is calling. Nothing here touches a member once the action has returned.
        ++_count;
        if (_action)
            _action();
    }
    void* GetTarget() const override { return nullptr; }

private:
    int& _count;
    std::function<void()> _action;
};

// One slot per region of the emote atlas, in this order, with the given blend modes.
std::string Slots(const std::vector<std::string>& regions, const std::vector<std::string>& blends, float width = 40,
                  float height = 40)
{
    // Slot i is named "s" plus i and takes blends[i] without a bounds check, so blends needs at
    // least as many entries as regions. Two regions give slots s0 and s1, drawn in that order.
    std::string slots, skins;
    for (std::size_t i = 0; i < regions.size(); ++i)
    {
        std::string name = "s" + std::to_string(i);
        // The comma goes in front of each entry but the first, which keeps the JSON lists free of
        // a trailing comma. One operand must be a std::string, since two literals cannot be joined
        // with +.
        slots += (i ? ", " : "") + std::string("{\"name\": \"") + name + "\", \"bone\": \"root\", \"attachment\": \"" +
                 regions[i] + "\", \"blend\": \"" + blends[i] + "\"}";
        // Each slot lies 10 further right than the one before, so regions of the default width 40
        // overlap their neighbours. The skin's keys must repeat the slot and attachment names used
        // above, or the slots would find nothing to show.
        skins += (i ? ", " : "") + std::string("\"") + name + "\": {\"" + regions[i] + "\": {\"x\": " +
                 std::to_string(static_cast<int>(i) * 10) + ", \"y\": 100, \"width\": " + std::to_string(width) +
                 ", \"height\": " + std::to_string(height) + "}}";
    }
    return "{\"bones\": [{\"name\": \"root\"}], \"slots\": [" + slots +
           "], \"skins\": [{\"name\": \"default\", \"attachments\": {" + skins +
           "}}], \"animations\": {\"wave\": {\"bones\": {\"root\": {\"rotate\": [{\"time\": 0}, {\"time\": 1, \"angle\": 10}]}}}}}";
}

// Builds components from named files and counts what they draw. The asset names the tests write or
// expect end in ~2x~tablet, matching the arguments passed to the base scene, so the two have to
// change together.
struct SkeletalScene : AnimationScene
{
    SkeletalScene() : AnimationScene(true, 2) {}

    // The scale factor is set before Load, so the size that tests read straight after Make already
    // reflects it. The component is then handed to the scene at 20, 20, and the returned pointer
    // is for use while it stays there.
    _QNGUISkeletalAnimation* Make(const char* skeleton, const char* atlas = "atlas_emotes", float scaleFactor = 1.0f)
    {
        auto* component = new _QNGUISkeletalAnimation();
        component->_scaleFactor = scaleFactor;
        component->Load(skeleton, atlas);
        return Add(component, 20, 20);
    }
    // Time passes in the update, before the counter is cleared, and the frame itself then runs
    // with zero seconds. The result is therefore what one frame draws in the pose reached after
    // the given time. The counter is shared by all components, so everything visible in the scene
    // adds to it.
    std::uint64_t DrawCallsOfAFrame(float seconds = 0.0f)
    {
        host->Root().Update(seconds);
        _QNGUIComponent::DrawCalls() = 0;
        host->Frame(0.0f);
        return _QNGUIComponent::DrawCalls();
    }
    // Without a completions pointer the description carries no completion callback. With one, the
    // callback is held by shared_ptr, so copies of the description raise the same counter. A null
    // name is passed on as it is, which one test below relies on.
    _QNSkeletalAnimationDescription Describe(const char* name, bool loop, int* completions = nullptr)
    {
        _QNSkeletalAnimationDescription d(name);
        d.loop = loop;
        if (completions)
            d.completionCallback = std::make_shared<CountingCallback>(*completions);
        return d;
    }
};

TEST(SkeletalAtlasFileTest, NamedByScaleAndDeviceClass)
{
    struct Case
    {
        const char* device;
        int scale;
        const char* file;
    };
    const Case cases[] = {
        {"tablet", 2, "atlas_emotes~2x~tablet.atlas"},
        {"phone", 2, "atlas_emotes~2x~phone.atlas"},
        {"tablet", 1, "atlas_emotes~1x~tablet.atlas"},
        {"phone", 3, "atlas_emotes~3x~phone.atlas"},
    };
    for (const Case& c : cases)
    {
        DeviceProfile profile;
        std::string error;
        ASSERT_TRUE(MakeDeviceProfile(c.device, c.scale, "", profile, error)) << error;
        // The device profile is global state, and ClassifyDevice follows each change of it before
        // a file name is asked for. The test ends by putting the default profile back, so later
        // tests do not inherit the last case.
        SetDeviceProfile(profile);
        ClassifyDevice();
        EXPECT_EQ(_QNGUISkeletalAtlas::FileName("atlas_emotes"), c.file);
    }
    // The default profile is the 2x phone.
    SetDeviceProfile(DefaultDeviceProfile());
    ClassifyDevice();
    EXPECT_EQ(_QNGUISkeletalAtlas::FileName("atlas_emotes"), "atlas_emotes~2x~phone.atlas");
}

TEST_F(SkeletalScene, LoadsOurEmoteAndSharesItsData)
{
    auto* a = Make("emote");
    auto* b = Make("emote", "another_atlas_name");
    ASSERT_NE(a->GetSkeleton(), nullptr);
    // Both components point at one SkeletonData although the second named a different atlas: once
    // a skeleton is loaded, its name alone finds the shared data.
    EXPECT_EQ(a->GetSkeleton()->GetData(), b->GetSkeleton()->GetData());
    EXPECT_NE(a->Play(Describe("idle", true)), nullptr);
    EXPECT_NE(a->Play(Describe("laugh", false)), nullptr);
}

TEST_F(SkeletalScene, StandsOnTheBottomCentreOfItsBounds)
{
    // One region 400 x 300 whose bottom edge lies on the origin.
    WriteAsset("box.json", R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "root", "attachment": "emote_face"}],
        "skins": [{"name": "default", "attachments": {"s": {"emote_face": {"y": 150, "width": 400, "height": 300}}}}]})");
    // The skeleton's scale comes out at 0.25, half of the factor 0.5 passed here, so the 400 x 300
    // region gives a component of 100 x 75. The skeleton's origin is the middle of the bottom
    // edge: x = 100 / 2 = 50 and y = 75.
    auto* box = Make("box", "atlas_emotes", 0.5f);
    EXPECT_FLOAT_EQ(box->GetWidth(), 100.0f);
    EXPECT_FLOAT_EQ(box->GetHeight(), 75.0f);
    EXPECT_FLOAT_EQ(box->GetSkeleton()->x, 50.0f);
    EXPECT_FLOAT_EQ(box->GetSkeleton()->y, 75.0f);
    EXPECT_FLOAT_EQ(box->GetSkeleton()->scaleX, 0.25f);
    // y grows downwards: the region's top edge (300 up at scale 1) ends at the component's top.
    host->Frame(0.0f);
    std::vector<float> scratch;
    float x, y, w, h;
    // The bounds are read after a frame, when the bones have been placed. The region reaches 50 to
    // either side of x = 50 and 75 up from y = 75, so its corner lands on 0, 0.
    box->GetSkeleton()->GetBounds(x, y, w, h, scratch);
    EXPECT_NEAR(x, 0.0f, 1e-4);
    EXPECT_NEAR(y, 0.0f, 1e-4);
    EXPECT_NEAR(w, 100.0f, 1e-4);
}

// The regions share one atlas page, so blend changes alone split the batches here. Slots must be
// drawn in order, so in normal, additive, normal the first and last cannot be joined and three
// calls result, while normal, normal, screen needs two.
TEST_F(SkeletalScene, DrawCallsFollowBlendAndPageChanges)
{
    WriteAsset("normal3.json", Slots({"emote_face", "emote_eye", "emote_blush"}, {"normal", "normal", "normal"}));
    WriteAsset("additive_middle.json", Slots({"emote_face", "emote_blush", "emote_eye"}, {"normal", "additive", "normal"}));
    WriteAsset("additive_last.json", Slots({"emote_face", "emote_eye", "emote_blush"}, {"normal", "normal", "screen"}));
    _QNGUISkeletalAnimation* normal = Make("normal3");
    EXPECT_EQ(DrawCallsOfAFrame(), 1u);
    // The component is hidden so that the next count covers only the one made after it.
    normal->_visible = false;
    _QNGUISkeletalAnimation* middle = Make("additive_middle");
    EXPECT_EQ(DrawCallsOfAFrame(), 3u);
    middle->_visible = false;
    Make("additive_last");
    EXPECT_EQ(DrawCallsOfAFrame(), 2u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SkeletalScene, BatchesFlushBeforeSixteenBitIndicesRunOut)
{
    // Two meshes of 40,000 vertices each: one key, but no batch may name more than 65,535 vertices.
    std::string uvs, vertices, triangles;
    // The vertices repeat the corners (0, 0), (40, 0) and (0, 40), so every index triple forms a
    // real triangle with an area. All of them sample the middle of the region.
    for (int i = 0; i < 40000; ++i)
    {
        uvs += (i ? "," : "") + std::string("0.5,0.5");
        vertices += (i ? "," : "") + std::to_string(i % 3 == 1 ? 40 : 0) + "," + std::to_string(i % 3 == 2 ? 40 : 0);
    }
    // The bound i + 2 keeps the last triple inside the mesh: 40,000 vertices give 13,333
    // triangles, and vertex 39,999 is left over.
    for (int i = 0; i + 2 < 40000; i += 3)
        triangles += (i ? "," : "") + std::to_string(i) + "," + std::to_string(i + 1) + "," + std::to_string(i + 2);
    std::string mesh = "{\"type\": \"mesh\", \"path\": \"emote_face\", \"uvs\": [" + uvs + "], \"vertices\": [" + vertices +
                       "], \"triangles\": [" + triangles + "]}";
    // Both slots use the same mesh, page and blend, so nothing but the vertex count can split the
    // batch. Together they have 80,000 vertices, which is too many for one batch, hence the two
    // draw calls expected below.
    WriteAsset("big.json", "{\"bones\": [{\"name\": \"root\"}], \"slots\": [{\"name\": \"a\", \"bone\": \"root\", "
                           "\"attachment\": \"m\"}, {\"name\": \"b\", \"bone\": \"root\", \"attachment\": \"m\"}], "
                           "\"skins\": [{\"name\": \"default\", \"attachments\": {\"a\": {\"m\": " + mesh +
                               "}, \"b\": {\"m\": " + mesh + "}}}]}");
    Make("big");
    EXPECT_EQ(DrawCallsOfAFrame(), 2u);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(SkeletalScene, AFixedTimeShowsThatFrameAndNeverCompletes)
{
    auto* emote = Make("emote");
    int completions = 0;
    _QNSkeletalAnimationDescription d = Describe("laugh", false, &completions);
    // Zero is a fixed time like any other and does not mean "not set": after 6 s of frames the
    // one-shot is still at its first pose, still listed as playing and has not completed.
    d.fixedTime = 0.0f;
    ASSERT_NE(emote->Play(d), nullptr);
    Frames(60, 0.1f);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(emote->GetPlaying().size(), 1u);
    EXPECT_FLOAT_EQ(emote->GetSkeleton()->GetBones()[1].rotation, 0.0f);
    // Frozen part way: the head leans as the laugh has it at 0.15 s.
    d.fixedTime = 0.15f;
    // The same description is played again with only its time changed. The pose is checked after
    // three more frames, which shows that the entry stays at 0.15 s instead of running on from
    // there.
    emote->Play(d);
    Frames(3, 0.1f);
    EXPECT_FLOAT_EQ(emote->GetSkeleton()->GetBones()[1].rotation, 8.0f);
}

TEST_F(SkeletalScene, LoopsCompleteEveryLoopAndStayWhileOneShotsLeave)
{
    auto* emote = Make("emote");
    int loops = 0, once = 0, starts = 0;
    _QNSkeletalAnimationDescription idle = Describe("idle", true, &loops);
    idle.startCallback = std::make_shared<CountingCallback>(starts);
    emote->Play(idle);
    Frames(25, 0.1f);  // 2.5 loops
    // A loop reports its start once, not at each turn. After 2.5 s of a 1 s loop there have been
    // two completions, at 1 s and 2 s, and the half loop does not count.
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(loops, 2);
    ASSERT_EQ(emote->GetPlaying().size(), 1u);
    // The playing map is keyed by track entry, and FindAnimation returns that key for a name.
    EXPECT_EQ(emote->FindAnimation("idle"), emote->GetPlaying().begin()->first);

    _QNSkeletalAnimationDescription laugh = Describe("laugh", false, &once);
    // On a track of its own the laugh plays beside the idle loop; on the loop's track it would
    // replace it. The 2 s of frames that follow outlast the laugh, so it completes once and leaves
    // the map while the loop stays.
    laugh.track = 1;
    emote->Play(laugh);
    Frames(20, 0.1f);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(emote->FindAnimation("laugh"), nullptr);
    EXPECT_NE(emote->FindAnimation("idle"), nullptr);
}

TEST_F(SkeletalScene, ADelayQueuesBehindWhatPlays)
{
    auto* emote = Make("emote");
    emote->Play(Describe("idle", true));
    _QNSkeletalAnimationDescription laugh = Describe("laugh", false);
    laugh.delay = 0.5f;
    // Play returns the entry at once even though it is only queued. At 0.3 s the loop is still
    // current, and at 0.6 s the 0.5 s delay has passed and this entry has taken its place.
    skel::TrackEntry* queued = emote->Play(laugh);
    ASSERT_NE(queued, nullptr);
    Frames(3, 0.1f);
    EXPECT_EQ(emote->GetState()->GetCurrent(0)->GetAnimation()->GetName(), "idle");
    Frames(3, 0.1f);
    EXPECT_EQ(emote->GetState()->GetCurrent(0), queued);
    // The replaced loop left the playing map at its dispose.
    EXPECT_EQ(emote->FindAnimation("idle"), nullptr);
}

TEST_F(SkeletalScene, StoppingAndUnknownNames)
{
    auto* emote = Make("emote");
    EXPECT_FALSE(emote->StopCurrentAnimation());
    EXPECT_EQ(emote->Play(Describe("no_such_animation", true)), nullptr);
    EXPECT_TRUE(emote->GetPlaying().empty());
    skel::TrackEntry* idle = emote->Play(Describe("idle", true));
    // A name that is not found is refused before anything changes: the loop already playing
    // remains the current entry. A null name is treated in the same way.
    EXPECT_EQ(emote->Play(Describe("no_such_animation", true)), nullptr);
    EXPECT_EQ(emote->GetState()->GetCurrent(0), idle);
    EXPECT_EQ(emote->Play(Describe(nullptr, true)), nullptr);
    // The return value tells whether there was something to stop. It is true here, while the calls
    // with nothing playing, at the top and the bottom of this test, return false.
    EXPECT_TRUE(emote->StopCurrentAnimation());
    EXPECT_TRUE(emote->GetPlaying().empty());
    EXPECT_EQ(emote->GetState()->GetCurrent(0), nullptr);
    EXPECT_FALSE(emote->StopNamedAnimation("idle"));
}

TEST_F(SkeletalScene, HistoryTimeScaleAndDefaultMix)
{
    auto* emote = Make("emote");
    // With a limit of 2, playing idle, laugh, idle drops the oldest record. What remains is in
    // playing order, so the front is the laugh and the back is the latest idle.
    emote->_historyLimit = 2;
    emote->SetDefaultMix(0.2f);
    emote->SetTimeScale(2.0f);
    emote->Play(Describe("idle", true));
    emote->Play(Describe("laugh", false));
    skel::TrackEntry* last = emote->Play(Describe("idle", true));
    ASSERT_EQ(emote->GetHistory().size(), 2u);
    EXPECT_EQ(emote->GetHistory().front().name, "laugh");
    EXPECT_EQ(emote->GetHistory().back().name, "idle");
    // The whole component plays twice as fast, and the new entry fades in over the default mix.
    EXPECT_FLOAT_EQ(last->GetMixDuration(), 0.2f);
    ASSERT_NE(last->GetMixingFrom(), nullptr);
    // At time scale 2 a frame of 0.125 s moves the track by 0.25 s. After the second frame 0.5 s
    // have passed for the entry, more than the 0.2 s mix, and the entry it faded from has been let
    // go.
    host->Frame(0.125f);
    EXPECT_FLOAT_EQ(last->GetTrackTime(), 0.25f);
    host->Frame(0.125f);
    EXPECT_EQ(last->GetMixingFrom(), nullptr);
}

TEST_F(SkeletalScene, ListenersAreFreedWhenTheirEntriesGo)
{
    auto* emote = Make("emote");
    for (int i = 0; i < 50; ++i)
    {
        // Each play replaces the entry before it on the same track. If listeners outlived their
        // entries, the count would approach 50; the limit of 2 leaves room for the current entry
        // and one on its way out.
        emote->Play(Describe(i % 2 ? "idle" : "laugh", true));
        host->Frame(0.05f);
    }
    EXPECT_LE(emote->GetListenerCount(), 2u);
    emote->ClearTracks();
    EXPECT_EQ(emote->GetListenerCount(), 0u);
    EXPECT_TRUE(emote->GetPlaying().empty());
}

TEST_F(SkeletalScene, ACompletionMayDeleteItsComponent)
{
    auto* emote = Make("emote");
    int completions = 0;
    _QNSkeletalAnimationDescription d("laugh");
    // The pointer is captured by reference so the action can null the test's own variable. The
    // component leaves its parent before it is deleted, so the parent keeps no dangling child. The
    // local description still shares the callback, which therefore stays alive while it runs.
    d.completionCallback = std::make_shared<CountingCallback>(completions, [&emote] {
        emote->RemoveFromParent();
        delete emote;
        emote = nullptr;
    });
    emote->Play(d);
    // The frames go on after the deletion, so this also covers the host updating and drawing a
    // tree whose component vanished in the middle of an update.
    Frames(10, 0.1f);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(emote, nullptr);
    EXPECT_EQ(host->Root().GetSubviewCount(), 0);
}

TEST_F(SkeletalScene, MissingFilesDrawOnlyTheBackground)
{
    // A page whose image is missing: the skeleton loads, its attachments have no texture.
    WriteAsset("atlas_lost~2x~tablet.atlas", "nowhere_to_be_found.png\nsize: 64,64\nemote_face\n  xy: 0, 0\n  size: 64, 64\n");
    WriteAsset("lost_page.json", Slots({"emote_face"}, {"normal"}));
    WriteAsset("atlas_empty~2x~tablet.atlas", "\n\n");
    const char* cases[][2] = {
        {"emote", "no_such_atlas"}, {"no_such_skeleton", "atlas_emotes"}, {"lost_page", "atlas_lost"}, {"emote", "atlas_empty"}};
    for (const auto& c : cases)
    {
        auto* component = Make(c[0], c[1]);
        // A component without a skeleton has no size from its files, so it gets one here;
        // otherwise there would be no area for the background to fill.
        if (!component->GetSkeleton())
        {
            EXPECT_EQ(component->Play(Describe("idle", true)), nullptr);
            component->SetSize(30, 30);
        }
        component->SetBackgroundColor(255, 0, 0, 255);
        // The one call is the background. A skeleton that loaded but has no texture must add none.
        EXPECT_EQ(DrawCallsOfAFrame(0.1f), 1u) << c[0] << " " << c[1];
        // Each case starts with an empty tree, so its count is not raised by the component before
        // it.
        host->Root().RemoveAllSubviews(true);
    }
}

TEST_F(SkeletalScene, PagesStayPinnedWithTheirOtherFlagsWhileTheAtlasLives)
{
    Make("emote");
    _QNTexture2D* page = host->Textures().GetTexture("atlas_emotes~2x~tablet.png", 1, true);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetName(), 0u);  // decoded, as when first drawn: its alpha is known from then on
    EXPECT_TRUE(page->HasFlag(_QNTexture2D::kPinned));
    EXPECT_TRUE(page->HasFlag(_QNTexture2D::kPremultiplied));
    // A purge leaves it alone while the atlas is cached.
    host->Textures().MarkAllUnused();
    host->Textures().PurgeUnused();
    EXPECT_TRUE(host->Textures().IsCached("atlas_emotes~2x~tablet.png"));
    // Shutting the manager down takes back the pin, but the flag about the pixels themselves
    // stays. The texture belongs to the texture manager, and no purge runs after this point, so
    // the pointer can still be read.
    ShutDownManager();
    EXPECT_FALSE(page->HasFlag(_QNTexture2D::kPinned));
    EXPECT_TRUE(page->HasFlag(_QNTexture2D::kPremultiplied));
}

TEST_F(SkeletalScene, ComponentsOutliveTheCacheWithoutTouchingIt)
{
    // The engine's shutdown order: the animation manager (and the skeleton data) goes first.
    auto* emote = Make("emote");
    // The component is left in the middle of a loop on purpose: it is destroyed only after the
    // manager has gone, and its destruction must not reach for the cache.
    emote->Play(Describe("idle", true));
    Frames(2, 0.1f);
    ShutDownManager();
    host->Root().RemoveAllSubviews(true);
    // Without the manager a component has nothing to show.
    auto* late = Make("emote");
    EXPECT_EQ(late->GetSkeleton(), nullptr);
    EXPECT_EQ(late->Play(Describe("idle", true)), nullptr);
}

}  // namespace
