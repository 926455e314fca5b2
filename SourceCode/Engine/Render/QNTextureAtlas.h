#pragma once

#include "QNAtlasSprite.h"

#include <map>
#include <memory>
#include <string>

class TiXmlElement;

// One atlas file: the page image and its sprites.
class _QNTextureAtlas
{
public:
    explicit _QNTextureAtlas(int location) : _location(location) {}

    // Reads the "TextureAtlas" root element.
    void Read(const TiXmlElement& root);
    _QNAtlasSprite* FindSprite(const std::string& name) const;

    int GetLocation() const { return _location; }
    const std::string& GetImagePath() const { return _imagePath; }
    float GetSheetWidth() const { return _sheetWidth; }
    float GetSheetHeight() const { return _sheetHeight; }
    const std::map<std::string, std::unique_ptr<_QNAtlasSprite>>& GetSprites() const { return _sprites; }

    // The device factor natural sizes are divided by: the scale, times 1.29375 on phones.
    static float DeviceFactor();

private:
    int _location;
    std::string _imagePath;
    float _sheetWidth = 0.0f;
    float _sheetHeight = 0.0f;
    std::map<std::string, std::unique_ptr<_QNAtlasSprite>> _sprites;
};
