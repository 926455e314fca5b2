// Spriter models, their objects and the image that plays them.
#include "AnimationFixtures.h"
#include "DeviceClass.h"
#include "QNAtlasSprite.h"
#include "QNCallback.h"
#include "QNGUIDynamicImage.h"
#include "QNSpriterModel.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <string>

namespace
{

// Counts its calls in a variable of the test and, if given a flag, reports its own destruction
// there. Both variables must outlive the callback, which holds only a reference and a pointer to
// them.
class CountingCallback : public _QNCallback
{
public:
    CountingCallback(int& count, bool* deleted = nullptr) : _count(count), _deleted(deleted) {}
    ~CountingCallback() override
    {
        if (_deleted)
            *_deleted = true;
    }
    void Invoke(void*) override { ++_count; }
    void* GetTarget() const override { return nullptr; }

private:
    int& _count;
    bool* _deleted;
};

// A small document in which many entries are there to be refused: a repeated file id, a file and
// an animation with id 1000, a folder with id -1, an entity with id 3 and a timeline key without
// an object. The expected counts below depend on it, so an entry added here changes them.
const char* kSmallModel = R"(<?xml version="1.0"?>
<spriter_data generator_version="r11">
  <folder id="0">
    <file id="0" name="chest_coin.png" width="32" height="32" pivot_x="0.5" pivot_y="0.25"/>
    <file id="0" name="duplicate.png" width="1" height="1" pivot_x="0" pivot_y="0"/>
    <file id="1000" name="too_far.png" width="1" height="1" pivot_x="0" pivot_y="0"/>
  </folder>
  <folder id="-1"><file id="0" name="negative.png" width="1" height="1" pivot_x="0" pivot_y="0"/></folder>
  <entity id="0">
    <animation id="0" name="spin" length="1000" interval="100">
      <mainline>
        <key id="0"><object_ref id="0" timeline="0" key="0" z_index="0"/></key>
      </mainline>
      <timeline id="0">
        <key id="0"><object folder="0" file="0" x="10" y="20"/></key>
        <key id="1" time="500"/>
        <key id="2" time="700" spin="-1"><object folder="0" file="0" angle="90" a="0.5" pivot_x="0" pivot_y="1" scale_x="2"/></key>
      </timeline>
    </animation>
  </entity>
  <entity id="2"><animation id="999" name="far" length="5"/></entity>
  <entity id="3"><animation id="0" name="beyond" length="5"/></entity>
  <entity id="0"><animation id="1000" name="beyond" length="5"/></entity>
</spriter_data>
)";

struct SpriterDevice
{
    bool tablet;
    // Document units are divided by these to get screen offsets. With x="10" and y="20" the tablet
    // gives 10 / 2 = 5 and -20 / 2 = -10; the phone has a slightly different divisor for each
    // axis.
    float divideX, divideY;
};

class SpriterModelTest : public AnimationScene, public ::testing::WithParamInterface<SpriterDevice>
{
public:
    SpriterModelTest() : AnimationScene(GetParam().tablet, 1) {}
};

TEST_P(SpriterModelTest, ReadsTheDocumentIntoKeyedEntries)
{
    WriteAsset("small.scml", kSmallModel);
    _QNSpriterModel model;
    model.Load("small.scml", 1);
    EXPECT_EQ(model.generatorVersion, "r11");
    // The first entry under a key wins; ids beyond the bounds are skipped.
    ASSERT_EQ(model.files.size(), 1u);
    const _QNSpriterModel::File& file = model.files.at(_QNSpriterModel::FileKey(0, 0));
    EXPECT_EQ(file.spriteName, "chest_coin.png");
    // The vertical pivot is turned over on loading: 1 - 0.25 = 0.75.
    EXPECT_FLOAT_EQ(file.pivotY, 0.75f);
    // Only "spin" and "far" remain; both entries named "beyond" are dropped for their ids.
    EXPECT_EQ(model.animations.size(), 2u);
    // The same number also finds mainline key 0 and its object reference 0 below, because an id of
    // 0 adds nothing to the animation's key.
    const std::int64_t b = _QNSpriterModel::AnimationKey(0, 0);
    EXPECT_EQ(model.animations.at(b).mainlineKeyCount, 1);
    EXPECT_EQ(model.mainlineKeys.at(b).time, 0);
    EXPECT_EQ(model.references.at(b).timeline, 0);
    // Key 1 has no object and is skipped.
    EXPECT_EQ(model.timelineKeys.count(_QNSpriterModel::TimelineKeyOf(b, 0, 1)), 0u);
    const auto& first = model.timelineKeys.at(_QNSpriterModel::TimelineKeyOf(b, 0, 0));
    // The document's y grows upwards and the model's downwards, so 20 is stored as -20.
    EXPECT_FLOAT_EQ(first.y, -20.0f);
    EXPECT_FLOAT_EQ(first.screenX, 10.0f / GetParam().divideX);
    EXPECT_FLOAT_EQ(first.screenY, -20.0f / GetParam().divideY);
    EXPECT_FLOAT_EQ(first.alpha, 1.0f);
    EXPECT_FLOAT_EQ(first.scaleY, 1.0f);
    // A pivot left out of the document is marked as missing, not read as 0, so that the file's own
    // pivot can take its place later.
    EXPECT_EQ(first.pivotX, _QNSpriterModel::kNoPivot);
    EXPECT_EQ(first.spin, 0);
    const auto& last = model.timelineKeys.at(_QNSpriterModel::TimelineKeyOf(b, 0, 2));
    EXPECT_EQ(last.spin, -1);
    EXPECT_EQ(last.time, 700);
    // The key's pivot is turned over like the file's: 1 - 1 = 0.
    EXPECT_FLOAT_EQ(last.pivotY, 0.0f);
    EXPECT_FLOAT_EQ(last.scaleX, 2.0f);
}

INSTANTIATE_TEST_SUITE_P(Devices, SpriterModelTest,
                         ::testing::Values(SpriterDevice{true, 2.0f, 2.0f}, SpriterDevice{false, 3.8873239f, 3.88125f}));

using SpriterScene = AnimationScene;
struct TabletScene : AnimationScene
{
    TabletScene() : AnimationScene(true, 1) {}
};

TEST_F(TabletScene, KeysAre64BitSoTheLastEntityDoesNotOverflow)
{
    WriteAsset("small.scml", kSmallModel);
    _QNSpriterModel model;
    model.Load("small.scml", 1);
    // Entity 2, animation 999: beyond a 32-bit key.
    auto far = model.animations.find(2999000000LL);
    // The key is 2 * 1000000000 + 999 * 1000000 = 2999000000, while a signed 32-bit integer ends
    // at 2147483647. ASSERT is needed here because the next line dereferences the iterator.
    ASSERT_NE(far, model.animations.end());
    EXPECT_EQ(far->second.name, "far");
    for (const auto& [key, animation] : model.animations)
        EXPECT_NE(animation.name, "beyond");
}

TEST_F(TabletScene, UnreadableDocumentsLeaveAnEmptyModel)
{
    // The text breaks off inside a tag, so the parser fails after a folder has already been
    // opened; nothing of it may remain in the model.
    WriteAsset("broken.scml", "<spriter_data><folder id=\"0\"><file");
    for (const char* name : {"broken.scml", "missing.scml"})
    {
        _QNSpriterModel model;
        model.Load(name, 1);
        EXPECT_TRUE(model.files.empty() && model.animations.empty() && model.timelineKeys.empty()) << name;
    }
    // The manager caches it all the same, once per name.
    _QNSpriterModel* model = manager->GetSpriterModel("missing");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(manager->GetSpriterModel("missing"), model);
    // A very long name must also give a model, even though no such asset exists.
    EXPECT_NE(manager->GetSpriterModel(std::string(200, 'x').c_str()), nullptr);
}

// ---- objects ----

_QNSpriterModel::TimelineKey Key(float x, float angle, int spin = 0, float alpha = 1.0f)
{
    // Fields not set here keep their defaults. In particular the pivots stay missing, which the
    // pivot tests below rely on.
    _QNSpriterModel::TimelineKey key;
    key.screenX = x;
    key.angle = angle;
    key.spin = spin;
    key.alpha = alpha;
    return key;
}

TEST(DynamicObjectTest, AnglesTurnTheWayTheSpinSays)
{
    struct Case
    {
        float from, to;
        int spin;
        float halfway;
    };
    const Case cases[] = {
        {350, 10, 0, 360},   // no spin: upwards through 360, not back through 180
        {10, 80, 0, 45},
        {10, 350, 1, 0},     // a spin: downwards through 0
        {80, 10, -1, 45},
    };
    // Each case turns over one second and is read half way. From 350 to 10 without a spin, the
    // target counts as 370, so the middle is 360. From 10 to 350 with a spin, it counts as -10, so
    // the middle is 0.
    for (const Case& c : cases)
    {
        _QNGUIDynamicObject object(0, nullptr);
        // Only the key that starts the interval carries the spin; the second key is left at 0.
        object.AddKey(Key(0, c.from, c.spin), 0.0f);
        object.AddKey(Key(100, c.to), 1.0f);
        object.Finalize(2.0f);
        object.Evaluate(0.5f);
        // Angles may leave the range 0 to 360 or be negative. Adding 720 before the remainder
        // makes them positive, so that 0 and 360 compare as equal.
        EXPECT_FLOAT_EQ(std::fmod(object._angle + 720.0f, 360.0f), std::fmod(c.halfway + 720.0f, 360.0f))
            << c.from << " -> " << c.to << " spin " << c.spin;
        EXPECT_FLOAT_EQ(object._position[0], 50.0f);
    }
}

TEST(DynamicObjectTest, ASingleKeyIsShownAndNeverEvaluatedAgain)
{
    _QNGUIDynamicObject object(0, nullptr);
    object._defaultPivot[0] = 0.25f;
    object._defaultPivot[1] = 0.5f;
    object.AddKey(Key(30, 10, 0, 0.5f), 0.0f);
    object.Finalize(1.0f);
    // Finalize alone has already applied the key: the position, alpha and pivot below are read
    // without a call to Evaluate.
    EXPECT_FLOAT_EQ(object._intervalEnd, -1.0f);
    EXPECT_FLOAT_EQ(object._position[0], 30.0f);
    // Alpha is held on a scale of 0 to 255: 0.5 * 255 = 127.5.
    EXPECT_FLOAT_EQ(object._alpha, 127.5f);
    // A key without pivots takes the file's.
    EXPECT_FLOAT_EQ(object._pivot[0], 0.25f);
    EXPECT_FLOAT_EQ(object._pivot[1], 0.5f);
    // Values that the key could not produce are planted here, so that any write by Evaluate would
    // show.
    object._position[0] = -1.0f;
    object._changed = false;
    object.Evaluate(0.5f);
    EXPECT_FLOAT_EQ(object._position[0], -1.0f);
    EXPECT_FALSE(object._changed);
}

TEST(DynamicObjectTest, PivotsTimesAndTheEndOfTheLoop)
{
    _QNGUIDynamicObject object(0, nullptr);
    object._defaultPivot[0] = 0.5f;
    _QNSpriterModel::TimelineKey second = Key(100, 0);
    second.pivotX = 1.0f;
    object.AddKey(Key(0, 0), 0.0f);
    object.AddKey(second, 0.5f);
    object.AddKey(Key(40, 0), 0.5f);  // two keys at one time
    object.Finalize(1.0f);
    // Half way from the file's pivot 0.5 to the key's 1.0 gives 0.75.
    object.Evaluate(0.25f);
    // The missing pivot is the file's on one side of the interval.
    EXPECT_FLOAT_EQ(object._pivot[0], 0.75f);
    // The interval between the two keys at 0.5 has no length; dividing by it would give infinity
    // or NaN.
    object.Evaluate(0.5f);
    EXPECT_TRUE(std::isfinite(object._position[0]));
    EXPECT_TRUE(std::isfinite(object._angle));
    // Of the two keys at 0.5 the first one counts from here on: half way from its 100 to the
    // loop's closing 0 is 50. The second key would have given 20.
    object.Evaluate(0.75f);
    EXPECT_FLOAT_EQ(object._position[0], 50.0f);
    // At the length itself: the loop's copy of the first key.
    object.Evaluate(1.0f);
    EXPECT_FLOAT_EQ(object._position[0], 0.0f);
    EXPECT_FLOAT_EQ(object._pivot[0], 0.5f);
}

// ---- the image ----

struct ChestScene : AnimationScene
{
    explicit ChestScene(bool tablet = true) : AnimationScene(tablet, 2, 220, 170) {}
    void SetUp() override
    {
        AnimationScene::SetUp();
        std::string atlas = "atlas_chest~" + GetScaleSuffix() + "~" + GetDeviceSuffix() + ".xml";
        host->Textures().LoadAtlas(atlas.c_str(), 1);
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its sprites.
        ASSERT_NE(host->Textures().FindSprite("chest_lid.png"), nullptr);
    }
    _QNGUIDynamicImage* Chest(float x, float y, const char* model = "chest_opening")
    {
        auto* image = new _QNGUIDynamicImage();
        image->SetModel(model, false);
        // The objects are built before the helper returns, so tests can inspect GetObjects without
        // running a frame first.
        image->BuildObjects();
        return Add(image, x, y);
    }
};

TEST_F(ChestScene, OneLoopFinishesOnceAndHoldsTheLength)
{
    _QNGUIDynamicImage* chest = Chest(100, 150);
    ASSERT_EQ(chest->GetObjects().size(), 4u);
    EXPECT_FLOAT_EQ(chest->GetLength(), 1.0f);
    int finished = 0;
    chest->Play(new CountingCallback(finished));
    // An eighth of a second is exact in binary, so the sum has no rounding error: seven frames
    // reach 0.875, and the eighth lands exactly on the length of 1.
    Frames(7, 0.125f);
    EXPECT_EQ(finished, 0);
    host->Frame(0.125f);
    EXPECT_EQ(finished, 1);
    EXPECT_FLOAT_EQ(chest->GetTime(), 1.0f);
    EXPECT_FALSE(chest->IsPlaying());
    Frames(10, 0.1f);
    EXPECT_EQ(finished, 1);
    EXPECT_FLOAT_EQ(chest->GetTime(), 1.0f);
}

TEST_F(ChestScene, LoopCountZeroPlaysForEver)
{
    _QNGUIDynamicImage* chest = Chest(100, 150);
    chest->_loopCount = 0;
    int finished = 0;
    chest->Play(new CountingCallback(finished));
    // 3.5 seconds pass, more than three lengths, so the time must have wrapped to stay below 1.
    Frames(35, 0.1f);
    EXPECT_EQ(finished, 0);
    EXPECT_TRUE(chest->IsPlaying());
    EXPECT_LT(chest->GetTime(), 1.0f);
}

TEST_F(ChestScene, PlayWhilePlayingChangesNothing)
{
    _QNGUIDynamicImage* chest = Chest(100, 150);
    int first = 0, second = 0;
    bool secondDeleted = false;
    chest->Play(new CountingCallback(first));
    Frames(4, 0.125f);
    // Play takes ownership even when it ignores the call: the refused callback is deleted at once
    // and never invoked. The time stays at 0.5, so four more frames complete the first run.
    chest->Play(new CountingCallback(second, &secondDeleted));
    EXPECT_TRUE(secondDeleted);
    EXPECT_FLOAT_EQ(chest->GetTime(), 0.5f);
    Frames(4, 0.125f);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

TEST_F(ChestScene, AllObjectsGoOutInOneDrawCallAndHiddenOnesDropTheirQuad)
{
    _QNGUIDynamicImage* chest = Chest(100, 150);
    chest->Play(nullptr);
    host->Frame(0.1f);
    host->Frame(0.1f);
    // Four objects with six vertices each, two triangles per quad.
    EXPECT_EQ(chest->GetVertexCount(), 24);
    host->Root().Update(0.1f);
    // The counter is shared by all components, so it is cleared right before the one frame that is
    // measured.
    _QNGUIComponent::DrawCalls() = 0;
    host->Frame(0.0f);
    EXPECT_EQ(_QNGUIComponent::DrawCalls(), 1u);
    std::vector<_QNGUIDynamicObject*> coins = chest->FindObjects("chest_coin.png");
    ASSERT_EQ(coins.size(), 1u);
    EXPECT_EQ(chest->FindObject("chest_coin.png"), coins[0]);
    EXPECT_EQ(chest->FindObject("no_such_sprite.png"), nullptr);
    coins[0]->_visible = false;
    // The test writes the field directly, so it also marks the object as changed. Three quads
    // remain: 3 * 6 = 18.
    coins[0]->_changed = true;
    host->Frame(0.1f);
    EXPECT_EQ(chest->GetVertexCount(), 18);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(ChestScene, ObjectsAreOrderedByDepthAndFollowedByTheirListeners)
{
    _QNGUIDynamicImage* chest = Chest(100, 150);
    const auto& objects = chest->GetObjects();
    for (std::size_t i = 1; i < objects.size(); ++i)
        EXPECT_LE(objects[i - 1]->_zIndex, objects[i]->_zIndex);
    EXPECT_EQ(objects.front()->_sprite->name, "chest_glow.png");
    EXPECT_EQ(objects.back()->_sprite->name, "chest_lid.png");
    // The lid swings on its hinge with the default pivot (no key names one): bottom left.
    EXPECT_FLOAT_EQ(objects.back()->_pivot[0], 0.0f);
    EXPECT_FLOAT_EQ(objects.back()->_pivot[1], 1.0f);
}

TEST_F(ChestScene, AMissingMainlineKeyStillSortsAndFinalisesTheRest)
{
    std::string model = R"(<spriter_data>
      <folder id="0"><file id="0" name="chest_base.png" width="1" height="1" pivot_x="0.5" pivot_y="0"/>
                     <file id="1" name="chest_coin.png" width="1" height="1" pivot_x="0.5" pivot_y="0.5"/></folder>
      <entity id="0"><animation id="0" length="1000" interval="100">
        <mainline>
          <key id="0" time="0"><object_ref id="0" timeline="0" key="0" z_index="5"/><object_ref id="1" timeline="1" key="0" z_index="1"/></key>
          <key id="7" time="500"><object_ref id="0" timeline="0" key="1" z_index="5"/></key>
        </mainline>
        <timeline id="0"><key id="0"><object folder="0" file="0" x="20"/></key><key id="1" time="500"><object folder="0" file="0" x="40"/></key></timeline>
        <timeline id="1"><key id="0"><object folder="0" file="1" x="-20"/></key></timeline>
      </animation></entity></spriter_data>)";
    WriteAsset("gap.scml", model);
    _QNGUIDynamicImage* image = Chest(100, 150, "gap");
    // The mainline has two keys, but their ids are 0 and 7, so counting up from 0 finds no key 1.
    // Both objects must still come out complete.
    ASSERT_EQ(image->GetObjects().size(), 2u);
    // The coin has z_index 1 and the base 5, so the coin comes first although the document refers
    // to it second.
    EXPECT_EQ(image->GetObjects()[0]->_sprite->name, "chest_coin.png");
    EXPECT_FLOAT_EQ(image->GetObjects()[1]->_length, 1.0f);
    // The first key's x of 20 is halved on a tablet.
    EXPECT_FLOAT_EQ(image->GetObjects()[1]->_position[0], 10.0f);
}

TEST_F(ChestScene, WithoutAModelNothingIsDrawn)
{
    _QNGUIDynamicImage* image = Chest(100, 150, "no_such_model");
    image->Play(nullptr);
    host->Root().Update(0.1f);
    _QNGUIComponent::DrawCalls() = 0;
    host->Frame(0.1f);
    EXPECT_TRUE(image->GetObjects().empty());
    EXPECT_EQ(_QNGUIComponent::DrawCalls(), 0u);
}

// The chest at the start, half way and at the end of its length, side by side.
void DrawChests(AnimationScene& scene)
{
    auto* start = new _QNGUIDynamicImage();
    auto* half = new _QNGUIDynamicImage();
    auto* end = new _QNGUIDynamicImage();
    float x = 40.0f;
    for (_QNGUIDynamicImage* image : {start, half, end})
    {
        image->SetModel("chest_opening", false);
        image->BuildObjects();
        scene.Add(image, x, 150);
        x += 70.0f;
    }
    // The first image is never played and stays at time 0. This one reaches 0.5 in the half-second
    // frame, and the last one, at double speed, reaches its length of 1.
    half->Play(nullptr);
    end->_speed = 2.0f;
    end->Play(nullptr);
    scene.host->Frame(0.5f);
    // A frame of zero seconds draws the scene again without moving any animation on.
    scene.host->Frame(0.0f);
}

TEST_F(ChestScene, PictureOnATablet)
{
    DrawChests(*this);
    EXPECT_TRUE(host->Matches("Engine/Animation", "chest_tablet", 3, 40));
}

struct PhoneChestScene : ChestScene
{
    // Only the device changes. SetUp builds the atlas name from the device's suffixes, so the
    // phone's own atlas is loaded.
    PhoneChestScene() : ChestScene(false) {}
};

TEST_F(PhoneChestScene, PictureOnAPhone)
{
    DrawChests(*this);
    EXPECT_TRUE(host->Matches("Engine/Animation", "chest_phone", 3, 40));
}

}  // namespace
