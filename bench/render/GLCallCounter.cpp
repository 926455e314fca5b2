// Every GL entry point the drawing code calls, wrapped: the benchmark executable defines the
// symbols, so the engine's calls land here, are counted and go on to the GL library.

#include "GLCallCounter.h"

#include <GLES2/gl2.h>
#include <dlfcn.h>

// Stands between the drawing code and the GL library through dynamic symbol lookup, in which the
// executable's definition of a name comes before a library's. Each wrapper adds one to the counter
// behind GLCalls and then calls the library's function with the same arguments. Nothing here
// resets the counter, so a caller takes a reading before and after and subtracts. The counter is a
// plain integer without locking, which suits GL calls made from one thread.
std::uint64_t& GLCalls()
{
    static std::uint64_t calls = 0;
    return calls;
}

namespace {

template <typename Function>
Function Next(const char* name)
{
    // RTLD_NEXT starts the search after the object that makes this call, so it passes over the
    // wrapper in the executable. An ordinary lookup would find the wrapper again and recurse
    // without end.
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// params and args carry their own parentheses, so their commas do not split the macro's arguments.
// C linkage keeps the symbol's name equal to the string given to dlsym, and the static pointer
// limits that lookup to the first call. The wrapper returns nothing, so only void functions fit.
#define COUNTED(name, params, args)                                                   \
    extern "C" void name params                                                       \
    {                                                                                 \
        using Function = void(GL_APIENTRY*) params;                                   \
        static Function next = Next<Function>(#name);                                 \
        ++GLCalls();                                                                  \
        next args;                                                                    \
    }

// A function missing from this list goes straight to the library uncounted, as glFinish does.
COUNTED(glUseProgram, (GLuint program), (program))
COUNTED(glActiveTexture, (GLenum texture), (texture))
COUNTED(glBindTexture, (GLenum target, GLuint texture), (target, texture))
COUNTED(glEnableVertexAttribArray, (GLuint index), (index))
COUNTED(glDisableVertexAttribArray, (GLuint index), (index))
COUNTED(glVertexAttribPointer,
        (GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer),
        (index, size, type, normalized, stride, pointer))
COUNTED(glUniform1i, (GLint location, GLint v0), (location, v0))
COUNTED(glUniform1f, (GLint location, GLfloat v0), (location, v0))
COUNTED(glUniform2f, (GLint location, GLfloat v0, GLfloat v1), (location, v0, v1))
COUNTED(glUniform3f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2), (location, v0, v1, v2))
COUNTED(glUniform4f, (GLint location, GLfloat v0, GLfloat v1, GLfloat v2, GLfloat v3), (location, v0, v1, v2, v3))
COUNTED(glUniformMatrix4fv, (GLint location, GLsizei count, GLboolean transpose, const GLfloat* value),
        (location, count, transpose, value))
COUNTED(glDrawArrays, (GLenum mode, GLint first, GLsizei count), (mode, first, count))
COUNTED(glClear, (GLbitfield mask), (mask))
COUNTED(glClearColor, (GLfloat r, GLfloat g, GLfloat b, GLfloat a), (r, g, b, a))
COUNTED(glFlush, (), ())
COUNTED(glEnable, (GLenum cap), (cap))
COUNTED(glDisable, (GLenum cap), (cap))
COUNTED(glScissor, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))
COUNTED(glGetIntegerv, (GLenum pname, GLint* data), (pname, data))
COUNTED(glBindFramebuffer, (GLenum target, GLuint framebuffer), (target, framebuffer))
COUNTED(glViewport, (GLint x, GLint y, GLsizei width, GLsizei height), (x, y, width, height))
