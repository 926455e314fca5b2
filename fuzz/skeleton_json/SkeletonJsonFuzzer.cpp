// Reads arbitrary bytes as a skeleton (regions from a small fixed atlas), then plays every
// animation it has, poses the skeleton and clips its attachments as drawing would.
#include "AnimationState.h"
#include "Skeleton.h"
#include "SkeletonClipping.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{

// Two 50 by 50 regions side by side on a 100 by 100 page, the second marked as rotated, so
// attachments can meet both layouts.
const char* kAtlas = "page.png\nsize: 100,100\na\n  xy: 0, 0\n  size: 50, 50\nb\n  rotate: true\n  xy: 50, 0\n  size: 50, 50\n";

struct Listener : skel::AnimationStateListenerObject
{
    // The track test comes before the increment, so completions on other tracks are not counted.
    // The first two on track 0 each queue the same animation on track 1 and the third gives 3 < 3,
    // so one input adds at most two entries and the replay cannot go on for ever.
    void callback(skel::AnimationState* state, skel::EventType type, skel::TrackEntry* entry, skel::Event*) override
    {
        // Replays from inside events, as components do.
        if (type == skel::EventType_Complete && entry->GetTrackIndex() == 0 && ++completions < 3)
            state->AddAnimation(1, entry->GetAnimation()->GetName(), false, 0.1f);
    }
    int completions = 0;
};

// Goes through the slots in draw order, since a clip opened at one slot applies to those after it.
// The world buffer is shared between slots and resized before its pointer is taken, as growing it
// can move the storage.
void Draw(skel::Skeleton& skeleton, skel::SkeletonClipping& clipper, std::vector<float>& world)
{
    // Two triangles, 0-1-2 and 2-3-0, over the four corners of a region; those corners are the 8
    // floats of x and y below.
    static const std::uint16_t quad[6] = {0, 1, 2, 2, 3, 0};
    for (skel::Slot* slot : skeleton.GetDrawOrder())
    {
        skel::Attachment* attachment = slot->attachment;
        if (!attachment)
        {
            // Slots with nothing to draw are reported too, so a clip that ends at an empty slot is
            // not carried past it.
            clipper.ClipEnd(*slot);
            continue;
        }
        if (attachment->GetType() == skel::AttachmentType::Clipping)
        {
            clipper.ClipStart(*slot, static_cast<skel::ClippingAttachment*>(attachment));
            // Skips the ClipEnd at the bottom of the loop, leaving the clip open for the slots
            // that follow.
            continue;
        }
        const float* uvs = nullptr;
        const std::uint16_t* indices = quad;
        std::size_t count = 6;
        if (attachment->GetType() == skel::AttachmentType::Region)
        {
            auto* region = static_cast<skel::RegionAttachment*>(attachment);
            world.resize(8);
            region->ComputeWorldVertices(*slot->bone, world.data());
            uvs = region->GetUVs();
        }
        else
        {
            // Whatever is neither clipping nor region is cast to a mesh without a check, so a
            // further attachment type needs its own branch before this one.
            auto* mesh = static_cast<skel::MeshAttachment*>(attachment);
            world.resize(mesh->vertices.size());
            mesh->ComputeWorldVertices(*slot, world.data());
            uvs = mesh->GetUVs().data();
            indices = mesh->triangles.data();
            count = mesh->triangles.size();
        }
        if (clipper.IsClipping())
            clipper.ClipTriangles(world.data(), indices, count, uvs);
        clipper.ClipEnd(*slot);
    }
    // Closes a clip whose end slot did not come up in the draw order, so it cannot reach into the
    // next frame.
    clipper.ClipEnd();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static skel::Atlas atlas(kAtlas, std::strlen(kAtlas), "", nullptr);
    skel::SkeletonJson reader(&atlas);
    auto skeletonData = reader.Read(reinterpret_cast<const char*>(data), size);
    if (!skeletonData)
        return 0;
    // This setting is static and outlives the input, so it is set anew each time; otherwise a
    // result would depend on the inputs run before. The parity of the size lets both directions be
    // tried.
    skel::Skeleton::SetYDown(size % 2 == 0);
    skel::Skeleton skeleton(skeletonData.get());
    skel::AnimationStateData stateData(skeletonData.get());
    stateData.SetDefaultMix(0.1f);
    skel::AnimationState state(&stateData);
    Listener listener;
    skel::SkeletonClipping clipper;
    std::vector<float> world;
    int track = 0;
    for (const auto& animation : skeletonData->animations)
    {
        // Animations alternate between tracks 0 and 1, and every third one loops. With three of
        // them the tracks are 0, 1, 0 and only the first loops; the third takes over track 0 from
        // the first. Each is played for 4 steps of 0.3, or 1.2 seconds, before the next is set.
        skel::TrackEntry* entry = state.SetAnimation(track % 2, animation->GetName(), track % 3 == 0);
        if (entry)
            entry->SetListener(&listener);
        for (int step = 0; step < 4; ++step)
        {
            state.Update(0.3f);
            state.Apply(skeleton);
            skeleton.UpdateWorldTransform();
            Draw(skeleton, clipper, world);
        }
        ++track;
    }
    float x, y, w, h;
    skeleton.GetBounds(x, y, w, h, world);
    // The listener is declared after the state and so is destroyed before it. Clearing here drops
    // the entries that point to the listener while it still exists.
    state.ClearTracks();
    return 0;
}
