// The skeletal runtime on its own: atlas text, skeleton JSON, bones, the animation state and clipping.
#include "AnimationState.h"
#include "Skeleton.h"
#include "SkeletonClipping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace
{

// Stands in for real textures: it notes each path asked for and hands out the address of its own
// token as the texture. It has to outlive the atlas, which calls it again to unload its pages.
struct RecordingLoader : skel::TextureLoader
{
    void LoadPage(skel::AtlasPage& page, const std::string& path) override
    {
        loaded.push_back(path);
        page.texture = &token;
        // With a content width of 0 the page keeps the size written in the atlas text. Otherwise
        // both sides are replaced, as a loader would do when the image has a different size.
        if (contentWidth > 0)
            page.width = contentWidth, page.height = contentHeight;
    }
    // A foreign pointer adds 100 instead of 1, so a wrong texture cannot pass for a correct unload
    // in the final count.
    void UnloadPage(void* texture) override { unloaded += texture == &token ? 1 : 100; }
    std::vector<std::string> loaded;
    int unloaded = 0;
    int token = 0;
    int contentWidth = 0, contentHeight = 0;
};

// Covers the forms the reader has to accept: a leading blank line, a blank line between pages, a
// region without orig and offset, a field it does not know, and position and size given together
// as bounds.
const char* kAtlas =
    "\n"
    "page_one.png\n"
    "size: 200,100\n"
    "format: RGBA8888\n"
    "filter: Linear,Linear\n"
    "repeat: none\n"
    "square\n"
    "  rotate: false\n"
    "  xy: 20, 10\n"
    "  size: 40, 50\n"
    "  orig: 40, 50\n"
    "  offset: 0, 0\n"
    "  index: -1\n"
    "turned\n"
    "  rotate: true\n"
    "  xy: 100, 0\n"
    "  size: 60, 20\n"
    "\n"
    "page_two.png\n"
    "size: 64,64\n"
    "unknownfield: 3\n"
    "other\n"
    "  bounds: 0, 0, 64, 32\n";

TEST(SkeletalAtlasTest, ReadsPagesAndRegionsWithTheirTextureCoordinates)
{
    RecordingLoader loader;
    {
        // The atlas lives in an inner scope so that its destructor runs before the unload count is
        // checked.
        skel::Atlas atlas(kAtlas, std::strlen(kAtlas), "dir", &loader);
        ASSERT_EQ(atlas.GetPages().size(), 2u);
        EXPECT_EQ(loader.loaded, (std::vector<std::string>{"dir/page_one.png", "dir/page_two.png"}));
        const skel::AtlasRegion* square = atlas.FindRegion("square");
        ASSERT_NE(square, nullptr);
        // Coordinates are pixels divided by the page size of 200 x 100: the left edge is 20 / 200
        // = 0.1 and the right edge (20 + 40) / 200 = 0.3; the top is 10 / 100 = 0.1 and the bottom
        // (10 + 50) / 100 = 0.6.
        EXPECT_FLOAT_EQ(square->u, 0.1f);
        EXPECT_FLOAT_EQ(square->v, 0.1f);
        EXPECT_FLOAT_EQ(square->u2, 0.3f);
        EXPECT_FLOAT_EQ(square->v2, 0.6f);
        // A turned region covers its height across and its width down.
        const skel::AtlasRegion* turned = atlas.FindRegion("turned");
        ASSERT_NE(turned, nullptr);
        EXPECT_TRUE(turned->rotate);
        // The size 60 x 20 is swapped on the page: u2 = (100 + 20) / 200 = 0.6 and v2 = (0 + 60) /
        // 100 = 0.6. The original width keeps the unturned 60, taken from the size because the
        // text gives no orig.
        EXPECT_FLOAT_EQ(turned->u2, 0.6f);
        EXPECT_FLOAT_EQ(turned->v2, 0.6f);
        EXPECT_EQ(turned->originalWidth, 60);
        const skel::AtlasRegion* other = atlas.FindRegion("other");
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->page, atlas.GetPages()[1].get());
        EXPECT_FLOAT_EQ(other->v2, 0.5f);
        EXPECT_EQ(atlas.FindRegion("missing"), nullptr);
    }
    // Two pages were loaded and each was given back once, with the texture the loader had
    // supplied.
    EXPECT_EQ(loader.unloaded, 2);
}

TEST(SkeletalAtlasTest, ThePageSizeTheLoaderReportsPlacesTheRegions)
{
    RecordingLoader loader;
    loader.contentWidth = 400;
    loader.contentHeight = 200;
    skel::Atlas atlas(kAtlas, std::strlen(kAtlas), "", &loader);
    EXPECT_EQ(loader.loaded.front(), "page_one.png");
    // The right edge at pixel 60 is now divided by the reported width of 400, giving 0.15, and not
    // by the 200 in the text. The loader must therefore run before the coordinates are worked out.
    EXPECT_FLOAT_EQ(atlas.FindRegion("square")->u2, 0.15f);
}

TEST(SkeletalAtlasTest, GarbageGivesNoPageAndNoCrash)
{
    for (const char* text : {"", "\n\n\n", "size: 1,2\n", "\x01\x02\xff"})
    {
        // The loader may be null, in which case no page gets a texture. The check is only that any
        // region which comes out has finite coordinates.
        skel::Atlas atlas(text, std::strlen(text), "", nullptr);
        for (const auto& region : atlas.GetRegions())
            EXPECT_TRUE(std::isfinite(region->u2));
    }
    // A region without a page size keeps zero coordinates instead of dividing by zero.
    const char* noSize = "p.png\nr\n  xy: 1, 1\n  size: 2, 2\n";
    skel::Atlas atlas(noSize, std::strlen(noSize), "", nullptr);
    ASSERT_NE(atlas.FindRegion("r"), nullptr);
    EXPECT_EQ(atlas.FindRegion("r")->u2, 0.0f);
}

// A page of 100 x 100 with three regions, for skeleton fixtures.
const char* kSkeletonAtlas =
    "page.png\nsize: 100,100\n"
    "a\n  xy: 0, 0\n  size: 50, 50\n"
    "b\n  xy: 50, 0\n  size: 50, 50\n"
    "c\n  xy: 0, 50\n  size: 50, 50\n";

// Owns the atlas that every skeleton read here looks its attachments up in. As a member of the
// base, it is destroyed after the skeleton data that a derived fixture keeps.
struct SkeletonFixture : ::testing::Test
{
    SkeletonFixture() : atlas(kSkeletonAtlas, std::strlen(kSkeletonAtlas), "", nullptr) {}
    std::unique_ptr<skel::SkeletonData> Read(const std::string& json)
    {
        // A new reader per call keeps documents apart. Its message is copied out because the
        // reader ends with this function, and the copy replaces the one from the previous call.
        skel::SkeletonJson reader(&atlas);
        auto data = reader.Read(json.data(), json.size());
        error = reader.GetError();
        return data;
    }
    skel::Atlas atlas;
    std::string error;
};

// The arm sits at 10, 20 from the root and is already turned by 90 degrees, so rotation keys add
// to 90. The null attachment name is a key that empties the slot, and the stepped curve holds its
// value until the next key.
const char* kTwoBones = R"({
  "bones": [ { "name": "root" }, { "name": "arm", "parent": "root", "x": 10, "y": 20, "rotation": 90 } ],
  "slots": [ { "name": "s", "bone": "arm", "attachment": "a", "color": "ff000080", "dark": "00ff00" } ],
  "skins": [ { "name": "default", "attachments": { "s": { "a": { "width": 20, "height": 10 } } } } ],
  "animations": {
    "turn": { "bones": { "arm": { "rotate": [ { "time": 0 }, { "time": 1, "angle": 90 } ] } } },
    "jump": { "bones": { "root": { "translate": [ { "time": 0, "curve": "stepped" }, { "time": 0.5, "y": 10 } ] } },
              "slots": { "s": { "attachment": [ { "time": 0.25, "name": null } ] } } }
  }
})";

TEST_F(SkeletonFixture, ReadsBonesSlotsAttachmentsAndAnimations)
{
    auto data = Read(kTwoBones);
    ASSERT_NE(data, nullptr) << error;
    ASSERT_EQ(data->bones.size(), 2u);
    // Parents are stored as indices into the bone list, so 0 is the root.
    EXPECT_EQ(data->bones[1].parent, 0);
    // The last two digits of ff000080 are the alpha: hexadecimal 80 is 128, out of 255.
    EXPECT_FLOAT_EQ(data->slots[0].color.a, 128.0f / 255.0f);
    EXPECT_TRUE(data->slots[0].hasDark);
    EXPECT_FLOAT_EQ(data->slots[0].dark.g, 1.0f);
    ASSERT_NE(data->FindAnimation("turn"), nullptr);
    EXPECT_FLOAT_EQ(data->FindAnimation("turn")->GetDuration(), 1.0f);
    // An animation lasts until the latest key of any of its timelines: here the translation at 0.5
    // s, not the attachment key at 0.25 s.
    EXPECT_FLOAT_EQ(data->FindAnimation("jump")->GetDuration(), 0.5f);
}

TEST_F(SkeletonFixture, RefusesBrokenDocumentsWithAReason)
{
    // Each pair is a document and a piece of the message it must cause. A parent has to be listed
    // before its child, which the fourth document breaks. The mesh names vertex 3 although three
    // vertices only give the indices 0 to 2.
    const char* cases[][2] = {
        {"{ not json", "malformed"},
        {"[1, 2]", "not a JSON object"},
        {R"({"bones": []})", "no bones"},
        {R"({"bones": [{"name": "a", "parent": "b"}, {"name": "b"}]})", "parent"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "x"}]})", "no name or bone"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
            "skins": [{"name": "default", "attachments": {"s": {"zz": {}}}}]})", "not in the atlas"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a"}],
            "skins": [{"name": "default", "attachments": {"s": {"m": {"type": "mesh", "path": "a",
              "uvs": [0,0, 1,0, 1,1], "vertices": [0,0, 1,0, 1,1], "triangles": [0, 1, 3]}}}}]})", "does not have"},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate": [{"time": 1}, {"time": 0.5}]}}}}})",
         "back in time"},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"slots": {"nope": {}}}}})", "missing"},
    };
    for (const auto& c : cases)
    {
        // Failure is a null result, and the reason must already be in the fixture's error string
        // when it is searched.
        EXPECT_EQ(Read(c[0]), nullptr) << c[0];
        EXPECT_NE(error.find(c[1]), std::string::npos) << c[0] << " -> " << error;
    }
}

TEST_F(SkeletonFixture, IgnoresWhatItDoesNotPlay)
{
    // Sections, timelines, curves and attachment types outside the subset are skipped, not refused.
    auto data = Read(R"({
      "bones": [ { "name": "root", "transform": "noScale" } ],
      "slots": [ { "name": "s", "bone": "root", "blend": "weird" } ],
      "ik": [ { "name": "x" } ],
      "skins": [ { "name": "default", "attachments": { "s": { "box": { "type": "boundingbox" } } } },
                 { "name": "other", "attachments": {} } ],
      "animations": { "a": { "bones": { "root": { "shear": [ { "time": 0 } ],
                                               "rotate": [ { "time": 0, "curve": [0.2, 0, 0.8, 1] }, { "time": 1, "angle": 5 } ] } },
                             "drawOrder": [] } }
    })");
    ASSERT_NE(data, nullptr) << error;
    // A blend name the reader does not know falls back to normal blending.
    EXPECT_EQ(data->slots[0].blend, skel::BlendMode::Normal);
    EXPECT_FLOAT_EQ(data->FindAnimation("a")->GetDuration(), 1.0f);
}

TEST_F(SkeletonFixture, BonesGrowDownwardsWhenYDown)
{
    auto data = Read(kTwoBones);
    ASSERT_NE(data, nullptr) << error;
    skel::Skeleton skeleton(data.get());
    skeleton.x = 100;
    skeleton.y = 50;
    for (bool yDown : {false, true})
    {
        // The y direction is a static setting shared by all skeletons. It takes effect at the next
        // UpdateWorldTransform, so the transform is redone on each pass, and the test sets it back
        // to false at its end.
        skel::Skeleton::SetYDown(yDown);
        skeleton.UpdateWorldTransform();
        const skel::Bone& arm = skeleton.GetBones()[1];
        EXPECT_FLOAT_EQ(arm.worldX, 110.0f);
        // The arm's offset of 20 is added to the skeleton's y of 50 when y grows up, giving 70,
        // and subtracted when it grows down, giving 30.
        EXPECT_FLOAT_EQ(arm.worldY, yDown ? 30.0f : 70.0f);
        // The arm turned by 90 degrees: its local x axis points up the screen when y grows down.
        float x = 0, y = 0;
        // Ten units along an arm turned by 90 degrees change y alone: 70 + 10 = 80 with y up, 30 -
        // 10 = 20 with y down.
        arm.LocalToWorld(10, 0, x, y);
        EXPECT_NEAR(x, 110.0f, 1e-4);
        EXPECT_NEAR(y, yDown ? 20.0f : 80.0f, 1e-4);
    }
    skel::Skeleton::SetYDown(false);
}

TEST_F(SkeletonFixture, TimelinesPoseTheSkeleton)
{
    auto data = Read(kTwoBones);
    ASSERT_NE(data, nullptr) << error;
    skel::Skeleton skeleton(data.get());
    // Half way to the key of 90 degrees the timeline gives 45, which is added to the setup
    // rotation: 90 + 45 = 135.
    data->FindAnimation("turn")->Apply(skeleton, 0.5f, false, 1.0f);
    EXPECT_FLOAT_EQ(skeleton.GetBones()[1].rotation, 135.0f);
    // Stepped: the first key holds until the second; an attachment key clears the slot.
    skeleton.SetToSetupPose();
    // At 0.4 s the translation still holds its first value, while the attachment key at 0.25 s has
    // already passed.
    data->FindAnimation("jump")->Apply(skeleton, 0.4f, false, 1.0f);
    EXPECT_FLOAT_EQ(skeleton.GetBones()[0].y, 0.0f);
    EXPECT_EQ(skeleton.GetSlots()[0].attachment, nullptr);
    // The time lies past the last key at 0.5 s, so that key's value holds.
    data->FindAnimation("jump")->Apply(skeleton, 0.6f, false, 1.0f);
    EXPECT_FLOAT_EQ(skeleton.GetBones()[0].y, 10.0f);
    // Looping wraps the time; half a blend goes half way.
    skeleton.SetToSetupPose();
    // With looping, 1.25 s of a 1 s animation is 0.25 s, which gives 22.5 degrees. The last
    // argument weights this by one half.
    data->FindAnimation("turn")->Apply(skeleton, 1.25f, true, 0.5f);
    EXPECT_FLOAT_EQ(skeleton.GetBones()[1].rotation, 90.0f + 22.5f / 2.0f);
}

TEST_F(SkeletonFixture, BoundsCoverTheAttachmentsShown)
{
    auto data = Read(R"({
      "bones": [ { "name": "root" } ],
      "slots": [ { "name": "s", "bone": "root", "attachment": "a" }, { "name": "t", "bone": "root", "attachment": "b" } ],
      "skins": [ { "name": "default", "attachments": {
        "s": { "a": { "x": -100, "y": 50, "width": 200, "height": 100 } },
        "t": { "b": { "x": 150, "y": 250, "width": 100, "height": 100 } } } } ]
    })");
    ASSERT_NE(data, nullptr) << error;
    skel::Skeleton skeleton(data.get());
    skeleton.UpdateWorldTransform();
    std::vector<float> scratch;
    float x, y, w, h;
    skeleton.GetBounds(x, y, w, h, scratch);
    // Attachments are centred on their x and y. The first covers -200 to 0 by 0 to 100 and the
    // second 100 to 200 by 200 to 300, so the box around both starts at -200, 0 and measures 400 x
    // 300.
    EXPECT_FLOAT_EQ(x, -200.0f);
    EXPECT_FLOAT_EQ(y, 0.0f);
    EXPECT_FLOAT_EQ(w, 400.0f);
    EXPECT_FLOAT_EQ(h, 300.0f);
}

// ---- animation state ----

struct Recorder : skel::AnimationStateListenerObject
{
    void callback(skel::AnimationState*, skel::EventType type, skel::TrackEntry* entry, skel::Event*) override
    {
        // The letter is picked by the numeric value of the event type, so the string must keep the
        // order of that enum. The line is logged before onEvent runs, because onEvent may delete
        // the state or cause further events that belong after this one.
        log += entry->GetAnimation()->GetName() + ":" + "SIECDV"[type] + " ";
        if (onEvent)
            onEvent(type, entry);
    }
    std::string log;
    std::function<void(skel::EventType, skel::TrackEntry*)> onEvent;
};

// Adds an animation state over the two-bone skeleton. The data, the state data and the state each
// hold a pointer to the one before, and being declared in that order they are destroyed in
// reverse.
struct StateFixture : SkeletonFixture
{
    void SetUp() override
    {
        data = Read(kTwoBones);
        ASSERT_NE(data, nullptr) << error;
        stateData = std::make_unique<skel::AnimationStateData>(data.get());
        state = std::make_unique<skel::AnimationState>(stateData.get());
    }
    skel::TrackEntry* Set(const char* name, bool loop)
    {
        // The listener is attached only after SetAnimation returns, yet the logs below contain the
        // start event, so that event is delivered later than this call. An unknown name gives null
        // and no listener.
        skel::TrackEntry* entry = state->SetAnimation(0, name, loop);
        if (entry)
            entry->SetListener(&recorder);
        return entry;
    }
    void Step(int count, float seconds)
    {
        for (int i = 0; i < count; ++i)
            state->Update(seconds);
    }
    std::unique_ptr<skel::SkeletonData> data;
    std::unique_ptr<skel::AnimationStateData> stateData;
    std::unique_ptr<skel::AnimationState> state;
    Recorder recorder;
};

TEST_F(StateFixture, LoopsCompleteEveryLoopAndOneShotsOnce)
{
    Set("turn", true);
    Step(10, 0.25f);  // 2.5 s of a 1 s loop
    // Completions fall at 1 s and 2 s; the half loop after them adds nothing.
    EXPECT_EQ(recorder.log, "turn:S turn:C turn:C ");
    recorder.log.clear();
    Set("jump", false);
    Step(10, 0.25f);
    // Without a mix the old entry is interrupted, ended and disposed before the new one starts.
    // The one-shot completes once although 2.5 s pass, and it has no end event because it stays on
    // the track.
    EXPECT_EQ(recorder.log, "turn:I turn:E turn:D jump:S jump:C ");
}

TEST_F(StateFixture, AFrozenEntryNeverCompletes)
{
    skel::TrackEntry* entry = Set("jump", false);
    // At time scale 0 the entry's own time stands still: 10 s of updates bring no completion, only
    // the start.
    entry->SetTimeScale(0.0f);
    entry->SetTrackTime(0.0f);
    Step(100, 0.1f);
    EXPECT_EQ(recorder.log, "jump:S ");
    EXPECT_FLOAT_EQ(entry->GetTrackTime(), 0.0f);
}

TEST_F(StateFixture, QueuedEntriesStartAfterTheirDelay)
{
    Set("turn", true);
    skel::TrackEntry* next = state->AddAnimation(0, "jump", false, 0.5f);
    ASSERT_NE(next, nullptr);
    next->SetListener(&recorder);
    // After 0.4 s the delay of 0.5 s has not run out. The next step reaches 0.6 s, and the 0.1 s
    // left over is carried into the new entry, so its track time does not begin at zero.
    Step(2, 0.2f);
    EXPECT_EQ(state->GetCurrent(0)->GetAnimation()->GetName(), "turn");
    Step(1, 0.2f);
    EXPECT_EQ(state->GetCurrent(0), next);
    EXPECT_NEAR(next->GetTrackTime(), 0.1f, 1e-5);
    EXPECT_EQ(recorder.log, "turn:S turn:I turn:E turn:D jump:S ");
    // On an empty track a delay holds the animation back.
    skel::TrackEntry* late = state->AddAnimation(1, "turn", false, 0.3f);
    state->Update(0.2f);
    EXPECT_FLOAT_EQ(late->GetTrackTime(), 0.0f);
    state->Update(0.2f);
    // Of the 0.4 s that passed on this track, 0.3 s were the delay, which leaves 0.1 s of playing.
    EXPECT_NEAR(late->GetTrackTime(), 0.1f, 1e-5);
}

TEST_F(StateFixture, ReplacingDropsTheQueueAndMixesOverTheDefaultMix)
{
    // The mix is set before any entry is made, so the replacement further down fades over 0.5 s.
    stateData->SetDefaultMix(0.5f);
    Set("turn", true);
    skel::TrackEntry* queued = state->AddAnimation(0, "jump", false, 5.0f);
    queued->SetListener(&recorder);
    state->Update(0.25f);
    skel::TrackEntry* again = Set("turn", true);
    ASSERT_NE(again->GetMixingFrom(), nullptr);
    state->Update(0.25f);
    // The queued jump never started, so it is disposed without any other event. The old turn is
    // interrupted but has neither ended nor been disposed, because it is still fading out.
    EXPECT_EQ(recorder.log, "turn:S jump:D turn:I turn:S ");
    // Half way through the mix: between the old entry at 0.5 s (135 degrees) and the new at 0.25 s (112.5).
    skel::Skeleton skeleton(data.get());
    state->Apply(skeleton);
    // The fade has run 0.25 s of 0.5 s, so both entries count half: (135 + 112.5) / 2 = 123.75.
    EXPECT_NEAR(skeleton.GetBones()[1].rotation, 123.75f, 1e-3);
    state->Update(0.3f);
    EXPECT_EQ(again->GetMixingFrom(), nullptr);
    // After 0.55 s the mix is over, and only then does the old entry end and get disposed.
    EXPECT_EQ(recorder.log, "turn:S jump:D turn:I turn:S turn:E turn:D ");
}

TEST_F(StateFixture, ClearingATrackEndsItAtOnce)
{
    Set("turn", true);
    state->Update(0.1f);
    // The end and dispose events arrive inside this call, without a further update and without an
    // interrupt, since no other entry took over.
    state->ClearTrack(0);
    EXPECT_EQ(recorder.log, "turn:S turn:E turn:D ");
    EXPECT_EQ(state->GetCurrent(0), nullptr);
    state->ClearTrack(7);  // nothing there
    EXPECT_EQ(state->SetAnimation(0, "nope", true), nullptr);
}

TEST_F(StateFixture, AListenerMayDeleteTheStateInsideAnEvent)
{
    Set("turn", true);
    recorder.onEvent = [this](skel::EventType type, skel::TrackEntry*) {
        if (type == skel::EventType_Complete)
            state.reset();
    };
    // The update passes the end of the 1 s loop and so raises the completion, in which the state
    // deletes itself while its own Update is still running. No end or dispose event follows in the
    // log.
    state->Update(1.5f);
    EXPECT_EQ(state, nullptr);
    EXPECT_EQ(recorder.log, "turn:S turn:C ");
}

TEST_F(StateFixture, AListenerMayPlayAgainInsideAnEvent)
{
    Set("jump", false);
    recorder.onEvent = [this](skel::EventType type, skel::TrackEntry* entry) {
        // The name check restricts the restart to the jump, because Set gives the same recorder to
        // the new entry as well.
        if (type == skel::EventType_Complete && entry->GetAnimation()->GetName() == "jump")
            Set("turn", true);
    };
    Step(3, 0.3f);
    EXPECT_EQ(state->GetCurrent(0)->GetAnimation()->GetName(), "turn");
    // The completion is reached in the second step, at 0.6 s of a 0.5 s animation. The events
    // caused by the nested Set come after it in order, and the new entry's start closes the list.
    EXPECT_EQ(recorder.log, "jump:S jump:C jump:I jump:E jump:D turn:S ");
}

// ---- clipping ----

TEST(SkeletonClippingTest, ClipsTrianglesToAConvexPolygonOfEitherWinding)
{
    skel::BoneData boneData;
    skel::SlotData slotData;
    skel::Bone bone;
    // The bone and slot are linked by hand, without a skeleton. The bone keeps its default
    // transform, so polygon and triangle coordinates can be compared directly.
    bone.data = &boneData;
    skel::Slot slot;
    slot.data = &slotData;
    slot.bone = &bone;
    // u = (x + 10) / 40, v = 1 - (y + 10) / 40 over the whole triangle.
    const float triangle[6] = {-10, -10, 30, -10, -10, 30};
    const float uvs[6] = {0, 1, 1, 1, 0, 0};
    const std::uint16_t indices[3] = {0, 1, 2};
    struct Case
    {
        std::vector<float> polygon;
        float area;
    };
    const Case cases[] = {
        {{0, 0, 20, 0, 20, 20, 0, 20}, 200.0f},     // counter-clockwise square: a corner triangle is left
        {{0, 0, 0, 20, 20, 20, 20, 0}, 200.0f},     // clockwise
        {{-20, -20, 40, -20, 40, 40, -20, 40}, 800.0f},  // around it all: unchanged
        {{50, 50, 60, 50, 60, 60}, 0.0f},           // apart: nothing
    };
    for (const Case& c : cases)
    {
        skel::ClippingAttachment clip("clip");
        clip.vertices = c.polygon;
        skel::SkeletonClipping clipper;
        // Clipping is a bracket: ClipStart takes the polygon, ClipTriangles fills the output
        // arrays read below, and ClipEnd closes it.
        clipper.ClipStart(slot, &clip);
        ASSERT_TRUE(clipper.IsClipping());
        clipper.ClipTriangles(triangle, indices, 3, uvs);
        const auto& v = clipper.GetClippedVertices();
        const auto& uv = clipper.GetClippedUVs();
        const auto& t = clipper.GetClippedTriangles();
        float area = 0;
        for (std::size_t i = 0; i + 2 < t.size(); i += 3)
        {
            // Triangle entries number whole vertices, while the vertex array holds x and y in
            // turn, hence the factor 2.
            const float* a = &v[t[i] * 2];
            const float* b = &v[t[i + 1] * 2];
            const float* d = &v[t[i + 2] * 2];
            // Half the absolute cross product of two edges is the area, whichever way round the
            // triangle runs. With no triangles left the sum stays 0, as the last case expects.
            area += std::fabs((b[0] - a[0]) * (d[1] - a[1]) - (d[0] - a[0]) * (b[1] - a[1])) / 2;
        }
        EXPECT_NEAR(area, c.area, 1e-3);
        for (std::size_t i = 0; i < v.size() / 2; ++i)
        {
            // This covers corners created by the cut too: their texture coordinates must lie on
            // the same linear map. At (20, 0), for example, u = 30 / 40 = 0.75 and v = 1 - 10 / 40
            // = 0.75.
            EXPECT_NEAR(uv[i * 2], (v[i * 2] + 10) / 40, 1e-5);
            EXPECT_NEAR(uv[i * 2 + 1], 1 - (v[i * 2 + 1] + 10) / 40, 1e-5);
        }
        clipper.ClipEnd();
        EXPECT_FALSE(clipper.IsClipping());
    }
}

}  // namespace
