/*
 * Filters OpenGL calls by remembering the state last set and skipping a call that would repeat it.
 * A remembered value counts only while its "known" mark holds; otherwise the call goes through and
 * the value is learned again. Uniform values are kept per program, as GL itself keeps them. Code
 * that changes this state directly must be followed by Invalidate, and deletions must be reported,
 * because GL can reuse the names.
 */
#include "QNGLStateCache.h"

#include <algorithm>
#include <cstring>

void _QNGLStateCache::UseProgram(GLuint program)
{
    if (_programKnown && _program == program)
        return;
    glUseProgram(program);
    _programKnown = true;
    _program = program;
    // Program 0 has no uniform record, and without one Same lets each upload through.
    _uniforms = program ? &_programs[program] : nullptr;
}

void _QNGLStateCache::ActiveTexture(int unit)
{
    // The test for a non-negative unit keeps -1, the mark for an unknown unit, from passing as a
    // match.
    if (unit >= 0 && unit == _activeUnit)
        return;
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    // A unit beyond the tracked range is still activated but stored as unknown, so the next
    // binding is not filtered.
    _activeUnit = unit >= 0 && unit < kUnits ? unit : -1;
}

void _QNGLStateCache::BindTexture(GLuint name)
{
    if (_activeUnit >= 0 && _boundKnown[_activeUnit] && _bound[_activeUnit] == name)
        return;
    glBindTexture(GL_TEXTURE_2D, name);
    TextureBound(name);
}

// Records a binding without making the GL call.
void _QNGLStateCache::TextureBound(GLuint name)
{
    if (_activeUnit < 0)
    {
        // Some unit changed, and which one is not known.
        std::fill(std::begin(_boundKnown), std::end(_boundKnown), false);
        return;
    }
    _boundKnown[_activeUnit] = true;
    _bound[_activeUnit] = name;
}

void _QNGLStateCache::UseArrays(std::uint32_t mask)
{
    if (!_arraysKnown)
    {
        // Whatever ran before may have left any array enabled.
        GLint count = 0;
        glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &count);
        count = std::min<GLint>(count, kMaxArrays);
        for (GLint i = 0; i < count; ++i)
            if (!(mask & (1u << i)))
                glDisableVertexAttribArray(static_cast<GLuint>(i));
        // Arrays outside the mask are now off; starting from zero makes the loop below enable each
        // one inside it.
        _enabled = 0;
        _arraysKnown = true;
    }
    // Only differing bits need a call: enabled 0011 and mask 0110 give 0101, so array 0 is
    // disabled and array 2 enabled.
    std::uint32_t change = _enabled ^ mask;
    for (GLuint i = 0; change != 0; ++i, change >>= 1)
    {
        if (!(change & 1u))
            continue;
        if (mask & (1u << i))
            glEnableVertexAttribArray(i);
        else
            glDisableVertexAttribArray(i);
    }
    _enabled = mask;
}

// Stores the new values when it returns false, so the caller must then upload them. Callers also
// reject negative locations first, since the location becomes an index here.
bool _QNGLStateCache::Same(GLint location, Kind kind, const float* values, int count)
{
    if (!_uniforms || location >= kCachedLocations)
        return false;
    auto at = static_cast<std::size_t>(location);
    if (at >= _uniforms->size())
        _uniforms->resize(at + 1);
    Uniform& slot = (*_uniforms)[at];
    std::size_t bytes = static_cast<std::size_t>(count) * sizeof(float);
    // Bit for bit: -0.0 and 0.0 are uploaded as they came.
    if (slot.kind == kind && std::memcmp(slot.values, values, bytes) == 0)
        return true;
    slot.kind = kind;
    std::memcpy(slot.values, values, bytes);
    return false;
}

void _QNGLStateCache::Uniform1i(GLint location, GLint value)
{
    float bits;
    static_assert(sizeof bits == sizeof value, "an int uniform is kept in one float slot");
    // Copies the bits instead of converting, so large ints that a float would round remain
    // distinct.
    std::memcpy(&bits, &value, sizeof bits);
    if (location >= 0 && !Same(location, Kind::kInt, &bits, 1))
        glUniform1i(location, value);
}

void _QNGLStateCache::Uniform1f(GLint location, float x)
{
    if (location >= 0 && !Same(location, Kind::kFloat, &x, 1))
        glUniform1f(location, x);
}

void _QNGLStateCache::Uniform2f(GLint location, float x, float y)
{
    const float v[2] = {x, y};
    if (location >= 0 && !Same(location, Kind::kVec2, v, 2))
        glUniform2f(location, x, y);
}

void _QNGLStateCache::Uniform3f(GLint location, float x, float y, float z)
{
    const float v[3] = {x, y, z};
    if (location >= 0 && !Same(location, Kind::kVec3, v, 3))
        glUniform3f(location, x, y, z);
}

void _QNGLStateCache::Uniform4f(GLint location, float x, float y, float z, float w)
{
    const float v[4] = {x, y, z, w};
    if (location >= 0 && !Same(location, Kind::kVec4, v, 4))
        glUniform4f(location, x, y, z, w);
}

void _QNGLStateCache::UniformMatrix4(GLint location, const float* matrix)
{
    // Compared by value, so a projection rebuilt for a new viewport is always uploaded.
    if (location >= 0 && !Same(location, Kind::kMat4, matrix, 16))
        glUniformMatrix4fv(location, 1, GL_FALSE, matrix);
}

void _QNGLStateCache::TextureDeleted(GLuint name)
{
    // GL unbinds a deleted texture from every unit; the name may come back for a new texture.
    for (int unit = 0; unit < kUnits; ++unit)
        if (_bound[unit] == name)
            _boundKnown[unit] = false;
}

void _QNGLStateCache::ProgramDeleted(GLuint name)
{
    if (_program == name)
    {
        // The pointer must be cleared before the erase below destroys the record it refers to.
        _programKnown = false;
        _uniforms = nullptr;
    }
    _programs.erase(name);
}

void _QNGLStateCache::Invalidate()
{
    // Arrays are switched off while the mask is still known, so code that runs next does not
    // inherit them.
    if (_arraysKnown)
        for (GLuint i = 0; i < kMaxArrays; ++i)
            if (_enabled & (1u << i))
                glDisableVertexAttribArray(i);
    _arraysKnown = false;
    _enabled = 0;
    _programKnown = false;
    _uniforms = nullptr;
    // Values forgotten, storage kept: this runs twice a frame.
    for (auto& entry : _programs)
        entry.second.clear();
    _activeUnit = -1;
    std::fill(std::begin(_boundKnown), std::end(_boundKnown), false);
    _blendKnown = false;
    _buffersKnown[0] = _buffersKnown[1] = false;
}

void _QNGLStateCache::BlendFunc(GLenum source, GLenum destination)
{
    if (_blendKnown && _blend[0] == source && _blend[1] == destination)
        return;
    glBlendFunc(source, destination);
    _blendKnown = true;
    _blend[0] = source;
    _blend[1] = destination;
}

void _QNGLStateCache::BindBuffer(GLenum target, GLuint name)
{
    // Only these two targets are tracked; others always reach GL.
    int slot = target == GL_ARRAY_BUFFER ? 0 : target == GL_ELEMENT_ARRAY_BUFFER ? 1 : -1;
    if (slot >= 0 && _buffersKnown[slot] && _buffers[slot] == name)
        return;
    glBindBuffer(target, name);
    if (slot >= 0)
    {
        _buffersKnown[slot] = true;
        _buffers[slot] = name;
    }
}

void _QNGLStateCache::BufferDeleted(GLuint name)
{
    // GL unbinds a deleted buffer; it may hand the name out again.
    for (int slot = 0; slot < 2; ++slot)
        if (_buffers[slot] == name)
            _buffers[slot] = 0;
}
