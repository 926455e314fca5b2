/*
 * Walks the chunks of a PNG, joins its IDAT data, inflates it in one call and picks the first byte
 * of each row.
 */
#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The filter byte of every row of an 8-bit, non-interlaced PNG file, from its inflated data; empty
// when the file cannot be read that way.
inline std::vector<int> RowFilters(const std::string& path, int width, int height, int channels)
{
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string data;
    for (std::size_t at = 8; at + 12 <= bytes.size();)
    {
        const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
        const std::uint32_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        // The compressed stream may be split over several IDAT chunks at arbitrary places, so the
        // pieces are joined before inflating.
        if (bytes.compare(at + 4, 4, "IDAT") == 0)
            data += bytes.substr(at + 8, length);
        at += 12 + length;
    }
    // A row is its filter byte plus the samples: 4 pixels of 4 channels take 17 bytes, so two rows
    // fill 34 and their filters sit at 0 and 17.
    const std::size_t stride = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels) + 1;
    std::vector<unsigned char> rows(stride * static_cast<std::size_t>(height));
    // Capacity on the way in, bytes written on the way out.
    uLongf size = static_cast<uLongf>(rows.size());
    if (uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size())) !=
            Z_OK ||
        size != rows.size())
        return {};
    std::vector<int> filters;
    for (int row = 0; row < height; ++row)
        filters.push_back(rows[stride * static_cast<std::size_t>(row)]);
    return filters;
}
