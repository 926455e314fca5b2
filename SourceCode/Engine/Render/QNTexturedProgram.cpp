/*
 * Looks up a shader program's locations for a key, then draws vertex arrays with them. Load has to
 * run before Draw, because the locations start at -1 and Draw returns when there is no program.
 * Program, array and uniform changes go through the shared state cache, while the attribute
 * pointers are set anew on each draw.
 */
#include "QNTexturedProgram.h"

#include "QNRenderer.h"
#include "QNTextureManager.h"

void _QNTexturedProgram::Load(ShaderKey key)
{
    program = GetShaderLocation(key, kLocProgram);
    position = GetShaderLocation(key, kLocPosition);
    texCoord = GetShaderLocation(key, kLocTexCoord);
    color = GetShaderLocation(key, kLocColor);
    texture = GetShaderLocation(key, kLocTexture);
    matrix = GetShaderLocation(key, kLocMatrix);
    cbs = GetShaderLocation(key, kLocCBS);
}

void _QNTexturedProgram::Draw(const _QNVertex* vertices, int count, GLenum mode, const _QNTexture2D* image,
                              float contrast, float brightness, float saturation) const
{
    if (program < 0 || !vertices || count <= 0 || !image || !g_QNTextureManager)
        return;
    _QNGLStateCache& gl = _QNRenderer::GLState();
    gl.UseProgram(static_cast<GLuint>(program));
    // Offsets count floats but the stride counts bytes: texture coordinates start at base + 2, 8
    // bytes in, and the next vertex follows after 40 bytes.
    const float* base = &vertices[0].x;
    const GLsizei stride = sizeof(_QNVertex);
    glVertexAttribPointer(position, 2, GL_FLOAT, GL_FALSE, stride, base + kVertexPosition);
    glVertexAttribPointer(texCoord, 2, GL_FLOAT, GL_FALSE, stride, base + kVertexTexCoord);
    glVertexAttribPointer(color, 4, GL_FLOAT, GL_FALSE, stride, base + kVertexColor);
    gl.UseArrays(_QNGLStateCache::ArrayBit(position) | _QNGLStateCache::ArrayBit(texCoord) |
                 _QNGLStateCache::ArrayBit(color));
    gl.UniformMatrix4(matrix, _QNRenderer::ProjectionMatrix);
    gl.Uniform3f(cbs, contrast, brightness, saturation);
    // Unit 0 becomes active before the bind, so the image lands on the unit the sampler is given.
    gl.ActiveTexture(0);
    g_QNTextureManager->BindTexture(image);
    gl.Uniform1i(texture, 0);
    glDrawArrays(mode, 0, count);
}
