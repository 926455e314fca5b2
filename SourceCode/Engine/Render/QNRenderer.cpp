/*
 * Builds the GLES 2 shader programs by key, holds the projection matrix and the viewport, and runs
 * each frame as a clear, the content's drawing and a flush. A program key splits into a family and
 * its features; Shape turns them into defines placed before shared GLSL, and BuildProgram links
 * that text and gives the resulting locations to the shader registry. The constructor installs the
 * build hook, so a program is made when a location of it is first asked for, and a GL context must
 * be current then. The state cache, viewport and content callback are file-wide and outlive a
 * renderer object.
 */
#include "QNRenderer.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

_QNRenderer* g_QNRenderer = nullptr;
// Identity until SetViewport fills it.
float _QNRenderer::ProjectionMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The only keys BuildKnownProgram accepts. Feature codes are added, not or-ed: tiling 0x2000 plus
// hue 0x2100 is 0x4100, while or-ing them gives 0x2100, which is hue alone. A key added here with
// a new feature sum also needs its case in Shape and its locations in BuildProgram.
const ShaderKey _QNRenderer::kProgramKeys[14] = {
    kShaderColor,
    kShaderTextured,
    kShaderTextured + kFeatureTiling,
    kShaderTextured + kFeatureTiling + kFeatureHue,
    kShaderTextured + kFeatureHue,
    kShaderTextured + kFeatureInvert,
    kShaderTextured + kFeatureTwoColorTint,
    kShaderMasked,
    kShaderMasked + kFeatureGreyscale,
    kShaderMasked + kFeatureInvert,
    kShaderSimple,
    kShaderSimple + kFeatureColorAdjust,
    kShaderSimple + kFeatureCoverage,
    kShaderSimple + kFeatureColorAdjust + kFeatureCoverage,
};

namespace {

// Never destroyed: a texture deleted during exit still reports to it.
_QNGLStateCache& s_glState = *new _QNGLStateCache();
// Null until SetFrameContent is called; a frame drawn before that is just black.
_QNRenderer::FrameContent s_content = nullptr;
// Kept because DrawFrame sets the GL viewport and the scissor from it again in every frame.
_QNRenderer::PixelRect s_viewport = {0, 0, 0, 0};
float s_viewportScale = 1.0f;
void* s_contentUser = nullptr;
// Overwritten by each failure and not cleared by a later success.
std::string s_lastError;

// The w of a_position is replaced by 1, so only its x, y and z count.
const char* kColorVertex = R"(
attribute vec4 a_position;
attribute vec4 a_color;
uniform mat4 u_mvpMatrix;
varying vec4 v_color;
void main()
{
    gl_Position = u_mvpMatrix * vec4(a_position.xyz, 1.0);
    v_color = a_color;
}
)";

// Writes the vertex colour unchanged. Under the ONE, ONE_MINUS_SRC_ALPHA blend the vertices must
// therefore carry premultiplied colours.
const char* kColorFragment = R"(
precision mediump float;
varying vec4 v_color;
void main()
{
    gl_FragColor = v_color;
}
)";

// Shared by the three textured families; the optional inputs are switched on by defines.
const char* kTexturedVertex = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
#ifdef MASK
attribute vec2 a_maskTexCoord;
varying vec2 v_maskTexCoord;
#endif
#ifdef TINT
attribute vec4 a_darkColor;
varying vec4 v_darkColor;
#endif
uniform mat4 u_mvpMatrix;
varying vec2 v_texCoord;
varying vec4 v_color;
void main()
{
    gl_Position = u_mvpMatrix * vec4(a_position, 1.0, 1.0);
    v_texCoord = a_texCoord;
    v_color = a_color;
#ifdef MASK
    v_maskTexCoord = a_maskTexCoord;
#endif
#ifdef TINT
    v_darkColor = a_darkColor;
#endif
}
)";

// Works on straight colour. cbs.z moves the colour away from its grey (-1 gives pure grey) and
// cbs.x moves it away from 0.5; the callers apply cbs.y as a factor before the call. All zeros
// change nothing. With cbs.x = 1, a channel of 0.75 becomes 0.5 + 0.25 * 2 = 1.0.
const char* kAdjustFunction = R"(
vec3 adjust(vec3 bright, vec3 cbs)
{
    float grey = dot(bright, vec3(0.2125, 0.7154, 0.0721));
    vec3 sat = mix(vec3(grey), bright, 1.0 + cbs.z);
    return mix(vec3(0.5), sat, 1.0 + cbs.x);
}
)";

const char* kTexturedFragment = R"(
uniform sampler2D u_texture;
uniform vec3 u_cbs;
#ifdef TILING
uniform vec2 u_tile;
uniform vec4 u_atlas;
#endif
#ifdef HUE
uniform float u_hue;
#endif
varying vec2 v_texCoord;
varying vec4 v_color;
#ifdef TINT
varying vec4 v_darkColor;
#endif
#ifdef HUE
vec3 rgb2hsv(vec3 c)
{
    vec4 K = vec4(0.0, -1.0 / 3.0, 2.0 / 3.0, -1.0);
    vec4 p = mix(vec4(c.bg, K.wz), vec4(c.gb, K.xy), step(c.b, c.g));
    vec4 q = mix(vec4(p.xyw, c.r), vec4(c.r, p.yzx), step(p.x, c.r));
    float d = q.x - min(q.w, q.y);
    float e = 1.0e-10;
    return vec3(abs(q.z + (q.w - q.y) / (6.0 * d + e)), d / (q.x + e), q.x);
}
vec3 hsv2rgb(vec3 c)
{
    vec3 p = abs(fract(c.xxx + vec3(1.0, 2.0 / 3.0, 1.0 / 3.0)) * 6.0 - 3.0);
    return c.z * mix(vec3(1.0), clamp(p - 1.0, 0.0, 1.0), c.y);
}
#endif
void main()
{
    vec2 uv = v_texCoord;
#ifdef TILING
    vec2 q = (uv - u_atlas.xy) / u_atlas.zw;
    q = fract(q / u_tile);
    uv = q * u_atlas.zw + u_atlas.xy;
#endif
    vec4 t = texture2D(u_texture, uv);
    t.rgb = t.rgb / max(t.a, 0.0000001);
    t.a = t.a * v_color.a;
#if defined(INVERT)
    t.rgb = 1.0 - t.rgb;
#elif defined(HUE)
    vec3 hsv = rgb2hsv(t.rgb);
    hsv.x = fract(hsv.x + u_hue);
    t.rgb = hsv2rgb(hsv);
#endif
    // Guarded like the texel: a vertex alpha of 0 must not give infinities.
    t.rgb = t.rgb / max(v_color.a, 0.0000001);
#ifdef TINT
    t.rgb = ((t.a - 1.0) * v_darkColor.a + 1.0 - t.rgb) * v_darkColor.rgb + t.rgb * v_color.rgb;
#else
    t.rgb = t.rgb * v_color.rgb;
#endif
    t.rgb = adjust(t.rgb * (1.0 + u_cbs.y), u_cbs);
    gl_FragColor = vec4(t.rgb * t.a, t.a);
}
)";

// Only the alpha of the mask counts, not its colour. u_blendOpacity has to be set before drawing:
// GL starts uniforms at 0, which would make the whole picture transparent.
const char* kMaskedFragment = R"(
uniform sampler2D u_texture;
uniform sampler2D u_mask;
uniform vec3 u_cbs;
uniform float u_blendOpacity;
varying vec2 v_texCoord;
varying vec2 v_maskTexCoord;
varying vec4 v_color;
void main()
{
    vec4 t = texture2D(u_texture, v_texCoord);
    vec4 m = texture2D(u_mask, v_maskTexCoord);
    t.rgb = t.rgb / max(t.a, 0.0000001);
    t.a = t.a * v_color.a * m.a * u_blendOpacity;
#if defined(GREY)
    t.rgb = vec3(dot(t.rgb, vec3(0.3, 0.59, 0.11)));
#elif defined(INVERT)
    t.rgb = 1.0 - t.rgb;
#else
    t.rgb = t.rgb / max(v_color.a, 0.0000001);
#endif
    t.rgb = adjust(t.rgb * v_color.rgb * (1.0 + u_cbs.y), u_cbs);
    gl_FragColor = vec4(t.rgb * t.a, t.a);
}
)";

// Without ADJUST the texel and vertex colour are multiplied directly, since the product of two
// premultiplied colours is premultiplied as well. ADJUST needs straight colour, so it divides by
// both alphas first. COVERAGE spreads the alpha over all four channels because a GL_ALPHA texture
// samples with black as its colour.
const char* kSimpleFragment = R"(
uniform sampler2D u_texture;
varying vec2 v_texCoord;
varying vec4 v_color;
#ifdef ADJUST
uniform vec3 u_cbs;
#endif
void main()
{
    vec4 t = texture2D(u_texture, v_texCoord);
#ifdef COVERAGE
    t = vec4(t.a);
#endif
#ifdef ADJUST
    t.rgb = t.rgb / max(t.a * v_color.a, 0.0000001);
    t.a = t.a * v_color.a;
    t.rgb = adjust(t.rgb * v_color.rgb * (1.0 + u_cbs.y), u_cbs);
    gl_FragColor = vec4(t.rgb * t.a, t.a);
#else
    gl_FragColor = vec4(t.rgb * v_color.rgb, t.a * v_color.a);
#endif
}
)";

// The family picks the shader text, and the defines switch on its optional parts.
struct ProgramShape
{
    ShaderKey family;
    std::string defines;
};

// Turns a key into its family and the preprocessor lines for its features. A feature sum with no
// case here gets no define of its own, so the family's plain shader results.
ProgramShape Shape(ShaderKey key)
{
    // The family sits in bits 20 and 21, the features in the 20 bits below. For example 0x104100
    // gives the textured family and features 0x4100, tiling plus hue.
    ShaderKey family = key & 0x300000;
    ShaderKey features = key & 0xFFFFF;
    std::string defines;
    if (family == kShaderTextured)
    {
        // Whole sums are compared, not single bits, because the codes overlap: invert 0x3000
        // contains the bit of tiling 0x2000.
        switch (features)
        {
        case kFeatureTiling: defines = "#define TILING\n"; break;
        case kFeatureTiling + kFeatureHue: defines = "#define TILING\n#define HUE\n"; break;
        case kFeatureHue: defines = "#define HUE\n"; break;
        case kFeatureInvert: defines = "#define INVERT\n"; break;
        case kFeatureTwoColorTint: defines = "#define TINT\n"; break;
        default: break;
        }
    }
    else if (family == kShaderMasked)
    {
        // Set for every masked key, since the shared vertex shader passes the mask coordinates on
        // only under this define.
        defines = "#define MASK\n";
        if (features == kFeatureGreyscale)
            defines += "#define GREY\n";
        else if (features == kFeatureInvert)
            defines += "#define INVERT\n";
    }
    else if (family == kShaderSimple)
    {
        // Coverage is taken out before the comparison: 0x17 & ~0x10 is 7, the colour adjustment
        // code. The two codes share no bits, so here a bit test is enough.
        if ((features & ~kFeatureCoverage) == kFeatureColorAdjust)
            defines = "#define ADJUST\n";
        if (features & kFeatureCoverage)
            defines += "#define COVERAGE\n";
    }
    return {family, defines};
}

// Returns a shader the caller must delete, or 0 after a failure. A compile failure also leaves its
// log in s_lastError.
GLuint Compile(GLenum type, const std::string& source)
{
    GLuint shader = glCreateShader(type);
    if (!shader)
        return 0;
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE)
    {
        // Zero filled and passed one byte short, so the text is terminated even if GL writes
        // nothing.
        char log[1024] = {0};
        glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        s_lastError = log;
        std::fprintf(stderr, "[Renderer] shader did not compile: %s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

std::string _QNRenderer::ShaderSource(ShaderKey key, bool fragment)
{
    // The colour family has complete texts of its own; the other three share one vertex shader and
    // differ in the fragment part.
    ProgramShape shape = Shape(key);
    if (shape.family == kShaderColor)
        return fragment ? kColorFragment : kColorVertex;
    if (!fragment)
        return shape.defines + kTexturedVertex;
    // The precision line has to come first: GLES fragment shaders have no default float precision,
    // and the adjust function already uses floats.
    std::string head = "precision highp float;\n" + shape.defines + kAdjustFunction;
    if (shape.family == kShaderMasked)
        return head + kMaskedFragment;
    if (shape.family == kShaderSimple)
        return head + kSimpleFragment;
    return head + kTexturedFragment;
}

const std::string& _QNRenderer::LastBuildError()
{
    return s_lastError;
}

// Registers an entry even when the build fails, with -1 as the program. The registry then finds
// the key, so the failed build is not repeated at every lookup.
void _QNRenderer::BuildProgram(ShaderKey key)
{
    std::map<ShaderLocation, std::int32_t> locations;
    GLint program = -1;
    GLuint vs = Compile(GL_VERTEX_SHADER, ShaderSource(key, false));
    // The fragment shader is not tried once the vertex shader has failed, so s_lastError keeps the
    // first cause.
    GLuint fs = vs ? Compile(GL_FRAGMENT_SHADER, ShaderSource(key, true)) : 0;
    if (vs && !fs)
        glDeleteShader(vs);
    if (vs && fs)
    {
        GLuint p = glCreateProgram();
        glAttachShader(p, vs);
        glAttachShader(p, fs);
        glLinkProgram(p);
        GLint ok = GL_FALSE;
        glGetProgramiv(p, GL_LINK_STATUS, &ok);
        if (ok == GL_TRUE)
        {
            program = static_cast<GLint>(p);
        }
        else
        {
            char log[1024] = {0};
            glGetProgramInfoLog(p, sizeof log - 1, nullptr, log);
            s_lastError = log;
            std::fprintf(stderr, "[Renderer] program 0x%x did not link: %s\n", static_cast<unsigned>(key), log);
            glDeleteShader(vs);
            glDeleteShader(fs);
            glDeleteProgram(p);
            s_glState.ProgramDeleted(p);
        }
    }
    // A failed program is -1 and its locations are asked of -1 (GL answers -1 and an error, which
    // is cleared so it does not leak into later checks).
    GLuint name = program < 0 ? 0xFFFFFFFFu : static_cast<GLuint>(program);
    auto attrib = [&](ShaderLocation code, const char* variable) {
        locations[code] = glGetAttribLocation(name, variable);
    };
    auto uniform = [&](ShaderLocation code, const char* variable) {
        locations[code] = glGetUniformLocation(name, variable);
    };
    locations[kLocProgram] = program;
    attrib(kLocPosition, "a_position");
    attrib(kLocColor, "a_color");
    uniform(kLocMatrix, "u_mvpMatrix");
    ShaderKey family = key & 0x300000;
    ShaderKey features = key & 0xFFFFF;
    // Codes are registered only for the families and features that use them; asking for another
    // one ends the program in the registry's Get.
    if (family != kShaderColor)
    {
        attrib(kLocTexCoord, "a_texCoord");
        uniform(kLocTexture, "u_texture");
        // The simple family without ADJUST has no u_cbs. GL then answers -1, which the state cache
        // skips when the uniform is set.
        uniform(kLocCBS, "u_cbs");
    }
    if (family == kShaderMasked)
    {
        uniform(kLocMask, "u_mask");
        attrib(kLocMaskTexCoord, "a_maskTexCoord");
        uniform(kLocBlendOpacity, "u_blendOpacity");
    }
    if (family == kShaderTextured)
    {
        // These conditions mirror the cases in Shape and must change together with them.
        if (features == kFeatureTwoColorTint)
            attrib(kLocDarkColor, "a_darkColor");
        if (features == kFeatureTiling || features == kFeatureTiling + kFeatureHue)
        {
            uniform(kLocTile, "u_tile");
            uniform(kLocAtlas, "u_atlas");
        }
        if (features == kFeatureHue || features == kFeatureTiling + kFeatureHue)
            uniform(kLocHue, "u_hue");
    }
    if (program < 0)
        while (glGetError() != GL_NO_ERROR)
        {
        }
    _QNShaderRegistry::Register(key, std::move(locations));
}

void _QNRenderer::BuildKnownProgram(ShaderKey key)
{
    // An unlisted key returns with nothing registered, so the lookup that asked for it aborts.
    if (std::find(std::begin(kProgramKeys), std::end(kProgramKeys), key) != std::end(kProgramKeys))
        BuildProgram(key);
}

_QNRenderer::~_QNRenderer()
{
    // No context to build in once the renderer is gone.
    _QNShaderRegistry::SetBuilder(nullptr);
}

_QNRenderer::_QNRenderer()
{
    // The projection's negative y scale reverses the winding of triangles, which does not matter
    // with culling off.
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // The shaders write colours already multiplied by alpha, so the source factor is ONE. The
    // state cache also takes this pair as the default.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    // Each program is built when first asked for; the programs of an earlier renderer are not ours.
    _QNShaderRegistry::Clear();
    _QNShaderRegistry::SetBuilder(&BuildKnownProgram);
    // Program names of an earlier renderer (or context) may be the names of these programs.
    s_glState.Invalidate();
}

_QNGLStateCache& _QNRenderer::GLState()
{
    return s_glState;
}

void _QNRenderer::SetViewport(float x, float y, float width, float height, float scale)
{
    // The GL rectangle is cut to whole pixels, while the matrix below uses the exact width and
    // height.
    s_viewport = {static_cast<int>(x), static_cast<int>(y), static_cast<int>(width), static_cast<int>(height)};
    s_viewportScale = scale;
    glViewport(s_viewport.x, s_viewport.y, s_viewport.width, s_viewport.height);
    float* m = ProjectionMatrix;
    for (int i = 0; i < 16; ++i)
        m[i] = 0.0f;
    // Neither width nor height may be 0, as both are divisors. With width 800 and scale 2 the
    // factor is 0.005, so logical x 400 lands at 400 * 0.005 - 1 = 1, the right edge. The negative
    // y factor puts y 0 at the top.
    m[0] = 2.0f * scale / width;
    m[5] = -2.0f * scale / height;
    m[10] = 1.0f;
    m[12] = -1.0f;
    m[13] = 1.0f;
    m[15] = 1.0f;
}

// The user pointer is kept as given and passed back in each frame, so it must stay valid until
// another content is set.
void _QNRenderer::SetFrameContent(FrameContent content, void* user)
{
    s_content = content;
    s_contentUser = user;
}

const _QNRenderer::PixelRect& _QNRenderer::Viewport()
{
    return s_viewport;
}

float _QNRenderer::ViewportScale()
{
    return s_viewportScale;
}

// The order matters: glClear ignores the viewport but obeys the scissor, so the scissor is off for
// the clear and on only while the content draws.
void _QNRenderer::DrawFrame()
{
    // Code outside the cache may have changed GL state since the last frame; after this one no
    // array is left enabled that points into component vertices.
    s_glState.Invalidate();
    // One clear makes the frame's background and the bars beside it black; the scissor then keeps
    // whatever the frame draws (a clear, a clipping component reaching past the screen) off the bars.
    glDisable(GL_SCISSOR_TEST);
    glViewport(s_viewport.x, s_viewport.y, s_viewport.width, s_viewport.height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(s_viewport.x, s_viewport.y, s_viewport.width, s_viewport.height);
    if (s_content)
        s_content(s_contentUser);
    // Left on, the scissor would also clip whatever is drawn after the frame.
    glDisable(GL_SCISSOR_TEST);
    s_glState.Invalidate();
    glFlush();
}
