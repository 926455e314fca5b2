/*
 * Splits text into the clusters HarfBuzz forms with a face, keeping those drawn by exactly one
 * glyph apart from the refused. ShapeFile reads a size-limited file and hands it line by line to
 * Shape, which appends to the caller's Result. No other state lasts between calls, so one Result
 * passed for several files gathers their clusters.
 */
#include "EmojiClusters.h"

#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>

namespace emoji_clusters {

namespace {

constexpr std::size_t kMaxFile = 1u << 20;  // the categories are tens of kilobytes

struct BufferDeleter
{
    void operator()(hb_buffer_t* b) const { hb_buffer_destroy(b); }
};
struct FontDeleter
{
    void operator()(hb_font_t* f) const { hb_font_destroy(f); }
};

}  // namespace

void Shape(FT_Face face, const std::string& text, Result& out)
{
    if (text.empty())
        return;
    std::unique_ptr<hb_font_t, FontDeleter> font(hb_ft_font_create_referenced(face));
    std::unique_ptr<hb_buffer_t, BufferDeleter> buffer(hb_buffer_create());
    // Joiners and variation selectors that a glyph took in leave no glyph of their own.
    hb_buffer_set_flags(buffer.get(), HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
    hb_buffer_add_utf8(buffer.get(), text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    hb_buffer_guess_segment_properties(buffer.get());

    // Before shaping the buffer holds the code points, each with the byte offset it starts at.
    unsigned count = 0;
    const hb_glyph_info_t* input = hb_buffer_get_glyph_infos(buffer.get(), &count);
    // Copied out because hb_shape replaces the buffer's contents with glyphs, and the code points
    // are needed afterwards.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> points;  // (offset, code point)
    for (unsigned i = 0; i < count; ++i)
        points.emplace_back(input[i].cluster, input[i].codepoint);

    hb_shape(font.get(), buffer.get(), nullptr, 0);
    const hb_glyph_info_t* glyphs = hb_buffer_get_glyph_infos(buffer.get(), &count);
    // A cluster starts at its offset and runs to the next cluster's; it may span several glyphs.
    std::map<std::uint32_t, std::vector<unsigned>> byCluster;
    for (unsigned i = 0; i < count; ++i)
        byCluster[glyphs[i].cluster].push_back(glyphs[i].codepoint);

    // Seeded from earlier calls, so a sequence already found in another line or file is not added
    // twice; refused ones are not filtered this way.
    std::set<std::vector<std::uint32_t>> seen;
    for (const Cluster& c : out.clusters)
        seen.insert(c.codePoints);
    for (auto it = byCluster.begin(); it != byCluster.end(); ++it)
    {
        // With code points at offsets 0, 3 and 6 and clusters at 0 and 6, the first cluster takes
        // 0 and 3, the last everything from 6.
        const std::uint32_t end = std::next(it) == byCluster.end() ? UINT32_MAX : std::next(it)->first;
        Cluster cluster;
        for (const auto& [offset, cp] : points)
            if (offset >= it->first && offset < end)
                cluster.codePoints.push_back(cp);
        // Glyph 0 is the font's missing-glyph slot, so it counts as not drawn.
        if (it->second.size() != 1 || it->second.front() == 0)
        {
            out.refused.push_back(cluster.codePoints);
            continue;
        }
        cluster.glyph = it->second.front();
        if (seen.insert(cluster.codePoints).second)
            out.clusters.push_back(std::move(cluster));
    }
}

bool ShapeFile(FT_Face face, const std::string& path, Result& out, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = "cannot read " + path;
        return false;
    }
    std::string bytes;
    // One byte over the limit is enough to tell a larger file from one of exactly kMaxFile bytes,
    // which passes.
    bytes.resize(kMaxFile + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > kMaxFile)
    {
        error = path + " is larger than an emoji list can be";
        return false;
    }
    std::size_t start = 0;
    while (start < bytes.size())
    {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        // Empty lines add nothing, and a last line without a newline is still shaped.
        Shape(face, bytes.substr(start, end - start), out);
        start = end + 1;
    }
    return true;
}

}  // namespace emoji_clusters
