/*
 * Turns a JSON skeleton document into a SkeletonData, or into null with an error message.
 * SkeletonJson parses the text and hands the root to a short-lived Reader, which fills the data
 * section by section; later sections refer to earlier ones by name and store the index found.
 * Broken references and bad counts abort the whole read, while features without support go to
 * LogUnsupported and are dropped or approximated, so the rest still loads. The result keeps the
 * raw page pointers the atlas gave out, so those must stay valid as long as the data is used.
 */
#include "SkeletonData.h"
#include "Timelines.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace skel
{

namespace
{

using Json = nlohmann::json;

// A missing key, a value of another type (even the string "5") or a non-finite number gives the
// fallback, so callers pass the value that an absent field stands for.
float Num(const Json& object, const char* key, float fallback)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return fallback;
    double value = it->get<double>();
    if (!std::isfinite(value))
        return fallback;
    // The clamp keeps the double inside the range a float can hold: 1e300 becomes 1e9 instead of
    // an undefined conversion.
    return static_cast<float>(std::clamp(value, -1.0e9, 1.0e9));
}

// Gives an empty string both for a missing key and for a value that is not a string, so callers
// treat empty as absent.
std::string Str(const Json& object, const char* key)
{
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// "rrggbbaa" or "rrggbb" (alpha 1); false for anything else.
bool ParseColor(const std::string& hex, Color& out)
{
    if (hex.size() != 8 && hex.size() != 6)
        return false;
    // Starting at 1 leaves alpha opaque when six digits fill only three channels: "ff8000" gives
    // 1, 128/255 (about 0.502), 0 and 1.
    float channels[4] = {1, 1, 1, 1};
    for (std::size_t i = 0; i < hex.size() / 2; ++i)
    {
        char pair[3] = {hex[i * 2], hex[i * 2 + 1], 0};
        char* end = nullptr;
        long value = std::strtol(pair, &end, 16);
        // strtol has to consume both characters: it stops at the start of "g0" and after one
        // character of "0g", and either refuses the whole colour.
        if (end != pair + 2)
            return false;
        channels[i] = static_cast<float>(value) / 255.0f;
    }
    // Written only after every pair has parsed, so a failure leaves the caller's colour as it was.
    out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
}

// An absent or unreadable colour leaves out untouched, so the caller's default (white for a fresh
// Color) stays. A bad colour is logged but does not stop the read.
void ReadColor(const Json& object, const char* key, Color& out)
{
    std::string text = Str(object, key);
    if (!text.empty() && !ParseColor(text, out))
        LogUnsupported(std::string("colour \"") + text + "\"");
}

// An empty array counts as success. On false, out may hold the values read before the bad one, so
// the caller has to give it up.
bool ReadFloats(const Json& object, const char* key, std::vector<float>& out)
{
    auto it = object.find(key);
    if (it == object.end() || !it->is_array())
        return false;
    out.clear();
    for (const Json& value : *it)
    {
        if (!value.is_number())
            return false;
        double v = value.get<double>();
        // A non-finite element becomes 0 rather than being skipped, which keeps the x, y pairing
        // of the values after it.
        out.push_back(std::isfinite(v) ? static_cast<float>(std::clamp(v, -1.0e9, 1.0e9)) : 0.0f);
    }
    return true;
}

// Only the string "stepped" gives true. A key without a curve is linear, and any other curve, such
// as a list of control points, is logged and played as linear.
bool Stepped(const Json& key)
{
    auto it = key.find("curve");
    if (it == key.end())
        return false;
    if (it->is_string() && it->get<std::string>() == "stepped")
        return true;
    if (!(it->is_string() && it->get<std::string>() == "linear"))
        LogUnsupported("curved keys (played linear)");
    return false;
}

// The state of a single read. The bool methods share one convention: false means _error is set and
// the read must end, true means carry on, even if something unsupported was skipped.
class Reader
{
public:
    Reader(const Atlas* atlas, std::string& error) : _atlas(atlas), _error(error) {}

    std::unique_ptr<SkeletonData> Read(const Json& root)
    {
        if (!root.is_object())
            return Fail("the document is not a JSON object");
        auto data = std::make_unique<SkeletonData>();
        _data = data.get();
        if (auto it = root.find("skeleton"); it != root.end() && it->is_object())
        {
            data->x = Num(*it, "x", 0);
            data->y = Num(*it, "y", 0);
            data->width = Num(*it, "width", 0);
            data->height = Num(*it, "height", 0);
        }
        // Unknown sections are only logged, so a document that uses more of the format still loads
        // without them.
        for (const auto& [key, value] : root.items())
            if (key != "skeleton" && key != "bones" && key != "slots" && key != "skins" && key != "animations")
                LogUnsupported("skeleton section \"" + key + "\"");
        // The order matters: slots look up bones, skins look up slots, and animations look up
        // both. The first failure stops the chain, and returning null destroys the partly filled
        // data.
        if (!ReadBones(root) || !ReadSlots(root) || !ReadSkins(root) || !ReadAnimations(root))
            return nullptr;
        return data;
    }

private:
    // Does the same as Error, but returns a null pointer so that Read can return it directly.
    std::unique_ptr<SkeletonData> Fail(const std::string& message)
    {
        _error = message;
        return nullptr;
    }
    bool Error(const std::string& message)
    {
        _error = message;
        return false;
    }

    // A bone's index is its position in the list, and its parent must already have been read. So
    // parent < index holds for every bone, roots have -1, and cycles cannot arise.
    bool ReadBones(const Json& root)
    {
        auto it = root.find("bones");
        if (it == root.end() || !it->is_array())
            return Error("no bones");
        for (const Json& b : *it)
        {
            if (!b.is_object())
                return Error("a bone is not an object");
            BoneData bone;
            bone.index = static_cast<int>(_data->bones.size());
            bone.name = Str(b, "name");
            if (bone.name.empty())
                return Error("a bone has no name");
            std::string parent = Str(b, "parent");
            if (!parent.empty())
            {
                // The current bone is appended only at the end of the loop, so one that names
                // itself as parent fails here too. Only the index is kept, since push_back may
                // move the bones and leave p dangling.
                const BoneData* p = _data->FindBone(parent);
                if (!p)
                    return Error("bone " + bone.name + ": parent " + parent + " comes later or is missing");
                bone.parent = p->index;
            }
            bone.length = Num(b, "length", 0);
            bone.x = Num(b, "x", 0);
            bone.y = Num(b, "y", 0);
            bone.rotation = Num(b, "rotation", 0);
            bone.scaleX = Num(b, "scaleX", 1);
            bone.scaleY = Num(b, "scaleY", 1);
            bone.shearX = Num(b, "shearX", 0);
            bone.shearY = Num(b, "shearY", 0);
            std::string transform = Str(b, "transform");
            // The mode is dropped but the bone is kept, with its other values unchanged.
            if (!transform.empty() && transform != "normal")
                LogUnsupported("bone transform mode \"" + transform + "\"");
            _data->bones.push_back(bone);
        }
        // An empty list fails like a missing one, so a successful read yields at least one bone.
        if (_data->bones.empty())
            return Error("no bones");
        return true;
    }

    // Slots are optional, unlike bones. A slot's index is its position in the list, and skins,
    // clipping ends and slot timelines store that index instead of the name.
    bool ReadSlots(const Json& root)
    {
        auto it = root.find("slots");
        if (it == root.end())
            return true;
        if (!it->is_array())
            return Error("slots are not a list");
        for (const Json& s : *it)
        {
            if (!s.is_object())
                return Error("a slot is not an object");
            SlotData slot;
            slot.index = static_cast<int>(_data->slots.size());
            slot.name = Str(s, "name");
            // A missing "bone" looks up the empty name, which finds nothing because ReadBones
            // refuses unnamed bones, so it ends in the same error as an unknown one.
            const BoneData* bone = _data->FindBone(Str(s, "bone"));
            if (slot.name.empty() || !bone)
                return Error("slot " + slot.name + " has no name or bone");
            slot.bone = bone->index;
            ReadColor(s, "color", slot.color);
            std::string dark = Str(s, "dark");
            if (!dark.empty())
            {
                slot.hasDark = ParseColor(dark, slot.dark);
                // The dark colour's own alpha is discarded: "ff000080" is stored as red with alpha
                // 1. If parsing fails, hasDark stays false.
                slot.dark.a = 1.0f;
            }
            // Kept as a name and not checked here, because the attachments are read later, in
            // ReadSkins.
            slot.attachmentName = Str(s, "attachment");
            // An absent or unknown blend name leaves the default, BlendMode::Normal; the unknown
            // one is also logged.
            std::string blend = Str(s, "blend");
            if (blend == "additive")
                slot.blend = BlendMode::Additive;
            else if (blend == "multiply")
                slot.blend = BlendMode::Multiply;
            else if (blend == "screen")
                slot.blend = BlendMode::Screen;
            else if (!blend.empty() && blend != "normal")
                LogUnsupported("blend mode \"" + blend + "\"");
            _data->slots.push_back(slot);
        }
        return true;
    }

    bool ReadSkins(const Json& root)
    {
        auto it = root.find("skins");
        if (it == root.end())
            return true;
        // A list of named skins, or (older files) an object of skins by name.
        if (it->is_array())
        {
            // In the list form the name and the attachments are members of the skin. A skin
            // without attachments passes a null Json, which ReadSkin accepts as having nothing to
            // add.
            for (const Json& skin : *it)
                if (skin.is_object() && !ReadSkin(Str(skin, "name"), skin.contains("attachments") ? skin["attachments"] : Json()))
                    return false;
            return true;
        }
        if (it->is_object())
        {
            for (const auto& [name, skin] : it->items())
                if (!ReadSkin(name, skin))
                    return false;
            return true;
        }
        return Error("skins are neither a list nor an object");
    }

    // Loads only the skin called "default", whose content is an object of slot names, each holding
    // an object of attachments by name. Other skins are logged and skipped without being checked.
    bool ReadSkin(const std::string& name, const Json& slots)
    {
        if (name != "default")
        {
            LogUnsupported("skins other than \"default\"");
            return true;
        }
        if (!slots.is_object())
            return true;
        // Created once, so several list entries called "default" add to the same Skin.
        if (!_data->defaultSkin)
            _data->defaultSkin = std::make_unique<Skin>();
        for (const auto& [slotName, attachments] : slots.items())
        {
            const SlotData* slot = _data->FindSlot(slotName);
            if (!slot)
                return Error("skin slot " + slotName + " is missing");
            if (!attachments.is_object())
                continue;
            for (const auto& [attachmentName, a] : attachments.items())
            {
                if (!a.is_object())
                    continue;
                std::unique_ptr<Attachment> attachment;
                if (!ReadAttachment(attachmentName, a, attachment))
                    return false;
                // A null attachment with a true result means an unsupported kind was skipped, and
                // the skin simply has no entry for it.
                if (attachment)
                    _data->defaultSkin->Set(slot->index, attachmentName, std::move(attachment));
            }
        }
        return true;
    }

    // Looks up a region and records its page in the data's page list, where the search keeps a
    // page shared by many attachments from appearing twice. Null when there is no atlas or the
    // atlas has no such region.
    const AtlasRegion* Region(const std::string& path)
    {
        const AtlasRegion* region = _atlas ? _atlas->FindRegion(path) : nullptr;
        std::vector<const AtlasPage*>& pages = _data->pages;
        if (region && region->page && std::find(pages.begin(), pages.end(), region->page) == pages.end())
            pages.push_back(region->page);
        return region;
    }

    // Has three outcomes: true with out set, true with out null for something unsupported, and
    // false with the error set for broken data.
    bool ReadAttachment(const std::string& name, const Json& a, std::unique_ptr<Attachment>& out)
    {
        std::string type = Str(a, "type");
        std::string path = Str(a, "path");
        // The region name comes from "path", then "name", then the attachment's key in the skin.
        // An attachment keyed "hand" with neither field uses the region "hand".
        if (path.empty())
            path = Str(a, "name");
        if (path.empty())
            path = name;
        if (type.empty() || type == "region")
        {
            auto region = std::make_unique<RegionAttachment>(name);
            region->x = Num(a, "x", 0);
            region->y = Num(a, "y", 0);
            region->rotation = Num(a, "rotation", 0);
            region->scaleX = Num(a, "scaleX", 1);
            region->scaleY = Num(a, "scaleY", 1);
            region->width = Num(a, "width", 32);
            region->height = Num(a, "height", 32);
            ReadColor(a, "color", region->color);
            const AtlasRegion* atlasRegion = Region(path);
            if (!atlasRegion)
                return Error("region " + path + " is not in the atlas");
            // Setup works from the fields and the region, so it must follow the reads above;
            // changing a field later would need another call.
            region->Setup(atlasRegion);
            out = std::move(region);
            return true;
        }
        if (type == "mesh")
        {
            auto mesh = std::make_unique<MeshAttachment>(name);
            // Indices are read as floats first and converted after checking. Floats hold whole
            // numbers exactly up to 2^24, far above the 65535 limit, so valid indices lose
            // nothing.
            std::vector<float> triangles;
            if (!ReadFloats(a, "uvs", mesh->regionUVs) || !ReadFloats(a, "vertices", mesh->vertices) ||
                !ReadFloats(a, "triangles", triangles))
                return Error("mesh " + name + " lacks uvs, vertices or triangles");
            // Both lists hold two floats per vertex in an unweighted mesh, so four vertices give 8
            // and 8. A differing size is taken as weighted data, and the mesh is skipped without
            // an error.
            if (mesh->vertices.size() != mesh->regionUVs.size())
            {
                LogUnsupported("weighted meshes");
                return true;
            }
            std::size_t count = mesh->vertices.size() / 2;
            // The limit of 65535 vertices makes the highest index 65534, which fits the 16-bit
            // triangle list, and each triangle needs three indices.
            if (mesh->vertices.size() % 2 != 0 || count > 65535 || triangles.size() % 3 != 0)
                return Error("mesh " + name + " has a bad vertex or triangle count");
            for (float t : triangles)
            {
                // Refuses negative, too large and fractional indices before the cast: with 4
                // vertices, 3 passes while 4 and 1.5 fail.
                if (t < 0 || t >= static_cast<float>(count) || t != std::floor(t))
                    return Error("mesh " + name + " names a vertex it does not have");
                mesh->triangles.push_back(static_cast<std::uint16_t>(t));
            }
            mesh->hullLength = static_cast<int>(Num(a, "hull", 0));
            ReadColor(a, "color", mesh->color);
            const AtlasRegion* atlasRegion = Region(path);
            if (!atlasRegion)
                return Error("region " + path + " is not in the atlas");
            mesh->Setup(atlasRegion);
            out = std::move(mesh);
            return true;
        }
        if (type == "clipping")
        {
            auto clip = std::make_unique<ClippingAttachment>(name);
            if (!ReadFloats(a, "vertices", clip->vertices))
                return Error("clipping " + name + " has no vertices");
            // Without a vertexCount the list is assumed to be plain x, y pairs. Eight floats match
            // a count of 4; a count of 3 would need six, so that polygon is treated as weighted
            // and skipped.
            float count = Num(a, "vertexCount", static_cast<float>(clip->vertices.size() / 2));
            if (count * 2 != static_cast<float>(clip->vertices.size()))
            {
                LogUnsupported("weighted clipping polygons");
                return true;
            }
            // Six floats are three corners, the fewest that enclose an area.
            if (clip->vertices.size() < 6)
                return Error("clipping " + name + " has fewer than three corners");
            std::string end = Str(a, "end");
            // If no slot has the end name, endSlot keeps its default of -1.
            if (const SlotData* slot = _data->FindSlot(end))
                clip->endSlot = slot->index;
            ReadColor(a, "color", clip->color);
            out = std::move(clip);
            return true;
        }
        LogUnsupported("attachment type \"" + type + "\"");
        return true;
    }

    // Calls add(key, time) for every key object in time order; false (with the error set) when a
    // time goes back.
    template <typename Add>
    bool EachKey(const Json& keys, float& duration, Add add)
    {
        float last = 0.0f;
        for (const Json& key : keys)
        {
            if (!key.is_object())
                continue;
            // A key without a time counts as 0, and negative times are raised to 0.
            float time = std::max(0.0f, Num(key, "time", 0));
            // Sampling does a binary search on the times, so they must not decrease. Equal times
            // are allowed: 0, 0.5, 0.5 passes, while 0.5 followed by 0.2 fails.
            if (time < last)
                return Error("keys go back in time");
            last = time;
            duration = std::max(duration, time);
            add(key, time);
        }
        return true;
    }

    // Builds one Animation per entry. nlohmann::json keeps object members sorted by key, so the
    // animations end up in name order, not in the order of the document.
    bool ReadAnimations(const Json& root)
    {
        auto it = root.find("animations");
        if (it == root.end())
            return true;
        if (!it->is_object())
            return Error("animations are not an object");
        for (const auto& [name, a] : it->items())
        {
            if (!a.is_object())
                continue;
            std::vector<std::unique_ptr<Timeline>> timelines;
            // Shared by every timeline of this animation: EachKey raises it to the latest key time
            // seen, so timelines ending at 0.8 and 1.5 give a duration of 1.5.
            float duration = 0.0f;
            for (const auto& [section, content] : a.items())
            {
                if (section == "bones")
                {
                    if (!ReadBoneTimelines(content, timelines, duration))
                        return false;
                }
                else if (section == "slots")
                {
                    if (!ReadSlotTimelines(content, timelines, duration))
                        return false;
                }
                else
                {
                    LogUnsupported("animation section \"" + section + "\"");
                }
            }
            // The duration is a constructor argument, so the timelines are gathered first and the
            // animation is created once all keys are read.
            auto animation = std::make_unique<Animation>(name, duration);
            for (auto& timeline : timelines)
                animation->Add(std::move(timeline));
            _data->animations.push_back(std::move(animation));
        }
        return true;
    }

    // Adds one timeline per bone and property. A bone the skeleton lacks is an error, whereas an
    // unknown kind of timeline is logged and skipped.
    bool ReadBoneTimelines(const Json& bones, std::vector<std::unique_ptr<Timeline>>& out, float& duration)
    {
        if (!bones.is_object())
            return true;
        for (const auto& [boneName, kinds] : bones.items())
        {
            const BoneData* bone = _data->FindBone(boneName);
            if (!bone)
                return Error("animated bone " + boneName + " is missing");
            if (!kinds.is_object())
                continue;
            for (const auto& [kind, keys] : kinds.items())
            {
                BoneProperty property;
                // The value of a coordinate the key leaves out. Keys are relative to the setup
                // pose, so no change is 0 for an offset but 1 for scale, which is multiplied.
                float fallback = 0.0f;
                if (kind == "rotate")
                    property = BoneProperty::Rotate;
                else if (kind == "translate")
                    property = BoneProperty::Translate;
                else if (kind == "scale")
                    property = BoneProperty::Scale, fallback = 1.0f;
                else
                {
                    LogUnsupported("bone timeline \"" + kind + "\"");
                    continue;
                }
                if (!keys.is_array())
                    continue;
                auto timeline = std::make_unique<BoneTimeline>(bone->index, property);
                bool ordered = EachKey(keys, duration, [&](const Json& key, float time) {
                    float values[2];
                    // The angle may be stored as "angle" or "value", with "angle" winning if both
                    // are there. It fills both entries because the timeline has two values per
                    // key; BoneTimeline::Apply uses the first for rotation.
                    if (property == BoneProperty::Rotate)
                        values[0] = values[1] = Num(key, "angle", Num(key, "value", 0.0f));
                    else
                        values[0] = Num(key, "x", fallback), values[1] = Num(key, "y", fallback);
                    timeline->AddKey(time, values, Stepped(key));
                });
                if (!ordered)
                    return false;
                // A list without any key objects adds nothing, so the timeline is dropped.
                if (timeline->KeyCount() > 0)
                    out.push_back(std::move(timeline));
            }
        }
        return true;
    }

    // Handles colour and attachment keys for slots, following the same rules as ReadBoneTimelines
    // for missing names and unknown kinds.
    bool ReadSlotTimelines(const Json& slots, std::vector<std::unique_ptr<Timeline>>& out, float& duration)
    {
        if (!slots.is_object())
            return true;
        for (const auto& [slotName, kinds] : slots.items())
        {
            const SlotData* slot = _data->FindSlot(slotName);
            if (!slot)
                return Error("animated slot " + slotName + " is missing");
            if (!kinds.is_object())
                continue;
            for (const auto& [kind, keys] : kinds.items())
            {
                if (!keys.is_array())
                    continue;
                if (kind == "color" || kind == "rgba")
                {
                    auto timeline = std::make_unique<ColorTimeline>(slot->index);
                    bool ordered = EachKey(keys, duration, [&](const Json& key, float time) {
                        // A fresh Color for each key, so a key with a missing or unreadable colour
                        // becomes opaque white and does not inherit the previous key's colour.
                        Color c;
                        ReadColor(key, "color", c);
                        const float values[4] = {c.r, c.g, c.b, c.a};
                        timeline->AddKey(time, values, Stepped(key));
                    });
                    if (!ordered)
                        return false;
                    if (timeline->KeyCount() > 0)
                        out.push_back(std::move(timeline));
                }
                else if (kind == "attachment")
                {
                    auto timeline = std::make_unique<AttachmentTimeline>(slot->index);
                    // A key without a name stores an empty string, which hides the attachment from
                    // that time on.
                    if (!EachKey(keys, duration, [&](const Json& key, float time) { timeline->AddKey(time, Str(key, "name")); }))
                        return false;
                    out.push_back(std::move(timeline));
                }
                else
                {
                    LogUnsupported("slot timeline \"" + kind + "\"");
                }
            }
        }
        return true;
    }

    const Atlas* _atlas;
    // Refers to the string owned by SkeletonJson, so the message is still there after the Reader
    // is gone.
    std::string& _error;
    // Borrowed from the unique_ptr inside Read and null before it, so the helpers may only run
    // from there.
    SkeletonData* _data = nullptr;
};

}  // namespace

// Clears the error first, so after a successful read GetError returns an empty string, not the
// message of an earlier failure.
std::unique_ptr<SkeletonData> SkeletonJson::Read(const char* text, std::size_t length)
{
    _error.clear();
    if (!text)
    {
        _error = "no text";
        return nullptr;
    }
    // The last argument turns exceptions off: malformed text gives a discarded value, tested
    // below, instead of a throw.
    Json root = Json::parse(text, text + length, nullptr, false);
    if (root.is_discarded())
    {
        _error = "malformed JSON";
        return nullptr;
    }
    return Reader(_atlas, _error).Read(root);
}

std::unique_ptr<SkeletonData> SkeletonJson::ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        _error = "cannot read " + path;
        return nullptr;
    }
    // Loads the whole file in binary mode, so the bytes reach the parser unchanged. An empty file
    // gets as far as Read and fails there as malformed JSON.
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return Read(text.data(), text.size());
}

}  // namespace skel
