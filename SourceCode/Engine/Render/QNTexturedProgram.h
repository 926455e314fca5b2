#pragma once

#include "QNShaderRegistry.h"
#include "QNVertex.h"

#include <GLES2/gl2.h>

class _QNTexture2D;

// The locations of a program that draws textured, coloured vertices (the textured and simple
// families), and one draw of a vertex array with it through the GL state cache.
struct _QNTexturedProgram
{
    int program = -1, position = -1, texCoord = -1, color = -1, texture = -1, matrix = -1, cbs = -1;

    void Load(ShaderKey key);
    // `count` vertices drawn as `mode`, the texture on unit 0; the colour adjustments (contrast,
    // brightness, saturation) go to programs that have them. Nothing without a program or texture.
    void Draw(const _QNVertex* vertices, int count, GLenum mode, const _QNTexture2D* texture,
              float contrast = 0.0f, float brightness = 0.0f, float saturation = 0.0f) const;
};
