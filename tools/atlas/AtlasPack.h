#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The atlas packer's work, shared by the packer and the font baker: trim sprites, shelf-pack them
// into one page, write the page PNG and its atlas XML.
namespace atlas
{
struct Sprite
{
    std::string name;
    int fullW = 0, fullH = 0;  // untrimmed
    int trimX = 0, trimY = 0;  // trimmed rectangle inside the untrimmed image
    int w = 0, h = 0;          // extent in the sheet (swapped when rotated)
    bool rotated = false;
    std::vector<std::uint8_t> pixels;  // the stored (trimmed, maybe turned) RGBA
    int x = 0, y = 0;
};

// Straight RGBA of w x h pixels into a sprite: transparent borders trimmed (a fully transparent
// image keeps one pixel), turned clockwise when allowed and taller than wide; `whole` keeps it as
// it is.
Sprite MakeSprite(const std::string& name, const std::vector<std::uint8_t>& rgba, int w, int h, bool allowRotate,
                  bool whole);

struct Page
{
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

// Shelf packing, tallest first; the page is just as wide and tall as its shelves, at the shelf width
// that gives the smallest page.
Page Pack(std::vector<Sprite>& sprites, int padding);

// How a page's PNG stores its pixels: every channel, or a white picture's alpha alone (grey and
// alpha, its grey all white), which the game keeps in half the memory.
enum class Layout
{
    kRgba,
    kCoverage,
};

// DIR/<base>.png and DIR/<base>.xml; false with a message.
bool WritePage(const std::string& outDir, const std::string& base, const std::vector<Sprite>& sprites,
               const Page& page, std::string& error, Layout layout = Layout::kRgba);
}  // namespace atlas
