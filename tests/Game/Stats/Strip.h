/*
 * Joins frames of one size into a single image, left to right, at four bytes per pixel.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace stats {

// Frames of one size laid side by side.
inline std::vector<std::uint8_t> Strip(const std::vector<std::vector<std::uint8_t>>& frames, int width, int height)
{
    const int count = static_cast<int>(frames.size());
    std::vector<std::uint8_t> strip(static_cast<std::size_t>(width) * count * height * 4);
    // Row y of frame i starts at pixel y * width * count + i * width: with width 2 and three
    // frames, row 1 of frame 2 starts at pixel 10, byte 40.
    for (int i = 0; i < count; ++i)
        for (int y = 0; y < height; ++y)
            std::copy_n(&frames[static_cast<std::size_t>(i)][static_cast<std::size_t>(y) * width * 4], width * 4,
                        &strip[(static_cast<std::size_t>(y) * width * count + static_cast<std::size_t>(i) * width) * 4]);
    return strip;
}

}  // namespace stats
