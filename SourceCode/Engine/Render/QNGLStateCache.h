#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

// The GL state the components set for every draw (program, textures per unit, enabled attribute
// arrays, uniform values per program), remembered so a call that would change nothing is skipped.
// The GL output is the same as issuing every call.
//
// Rules for everything else that touches this state:
// - texture binds go through BindTexture or are reported with TextureBound, deleted texture and
//   program names are reported (GL may hand a deleted name out again for a new object);
// - any other code that changes program, texture or attribute-array state calls Invalidate first,
//   and does not interleave its calls with the cache's;
// - the renderer invalidates when it is created and around every frame.
// Attribute arrays stay enabled between draws; each draw enables exactly the arrays of its program
// and disables the others, so no draw reads an array left pointing into another component's
// (possibly freed) vertices.
class _QNGLStateCache
{
public:
    static constexpr int kUnits = 8;
    static constexpr int kMaxArrays = 32;
    // Uniform locations from this one up are passed through uncached (GL gives small ones).
    static constexpr int kCachedLocations = 256;

    void UseProgram(GLuint program);
    // Texture unit by index (0 for GL_TEXTURE0).
    void ActiveTexture(int unit);
    // Binds to GL_TEXTURE_2D of the active unit (the texture manager's bind).
    void BindTexture(GLuint name);
    // After the caller itself bound a name to the active unit (texture uploads bind whatever the
    // cache believes, so a context the cache has not seen yet still gets its texture).
    void TextureBound(GLuint name);

    // Bit of an attribute location in an array mask; 0 for a location GL optimised away (-1).
    static std::uint32_t ArrayBit(GLint location)
    {
        return location >= 0 && location < kMaxArrays ? 1u << location : 0u;
    }
    // Leaves exactly the arrays of the mask enabled.
    void UseArrays(std::uint32_t mask);

    // Uniforms of the current program; a location of -1 is skipped as GL would ignore it.
    void Uniform1i(GLint location, GLint value);
    void Uniform1f(GLint location, float x);
    void Uniform2f(GLint location, float x, float y);
    void Uniform3f(GLint location, float x, float y, float z);
    void Uniform4f(GLint location, float x, float y, float z, float w);
    void UniformMatrix4(GLint location, const float* matrix);

    // Blend factors. Code that sets them directly puts back ONE, ONE_MINUS_SRC_ALPHA (the frame's
    // default) when it is done, which is what the cache then believes.
    void BlendFunc(GLenum source, GLenum destination);
    // GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER (others pass through). Whoever binds a buffer binds 0
    // again before anyone draws from client memory.
    void BindBuffer(GLenum target, GLuint name);
    void BufferDeleted(GLuint name);

    // After glDeleteTextures / glDeleteProgram of a name.
    void TextureDeleted(GLuint name);
    void ProgramDeleted(GLuint name);

    // Forgets everything known (the next call of each kind is issued) and disables the arrays the
    // cache left enabled.
    void Invalidate();

private:
    enum class Kind : std::uint8_t
    {
        kNone,
        kInt,
        kFloat,
        kVec2,
        kVec3,
        kVec4,
        kMat4,
    };
    struct Uniform
    {
        Kind kind = Kind::kNone;
        float values[16] = {};
    };
    // True when the stored value equals the new one (bit for bit); otherwise stores it.
    bool Same(GLint location, Kind kind, const float* values, int count);

    bool _programKnown = false;
    GLuint _program = 0;
    std::vector<Uniform>* _uniforms = nullptr;  // of the current program, null while unknown
    std::unordered_map<GLuint, std::vector<Uniform>> _programs;
    int _activeUnit = -1;  // -1: unknown
    bool _boundKnown[kUnits] = {};
    GLuint _bound[kUnits] = {};
    bool _arraysKnown = false;
    std::uint32_t _enabled = 0;
    bool _blendKnown = false;
    GLenum _blend[2] = {0, 0};
    bool _buffersKnown[2] = {false, false};  // array, element array
    GLuint _buffers[2] = {0, 0};
};
