#pragma once

#include "QNParticleData.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// One living particle of an effect.
struct _QNParticle
{
    float position[2] = {0.0f, 0.0f};
    float velocity[2] = {0.0f, 0.0f};  // per second
    float colorRate[4] = {0.0f, 0.0f, 0.0f, 0.0f};  // per second
    float size[2] = {0.0f, 0.0f};
    float scale[2] = {1.0f, 1.0f};
    float pivot[2] = {0.5f, 0.5f};
    float life = 0.0f;
    float age = 0.0f;
    float color[4] = {255.0f, 255.0f, 255.0f, 255.0f};
    float initialColor[4] = {255.0f, 255.0f, 255.0f, 255.0f};
    int colorStage = 0;
    float angle = 0.0f;  // degrees
    float spin = 0.0f;   // turns per second
    int frame = 0;
    float texCoords[4][2] = {};  // top-left, bottom-left, top-right, bottom-right
    bool followsPath = false;
    float pathStart[2] = {0.0f, 0.0f};
    float pathEnd[2] = {0.0f, 0.0f};
    float pathControl[2] = {0.0f, 0.0f};
    float pathExponent = 1.0f;

    // The record an affector keeps under `name`, or null.
    _QNParticleData* GetData(const char* name) const
    {
        for (const auto& [key, data] : _data)
            if (key == name)
                return data.get();
        return nullptr;
    }
    // Replaces what was kept under the name.
    void SetData(const char* name, std::unique_ptr<_QNParticleData> data)
    {
        for (auto& [key, held] : _data)
            if (key == name)
            {
                held = std::move(data);
                return;
            }
        _data.emplace_back(name, std::move(data));
    }

private:
    std::vector<std::pair<std::string, std::unique_ptr<_QNParticleData>>> _data;
};
