/*
 * Keeps the numbers of every shader key in one map, and when Get misses a key lets the installed
 * builder register it before looking again.
 */
#include "QNShaderRegistry.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

std::map<ShaderKey, std::map<ShaderLocation, std::int32_t>>& _QNShaderRegistry::Map()
{
    // A local static exists from the first call on, whatever the order of start-up.
    static std::map<ShaderKey, std::map<ShaderLocation, std::int32_t>> map;
    return map;
}

_QNShaderRegistry::Builder _QNShaderRegistry::s_builder = nullptr;

void _QNShaderRegistry::SetBuilder(Builder builder)
{
    s_builder = builder;
}

void _QNShaderRegistry::Register(ShaderKey key, std::map<ShaderLocation, std::int32_t> locations)
{
    // Replaces the key's whole earlier entry.
    Map()[key] = std::move(locations);
}

bool _QNShaderRegistry::Has(ShaderKey key, ShaderLocation code)
{
    auto it = Map().find(key);
    // Never starts a build, unlike Get.
    return it != Map().end() && it->second.count(code) != 0;
}

std::int32_t _QNShaderRegistry::Get(ShaderKey key, ShaderLocation code)
{
    auto it = Map().find(key);
    // Only a missing key calls the builder; a registered key without the code goes straight to the
    // abort.
    if (it == Map().end() && s_builder)
    {
        s_builder(key);
        it = Map().find(key);
    }
    if (it != Map().end())
    {
        auto loc = it->second.find(code);
        if (loc != it->second.end())
            return loc->second;
    }
    std::fprintf(stderr, "Assertion failed in GetShaderLocation (%s:%d): no program 0x%x location 0x%x\n",
                 __FILE__, __LINE__, static_cast<unsigned>(key), static_cast<unsigned>(code));
    std::abort();
}

void _QNShaderRegistry::Clear()
{
    Map().clear();
}

std::int32_t GetShaderLocation(ShaderKey key, ShaderLocation code)
{
    return _QNShaderRegistry::Get(key, code);
}
