#pragma once

#include <cstdint>
#include <map>
#include <string>

// What a ".scml" document (the Spriter editor's XML) holds for playback, in ordered maps with
// composite keys. Keys are 64-bit and entries whose ids lie outside the bounds the keys rely on
// (ids 0 to 999, entities 0 to 2) are skipped, so a downloaded file can neither collide nor overflow.
class _QNSpriterModel
{
public:
    static constexpr float kNoPivot = 3.402823466e+38f;  // the largest float: the key gives no pivot

    struct File
    {
        int id = 0;
        std::string spriteName;  // empty when the file has none
        float width = 0, height = 0;
        float pivotX = 0, pivotY = 0;  // pivot y counted from the top (1 - the file's)
    };
    struct Animation
    {
        std::int64_t id = 0;  // animation id x 1,000,000
        std::string name;
        int length = 0;    // milliseconds
        int interval = 0;  // kept, not used for playback
        int mainlineKeyCount = 0;
    };
    struct MainlineKey
    {
        std::int64_t id = 0;  // key id x 1000
        int time = 0;         // milliseconds
        int referenceCount = 0;
    };
    struct ObjectRef
    {
        int id = 0, timeline = 0, key = 0, zIndex = 0;
    };
    struct TimelineKey
    {
        std::int64_t key = 0;
        int spin = 0;
        int time = 0;  // milliseconds
        std::int64_t fileKey = 0;
        float x = 0, y = 0;  // y negated (the file's y grows upwards)
        float screenX = 0, screenY = 0;
        float scaleX = 1, scaleY = 1;
        float angle = 0;  // degrees, counter-clockwise
        float alpha = 1;
        float pivotX = kNoPivot, pivotY = kNoPivot;
    };

    static std::int64_t FileKey(std::int64_t folder, std::int64_t file) { return folder * 1000 + file; }
    static std::int64_t AnimationKey(std::int64_t entity, std::int64_t animation)
    {
        return entity * 1000000000LL + animation * 1000000LL;
    }
    static std::int64_t MainlineKeyOf(std::int64_t animationKey, std::int64_t key) { return animationKey + key * 1000; }
    static std::int64_t ReferenceKey(std::int64_t animationKey, std::int64_t mainlineKey, std::int64_t reference)
    {
        return animationKey + mainlineKey * 1000 + reference;
    }
    static std::int64_t TimelineKeyOf(std::int64_t animationKey, std::int64_t timeline, std::int64_t key)
    {
        return animationKey + timeline * 1000 + key;
    }

    // Reads the document once; an unreadable one leaves the model empty. The first entry read
    // under a key wins.
    void Load(const char* fileName, int location);

    std::string generatorVersion;
    std::map<std::int64_t, File> files;
    std::map<std::int64_t, Animation> animations;
    std::map<std::int64_t, MainlineKey> mainlineKeys;
    std::map<std::int64_t, ObjectRef> references;
    std::map<std::int64_t, TimelineKey> timelineKeys;
};
