#include "QNGUIImage.h"
#include "QNRenderer.h"
#include "QNTextureManager.h"
#include "SceneHost.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// The attribute arrays GL has enabled, and the ones the current program reads.
std::uint32_t EnabledArrays()
{
    GLint count = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &count);
    std::uint32_t mask = 0;
    for (GLint i = 0; i < count && i < 32; ++i)
    {
        GLint on = 0;
        glGetVertexAttribiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
        if (on)
            mask |= 1u << i;
    }
    return mask;
}

std::uint32_t ArraysOfCurrentProgram()
{
    GLint program = 0, count = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetProgramiv(static_cast<GLuint>(program), GL_ACTIVE_ATTRIBUTES, &count);
    std::uint32_t mask = 0;
    for (GLint i = 0; i < count; ++i)
    {
        char name[64] = {0};
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(static_cast<GLuint>(program), static_cast<GLuint>(i), sizeof name, nullptr, &size, &type,
                          name);
        GLint location = glGetAttribLocation(static_cast<GLuint>(program), name);
        if (location >= 0)
            mask |= 1u << location;
    }
    return mask;
}

// A component that, right after it drew, notes whether GL had any array enabled that its program
// does not read (an array left pointing into the vertices of an earlier, maybe freed, component).
template <typename Base>
struct Probed : Base
{
    std::vector<std::string>* faults = nullptr;
    const char* label = "";
    void DrawSelf() override
    {
        std::uint64_t before = _QNGUIComponent::DrawCalls();
        Base::DrawSelf();
        if (_QNGUIComponent::DrawCalls() == before)
            return;
        std::uint32_t enabled = EnabledArrays(), read = ArraysOfCurrentProgram();
        if (enabled != read)
            faults->push_back(std::string(label) + ": arrays " + std::to_string(enabled) + ", program reads " +
                              std::to_string(read));
    }
};

struct DrawState : ::testing::Test
{
    SceneHost host{120, 120};
    std::unique_ptr<_QNTexture2D> red, blue;
    std::vector<std::string> faults;

    void SetUp() override
    {
        ASSERT_TRUE(host.Ok()) << host.Error();
        red = Solid(255, 0, 0);
        blue = Solid(0, 0, 255);
    }
    void TearDown() override
    {
        host.Root().RemoveAllSubviews(true);  // the images unhold the textures first
        red.reset();
        blue.reset();
    }

    static std::unique_ptr<_QNTexture2D> Solid(std::uint8_t r, std::uint8_t g, std::uint8_t b)
    {
        auto texture = std::make_unique<_QNTexture2D>();
        const std::uint8_t texel[4] = {r, g, b, 255};
        texture->CreateFromPixels(texel, kPixelFormatRGBA8888, 1, 1, false, 1, 1);
        return texture;
    }

    template <typename Component = _QNGUIImage>
    Component* Add(float x, float y, float size, const char* label)
    {
        auto* c = new Probed<Component>();
        c->faults = &faults;
        c->label = label;
        c->SetSize(size, size);
        c->SetPosition(x, y);
        host.Root().AddSubview(c);
        return c;
    }
    _QNGUIImage* Shows(_QNGUIImage* image, _QNTexture2D* texture)
    {
        image->SetTexture(texture, nullptr);
        return image;
    }

    // The frame as drawn with every GL call issued.
    std::vector<std::uint8_t> Fresh()
    {
        _QNRenderer::GLState().Invalidate();
        host.Frame();
        return host.Pixels();
    }
};

TEST_F(DrawState, EachDrawLeavesExactlyTheArraysOfItsProgramEnabled)
{
    // Image, plain background quad, masked image, image: three programs with different
    // attribute sets, in both directions.
    _QNGUIImage* first = Shows(Add(0, 0, 40, "image"), red.get());
    Add<_QNGUIComponent>(50, 0, 40, "quad")->SetBackgroundColor(0, 255, 0, 255);
    _QNGUIImage* masked = Add(0, 50, 40, "masked image");
    masked->_useAtlas = false;
    masked->SetImage("test_quads.png");
    masked->SetMaskImage("test_mask.png");
    ASSERT_NE(masked->GetTexture(), nullptr);
    ASSERT_NE(masked->GetMaskTexture(), nullptr);
    Shows(Add(50, 50, 40, "image after the mask"), blue.get());
    Add<_QNGUIComponent>(90, 90, 20, "quad after the mask")->SetBackgroundColor(255, 255, 255, 255);

    host.Frame();
    std::vector<std::uint8_t> once = host.Pixels();
    host.Frame();  // the second frame starts from what the first left set
    EXPECT_EQ(host.Pixels(), once);
    EXPECT_EQ(host.Pixel(20, 20), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(host.Pixel(70, 20), (std::vector<int>{0, 255, 0, 255}));
    EXPECT_EQ(host.Pixel(70, 70), (std::vector<int>{0, 0, 255, 255}));
    EXPECT_EQ(host.Pixel(1, 51), (std::vector<int>{0, 0, 0, 255}));  // outside the mask's circle
    EXPECT_EQ(host.Pixel(10, 62), (std::vector<int>{255, 0, 0, 255}));  // red quadrant, inside

    // The first image's vertices go away; whatever was enabled for them must be off before any
    // draw whose program does not read it.
    first->RemoveFromParent();
    delete first;
    host.Frame();
    std::vector<std::uint8_t> after = host.Pixels();
    EXPECT_EQ(host.Pixel(20, 20), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(after, Fresh());
    EXPECT_TRUE(faults.empty()) << faults.front();
}

// State that changes between two frames without a renderer frame around them (an upload, a new
// viewport): the next frame must draw as if every call were issued.
TEST_F(DrawState, ChangesBetweenFramesDrawAsIfEveryCallWereIssued)
{
    // Every draw binds the red texture on unit 0, so a skipped bind would show at once.
    Shows(Add(0, 0, 40, "image"), red.get());
    _QNGUIImage* masked = Shows(Add(50, 0, 40, "masked image"), red.get());
    masked->SetMaskImage("test_mask.png");
    ASSERT_NE(masked->GetMaskTexture(), nullptr);
    Shows(Add(0, 50, 40, "last image"), red.get());
    host.Frame();
    const std::vector<std::uint8_t> before = host.Pixels();
    ASSERT_EQ(host.Pixel(20, 70), (std::vector<int>{255, 0, 0, 255}));
    ASSERT_EQ(host.Pixel(51, 1), (std::vector<int>{0, 0, 0, 255}));

    struct Case
    {
        const char* what;
        void (*change)(DrawState&);
    };
    const Case cases[] = {
        {"a texture uploaded on unit 0", [](DrawState& t) { t.blue = Solid(0, 0, 255); }},
        {"a texture uploaded on unit 1",
         [](DrawState& t) {
             _QNRenderer::GLState().ActiveTexture(1);
             t.blue = Solid(0, 0, 255);
         }},
        {"the mask's filters changed",
         [](DrawState& t) {
             auto* masked = static_cast<_QNGUIImage*>(t.host.Root().GetSubview(1));
             masked->GetMaskTexture()->SetParameters(GL_NEAREST, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        c.change(*this);
        host.Frame();
        EXPECT_EQ(host.Pixels(), before);
    }

    // A new projection (2 pixels per point) must reach every program.
    g_QNRenderer->SetViewport(0, 0, 120, 120, 2);
    host.Frame();
    std::vector<std::uint8_t> zoomed = host.Pixels();
    EXPECT_NE(zoomed, before);
    EXPECT_EQ(host.Pixel(60, 100), (std::vector<int>{255, 0, 0, 255}));  // the last image, doubled
    EXPECT_EQ(zoomed, Fresh());
    g_QNRenderer->SetViewport(0, 0, 120, 120, 1);
    host.Frame();
    EXPECT_EQ(host.Pixels(), before);
    EXPECT_TRUE(faults.empty()) << faults.front();
}

}  // namespace
