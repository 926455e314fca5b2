/*
 * Reads a Spriter XML model into flat containers of files, animations, mainline keys, object
 * references and timeline keys. Nesting in the XML is replaced by keys combined from the ids, so
 * each id is checked before it goes into one. Elements with an id out of range are left out, the
 * rest is kept, and one warning at the end covers them all. Load does not empty the containers
 * before it fills them.
 */
#include "QNSpriterModel.h"

#include "DeviceClass.h"
#include "QNFileManager.h"
#include "QNLog.h"
#include "TiXml.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{

// Missing, non-numeric and non-finite values give the fallback. The clamp keeps Int's cast within
// range: 3e9 would not fit an int, but becomes 1e9.
double Number(const TiXmlElement* element, const char* name, double fallback)
{
    double value = 0.0;
    if (element->QueryDoubleAttribute(name, &value) != TIXML_SUCCESS || !std::isfinite(value))
        return fallback;
    return std::clamp(value, -1.0e9, 1.0e9);
}

// The fraction is cut off, so 2.9 gives 2. A missing id reads as 0 and so passes the bounds check.
int Int(const TiXmlElement* element, const char* name, int fallback = 0)
{
    return static_cast<int>(Number(element, name, fallback));
}

float Float(const TiXmlElement* element, const char* name, float fallback = 0.0f)
{
    return static_cast<float>(Number(element, name, fallback));
}

// The limit itself is excluded: 999 passes by default and 1000 does not.
bool InBounds(int id, int limit = 1000)
{
    return id >= 0 && id < limit;
}

}  // namespace

void _QNSpriterModel::Load(const char* fileName, int location)
{
    if (!fileName || !g_QNFileManager)
        return;
    // The tree belongs to this function and is freed on return, so names are copied out of it.
    std::unique_ptr<TiXmlElement> root(g_QNFileManager->LoadXml(fileName, location));
    if (!root)
    {
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "Spriter model %s cannot be read", fileName);
        return;
    }
    if (const char* version = root->Attribute("generator_version"))
        generatorVersion = version;
    bool skipped = false;

    for (const TiXmlElement* folder = root->FirstChildElement("folder"); folder; folder = folder->NextSiblingElement("folder"))
    {
        int folderId = Int(folder, "id");
        // Each child element counts as a file, whatever its tag.
        for (const TiXmlElement* f = folder->FirstChildElement(); f; f = f->NextSiblingElement())
        {
            int fileId = Int(f, "id");
            if (!InBounds(folderId) || !InBounds(fileId))
            {
                skipped = true;
                continue;
            }
            File file;
            file.id = fileId;
            if (const char* name = f->Attribute("name"))
                file.spriteName = name;
            file.width = static_cast<float>(Int(f, "width"));
            file.height = static_cast<float>(Int(f, "height"));
            file.pivotX = Float(f, "pivot_x");
            // Turns the vertical pivot round: 0.25 in the file is stored as 0.75, and a missing
            // one as 1.
            file.pivotY = 1.0f - Float(f, "pivot_y");
            files.emplace(FileKey(folderId, fileId), file);
        }
    }

    // Screen coordinates: the art is authored at twice the tablet's logical size.
    const bool tablet = (DeviceClassFlags & kDeviceClassTablet) != 0;
    // Only the screen position uses these. An x of 200 becomes 100 on a tablet and about 51.4 on a
    // phone.
    const float divideX = tablet ? 2.0f : 3.8873239f, divideY = tablet ? 2.0f : 3.88125f;

    for (const TiXmlElement* entity = root->FirstChildElement("entity"); entity; entity = entity->NextSiblingElement("entity"))
    {
        int entityId = Int(entity, "id");
        for (const TiXmlElement* a = entity->FirstChildElement(); a; a = a->NextSiblingElement())
        {
            int animationId = Int(a, "id");
            // Entities have a tighter limit than other ids: only 0, 1 and 2 are accepted.
            if (!InBounds(entityId, 3) || !InBounds(animationId))
            {
                skipped = true;
                continue;
            }
            // Goes into the mainline, reference and timeline keys below and so ties them to this
            // animation.
            const std::int64_t b = AnimationKey(entityId, animationId);
            Animation animation;
            animation.id = static_cast<std::int64_t>(animationId) * 1000000LL;
            if (const char* name = a->Attribute("name"))
                animation.name = name;
            animation.length = Int(a, "length");
            animation.interval = Int(a, "interval");
            const TiXmlElement* mainline = a->FirstChildElement("mainline");
            // Without a mainline the animation is still stored, but its timelines are not read.
            if (mainline)
            {
                for (const TiXmlElement* k = mainline->FirstChildElement("key"); k; k = k->NextSiblingElement("key"))
                {
                    // Counted before the id check, so the number is that of the elements in the
                    // XML and can exceed the keys stored. The reference count below works the same
                    // way.
                    ++animation.mainlineKeyCount;
                    int keyId = Int(k, "id");
                    if (!InBounds(keyId))
                    {
                        skipped = true;
                        continue;
                    }
                    MainlineKey key;
                    key.id = static_cast<std::int64_t>(keyId) * 1000;
                    key.time = Int(k, "time", 0);
                    for (const TiXmlElement* r = k->FirstChildElement("object_ref"); r; r = r->NextSiblingElement("object_ref"))
                    {
                        ++key.referenceCount;
                        ObjectRef ref;
                        ref.id = Int(r, "id");
                        ref.timeline = Int(r, "timeline");
                        ref.key = Int(r, "key");
                        ref.zIndex = Int(r, "z_index");
                        if (!InBounds(ref.id) || !InBounds(ref.timeline) || !InBounds(ref.key))
                        {
                            skipped = true;
                            continue;
                        }
                        references.emplace(ReferenceKey(b, keyId, ref.id), ref);
                    }
                    // Stored after its references, when the count in the key is complete. The
                    // animation is likewise stored last.
                    mainlineKeys.emplace(MainlineKeyOf(b, keyId), key);
                }
                // The search starts from the mainline, so only timelines that come after it are
                // found.
                for (const TiXmlElement* t = mainline->NextSiblingElement("timeline"); t; t = t->NextSiblingElement("timeline"))
                {
                    int timelineId = Int(t, "id");
                    for (const TiXmlElement* k = t->FirstChildElement("key"); k; k = k->NextSiblingElement("key"))
                    {
                        const TiXmlElement* object = k->FirstChildElement("object");
                        // A key without an object has no image to place; it is passed over without
                        // counting as skipped.
                        if (!object)
                            continue;
                        int keyId = Int(k, "id");
                        int folderId = Int(object, "folder"), fileId = Int(object, "file");
                        if (!InBounds(timelineId) || !InBounds(keyId) || !InBounds(folderId) || !InBounds(fileId))
                        {
                            skipped = true;
                            continue;
                        }
                        TimelineKey key;
                        key.key = keyId;
                        key.spin = Int(k, "spin", 0);
                        key.time = Int(k, "time", 0);
                        key.fileKey = FileKey(folderId, fileId);
                        key.x = Float(object, "x", 0.0f);
                        // The sign is turned for a y axis that points down: 40 becomes -40, and
                        // -20 on a tablet's screen.
                        key.y = -Float(object, "y", 0.0f);
                        key.screenX = key.x / divideX;
                        key.screenY = key.y / divideY;
                        key.scaleX = Float(object, "scale_x", 1.0f);
                        key.scaleY = Float(object, "scale_y", 1.0f);
                        key.angle = Float(object, "angle");
                        key.alpha = Float(object, "a", 1.0f);
                        // The pivot is set only when the object names one; otherwise the field
                        // keeps its default. The vertical one is turned round as for files.
                        if (object->Attribute("pivot_x"))
                            key.pivotX = Float(object, "pivot_x");
                        if (object->Attribute("pivot_y"))
                            key.pivotY = 1.0f - Float(object, "pivot_y");
                        timelineKeys.emplace(TimelineKeyOf(b, timelineId, keyId), key);
                    }
                }
            }
            animations.emplace(b, animation);
        }
    }
    if (skipped)
        _QNLog::Instance().WriteFormat(_QNLog::Warning, "Spriter model %s: entries with ids out of range skipped",
                                       fileName);
}
