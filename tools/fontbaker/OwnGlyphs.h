#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <cstdint>

// Signs the game writes that the system faces lack, drawn from outlines of our own. Each is sized
// by the face it stands in (the height and side bearing of its "O", the stem of its "l"), so it
// sits in a line of that face like one of its own glyphs.
namespace own_glyphs {

// Whether an outline of our own exists for the code point.
bool Has(std::uint32_t cp);

// Advance in pixels at the face's current size (0 when there is no such sign).
int Advance(FT_Face face, std::uint32_t cp);

// The sign as an outline glyph at the face's current size, origin on the baseline; null when there
// is no such sign. The caller owns it (FT_Done_Glyph).
FT_Glyph Make(FT_Face face, std::uint32_t cp);

}  // namespace own_glyphs
