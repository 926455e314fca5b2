#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <string>
#include <vector>

// The emoji of a text as the emoji face draws them: the text is shaped with HarfBuzz, and each
// cluster the face turns into a single glyph (a ZWJ sequence, a keycap, a flag, or one code point
// with its variation selector) is one emoji.
namespace emoji_clusters {

struct Cluster
{
    std::vector<std::uint32_t> codePoints;  // the cluster's text
    unsigned glyph = 0;                     // the face's glyph index
};

struct Result
{
    std::vector<Cluster> clusters;  // each text's in order, the first of equal texts only
    std::vector<std::vector<std::uint32_t>> refused;  // clusters drawn with no glyph or with several
};

// Clusters of the UTF-8 text.
void Shape(FT_Face face, const std::string& text, Result& out);

// Clusters of every line of a UTF-8 file; false with a message when it cannot be read.
bool ShapeFile(FT_Face face, const std::string& path, Result& out, std::string& error);

}  // namespace emoji_clusters
