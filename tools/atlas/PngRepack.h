#pragma once

#include <string>

// Rewrites a PNG file in place with unfiltered rows. The rasteriser's files filter every row, which
// is what makes them slow to decode; flat art packs as small or smaller unfiltered and decodes about
// twice as fast. Pixels, size, colour type and bit depth stay as they were; a file with colour
// chunks (gamma, profile, transparency key) or another kind of pixels is left alone, so nothing
// about how it decodes can change.
namespace pngrepack {

enum class Result
{
    kRewritten,
    kLeftAlone,
    kFailed,  // with a message on standard error
};

Result Rewrite(const std::string& path);

}  // namespace pngrepack
