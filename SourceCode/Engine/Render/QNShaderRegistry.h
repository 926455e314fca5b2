#pragma once

#include <cstdint>
#include <map>

using ShaderKey = std::int32_t;
using ShaderLocation = std::int32_t;

// Families; a program key is a family plus the sum of its feature codes.
constexpr ShaderKey kShaderColor = 0;
constexpr ShaderKey kShaderTextured = 0x100000;
constexpr ShaderKey kShaderMasked = 0x200000;
constexpr ShaderKey kShaderSimple = 0x300000;

// Features.
constexpr ShaderKey kFeatureColorAdjust = 7;  // simple family
// Simple family: the texture holds coverage only (one channel), drawn as white of that alpha.
constexpr ShaderKey kFeatureCoverage = 0x10;
constexpr ShaderKey kFeatureTwoColorTint = 0x1100;
constexpr ShaderKey kFeatureTiling = 0x2000;
constexpr ShaderKey kFeatureHue = 0x2100;        // textured: hue shift
constexpr ShaderKey kFeatureGreyscale = 0x2100;  // masked: the same code turns the texture grey
constexpr ShaderKey kFeatureInvert = 0x3000;

enum ShaderLocationCode : ShaderLocation
{
    kLocProgram = 1,
    kLocPosition = 2,
    kLocColor = 3,
    kLocMatrix = 4,
    kLocTexCoord = 5,
    kLocTexture = 6,
    kLocCBS = 7,
    kLocMask = 0x100,
    kLocMaskTexCoord = 0x110,
    kLocBlendOpacity = 0x1000,
    kLocDarkColor = 0x1100,
    kLocTile = 0x2000,
    kLocAtlas = 0x3100,
    kLocHue = 0x2100,
};

// Program key -> (location code -> GL program name or attribute/uniform location). Filled by the
// renderer as each program is first asked for: a software GL keeps a few MB per linked program.
class _QNShaderRegistry
{
public:
    // Builds and registers the program of a key not registered yet (set by the renderer).
    using Builder = void (*)(ShaderKey key);
    static void SetBuilder(Builder builder);
    static void Register(ShaderKey key, std::map<ShaderLocation, std::int32_t> locations);
    static bool Has(ShaderKey key, ShaderLocation code);
    static std::int32_t Get(ShaderKey key, ShaderLocation code);
    static void Clear();

private:
    static std::map<ShaderKey, std::map<ShaderLocation, std::int32_t>>& Map();
    static Builder s_builder;
};

// The registered value; an unregistered key or code is a programming error and ends the program.
std::int32_t GetShaderLocation(ShaderKey key, ShaderLocation code);
