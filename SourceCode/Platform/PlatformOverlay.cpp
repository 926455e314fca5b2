/*
 * Keeps the shown sheets in a process-wide stack, sends touches to the newest one and paints it
 * into a single cached canvas that a GL drawer lays over the frame. Drawing asks ComposeTop for
 * the canvas, which is painted anew only when the top sheet, the frame size, the unit or the
 * sheet's valid flag differs from the last painting. Every painting raises a serial, and a drawer
 * compares it with the one its texture holds to decide on an upload. The stack and the canvas are
 * statics without a lock, so callers must not use them from several threads at once.
 */
#include "PlatformOverlay.h"

#include "FrameQuad.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <memory>

namespace {

// Shown sheets, oldest first; not owned.
std::vector<PlatformOverlay*> s_stack;

// The painting of the top sheet and what it was painted for.
struct Composition
{
    std::unique_ptr<OverlayCanvas> canvas;
    // Compared by address only, so Hide clears it; otherwise a new sheet allocated where a deleted
    // one stood could be taken for it.
    const PlatformOverlay* sheet = nullptr;
    int width = 0;
    int height = 0;
    float unit = 0.0f;
    // Not reset when the canvas is dropped, so a later picture gets a new number. The first
    // painting is 1, which differs from a drawer's initial 0 and forces its first upload.
    unsigned long long serial = 0;
};
Composition s_composition;

// The look of the art direction: secondary and primary buttons.
constexpr OverlayCanvas::Colour kPrimaryButton{0xE0, 0xA5, 0x26, 255};
constexpr OverlayCanvas::Colour kPrimaryText{0x1E, 0x1E, 0x1E, 255};
constexpr OverlayCanvas::Colour kSecondaryButton{0x3C, 0x4A, 0x5C, 255};
constexpr OverlayCanvas::Colour kSecondaryText{0xF2, 0xF2, 0xF2, 255};
constexpr float kButtonRadius = 8.0f;
constexpr float kButtonText = 20.0f;

// Edges are half open: a button at x 100 with width 50 takes 100 up to but not including 150, so
// neighbours that touch share no point. Where buttons overlap, the earlier one in the list wins.
// The pointer goes stale when the sheet is composed again.
const PlatformOverlay::Button* ButtonAt(const PlatformOverlay& sheet, float x, float y)
{
    for (const PlatformOverlay::Button& button : sheet.GetButtons())
        if (x >= button.x && x < button.x + button.width && y >= button.y && y < button.y + button.height)
            return &button;
    return nullptr;
}

const char* const kFragment = R"(
precision mediump float;
varying vec2 v_uv;
uniform sampler2D u_picture;
void main() {
    gl_FragColor = texture2D(u_picture, v_uv);
}
)";

}  // namespace

// Friend of the sheets: the press state lives in each sheet.
class PlatformOverlayStack
{
public:
    // Kept as a caption, not a pointer, because a repaint between press and release rebuilds the
    // button list.
    static void Press(PlatformOverlay& sheet, const std::string& caption) { sheet._pressed = caption; }
    static const std::string& Pressed(const PlatformOverlay& sheet) { return sheet._pressed; }
    static bool Valid(const PlatformOverlay& sheet) { return sheet._valid; }
    static void MarkValid(PlatformOverlay& sheet) { sheet._valid = true; }
};

PlatformOverlay::~PlatformOverlay()
{
    // The stack holds raw pointers, so a sheet has to leave it before its memory goes.
    Hide();
}

void PlatformOverlay::Show()
{
    // Leaves the stack first, so a sheet stands in it once and showing it again moves it to the
    // top.
    Hide();
    s_stack.push_back(this);
    _pressed.clear();
    Invalidate();
}

void PlatformOverlay::Hide()
{
    // Finds nothing to erase when the sheet is not shown, so hiding twice does no harm.
    s_stack.erase(std::remove(s_stack.begin(), s_stack.end(), this), s_stack.end());
    if (s_composition.sheet == this) {
        s_composition.sheet = nullptr;
        s_composition.canvas.reset();
    }
}

bool PlatformOverlay::IsShown() const
{
    return std::find(s_stack.begin(), s_stack.end(), this) != s_stack.end();
}

PlatformOverlay* PlatformOverlay::Top()
{
    return s_stack.empty() ? nullptr : s_stack.back();
}

void PlatformOverlay::Touch(int phase, float x, float y)
{
    PlatformOverlay* sheet = Top();
    if (sheet == nullptr)
        return;
    if (phase == 0) {
        const Button* button = ButtonAt(*sheet, x, y);
        // A touch that begins beside the buttons stores an empty caption, which the release below
        // takes as no press.
        PlatformOverlayStack::Press(*sheet, button != nullptr ? button->caption : std::string());
        return;
    }
    // A move leaves the press alone, so a finger may slide off the button and come back; a cancel
    // forgets it.
    if (phase != 2) {
        if (phase == 3)
            PlatformOverlayStack::Press(*sheet, {});
        return;
    }
    // A copy, since Pressed returns a reference to the string that the next line empties; it also
    // outlives a sheet deleted in OnButton.
    const std::string pressed = PlatformOverlayStack::Pressed(*sheet);
    PlatformOverlayStack::Press(*sheet, {});
    const Button* button = ButtonAt(*sheet, x, y);
    // The answer may hide, or delete, the sheet: nothing of it is touched after.
    if (!pressed.empty() && button != nullptr && button->caption == pressed)
        sheet->OnButton(pressed);
}

void PlatformOverlay::DrawButton(OverlayCanvas& canvas, const Button& button, float unit)
{
    // The rectangle is already in frame pixels, while radius and text size are logical: at a unit
    // of 2 they become 16 and 40 pixels.
    canvas.FillRoundedRect(button.x, button.y, button.width, button.height, kButtonRadius * unit,
                           button.primary ? kPrimaryButton : kSecondaryButton);
    canvas.DrawText(button.caption, OverlayCanvas::Weight::kBold, kButtonText * unit, button.x + button.width / 2.0f,
                    button.y + button.height / 2.0f, button.primary ? kPrimaryText : kSecondaryText);
}

const OverlayCanvas* PlatformOverlay::ComposeTop(int width, int height, float unit, unsigned long long* composition)
{
    PlatformOverlay* sheet = Top();
    if (sheet == nullptr || width <= 0 || height <= 0)
        return nullptr;
    Composition& c = s_composition;
    if (c.sheet != sheet || c.width != width || c.height != height || c.unit != unit || !c.canvas ||
        !PlatformOverlayStack::Valid(*sheet)) {
        c.canvas = std::make_unique<OverlayCanvas>(width, height);
        // Emptied before Compose lays the buttons out, so touch areas of the former layout do not
        // linger.
        sheet->_buttons.clear();
        sheet->Compose(*c.canvas, unit);
        c.sheet = sheet;
        c.width = width;
        c.height = height;
        c.unit = unit;
        ++c.serial;
        PlatformOverlayStack::MarkValid(*sheet);
    }
    if (composition != nullptr)
        *composition = c.serial;
    // Owned by the cache: valid until the next repaint or until the sheet is hidden.
    return c.canvas.get();
}

bool PlatformOverlayDrawer::Prepare()
{
    // A non-zero program marks the set-up as done; after a failed build it stays 0 and the next
    // Draw tries again.
    if (_program != 0)
        return true;
    _program = FrameQuad::BuildProgram(kFragment);
    if (_program == 0)
        return false;
    _position = glGetAttribLocation(_program, "a_position");
    _uv = glGetAttribLocation(_program, "a_uv");
    _sampler = glGetUniformLocation(_program, "u_picture");
    glGenTextures(1, &_texture);
    return true;
}

void PlatformOverlayDrawer::Draw(int width, int height, float unit)
{
    unsigned long long composition = 0;
    const OverlayCanvas* canvas = PlatformOverlay::ComposeTop(width, height, unit, &composition);
    if (canvas == nullptr || !Prepare())
        return;
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _texture);
    if (composition != _uploaded) {
        // Frame sizes are seldom powers of two, and OpenGL ES 2 samples such textures only with
        // clamped edges and no mipmaps.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, canvas->Width(), canvas->Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     canvas->Pixels().data());
        _uploaded = composition;
    }
    // Clip space, y up; the canvas's top row is its first.
    const GLfloat positions[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    // The first row uploaded lies at v = 0, so the bottom corners take v = 1 to keep the picture
    // upright.
    const GLfloat uvs[8] = {0, 1, 1, 1, 0, 0, 1, 0};
    glUseProgram(_program);
    glUniform1i(_sampler, 0);
    glEnable(GL_BLEND);
    // The canvas is premultiplied, so its colour is added unscaled; multiplying by alpha again
    // would darken soft edges.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // With no buffer bound, the pointers below are read as client memory; otherwise they would
    // count as offsets into the buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(static_cast<GLuint>(_position));
    glEnableVertexAttribArray(static_cast<GLuint>(_uv));
    glVertexAttribPointer(static_cast<GLuint>(_position), 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(static_cast<GLuint>(_uv), 2, GL_FLOAT, GL_FALSE, 0, uvs);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glDisableVertexAttribArray(static_cast<GLuint>(_position));
    glDisableVertexAttribArray(static_cast<GLuint>(_uv));
    glBindTexture(GL_TEXTURE_2D, 0);
    glUseProgram(0);
}
