/*
 * Turns an atlas document's root element into sprites that carry their place on the page image and
 * their natural size for this device. Read takes the sheet size first, because each sprite's
 * texture rectangle is scaled by it, then stores the sprites by name for FindSprite. Attributes
 * that are missing or not numeric count as zero.
 */
#include "QNTextureAtlas.h"

#include "DeviceClass.h"
#include "TiXml.h"

#include <algorithm>

namespace {

int IntAttribute(const TiXmlElement& element, const char* name)
{
    int value = 0;
    if (element.QueryIntAttribute(name, &value) != TIXML_SUCCESS)
        return 0;
    return value;
}

float FloatAttribute(const TiXmlElement& element, const char* name)
{
    double value = 0.0;
    if (element.QueryDoubleAttribute(name, &value) != TIXML_SUCCESS)
        return 0.0f;
    return static_cast<float>(value);
}

}  // namespace

float _QNTextureAtlas::DeviceFactor()
{
    // The 3x flag wins if both scale flags are set; a 2x phone gets 2 * 1.29375 = 2.5875.
    float scale = (DeviceClassFlags & kDeviceClassScale3x) ? 3.0f : (DeviceClassFlags & kDeviceClassScale2x) ? 2.0f : 1.0f;
    if (DeviceClassFlags & kDeviceClassPhone)
        scale *= 1.29375f;
    return scale;
}

void _QNTextureAtlas::Read(const TiXmlElement& root)
{
    const char* imagePath = root.Attribute("imagePath");
    if (imagePath && *imagePath)
        _imagePath = imagePath;
    _sheetWidth = static_cast<float>(IntAttribute(root, "width"));
    _sheetHeight = static_cast<float>(IntAttribute(root, "height"));
    float factor = DeviceFactor();
    for (const TiXmlElement* e = root.FirstChildElement(); e; e = e->NextSiblingElement())
    {
        auto sprite = std::make_unique<_QNAtlasSprite>();
        const char* name = e->Attribute("n");
        if (name && *name)
            sprite->name = name;
        sprite->x = IntAttribute(*e, "x");
        sprite->y = IntAttribute(*e, "y");
        sprite->w = IntAttribute(*e, "w");
        sprite->h = IntAttribute(*e, "h");
        sprite->pivotX = FloatAttribute(*e, "pX");
        sprite->pivotY = FloatAttribute(*e, "pY");
        sprite->trimX = IntAttribute(*e, "oX");
        sprite->trimY = IntAttribute(*e, "oY");
        sprite->untrimmedWidth = IntAttribute(*e, "oW");
        sprite->untrimmedHeight = IntAttribute(*e, "oH");
        // Only the presence of "r" counts, so even r="0" marks the sprite as rotated.
        sprite->rotated = e->Attribute("r") != nullptr;
        // The texture manager goes from a sprite to its page through this pointer, so the atlas
        // must outlive its sprites' users.
        sprite->atlas = this;
        float w = static_cast<float>(sprite->w), h = static_cast<float>(sprite->h);
        float ow = static_cast<float>(sprite->untrimmedWidth), oh = static_cast<float>(sprite->untrimmedHeight);
        if (sprite->rotated)
        {
            // Packed sides are swapped, untrimmed ones are not: w=40, h=100, oW=120, oH=40 at
            // factor 2 gives 60 by 20. Without oW and oH the packed size remains.
            sprite->naturalWidth = std::max(h, ow) / factor;
            sprite->naturalHeight = std::max(w, oh) / factor;
        }
        else
        {
            sprite->naturalWidth = std::max(w, ow) / factor;
            sprite->naturalHeight = std::max(h, oh) / factor;
        }
        // A sheet without a size gives empty rectangles rather than infinities.
        float sx = _sheetWidth > 0.0f ? 1.0f / _sheetWidth : 0.0f, sy = _sheetHeight > 0.0f ? 1.0f / _sheetHeight : 0.0f;
        sprite->texRect[0] = sprite->x * sx;
        sprite->texRect[1] = sprite->y * sy;
        // The last two entries are a size, not a far corner, and stay in packed orientation even
        // when rotated.
        sprite->texRect[2] = sprite->w * sx;
        sprite->texRect[3] = sprite->h * sy;
        std::string key = sprite->name;
        _sprites.emplace(key, std::move(sprite));  // a second sprite of the same name is ignored
    }
}

// The atlas keeps ownership of the result, which is null for an unknown name.
_QNAtlasSprite* _QNTextureAtlas::FindSprite(const std::string& name) const
{
    auto it = _sprites.find(name);
    return it == _sprites.end() ? nullptr : it->second.get();
}
