// Painting the map view's passes into a picture in memory: opaque fills, the
// dim as a table per colour level, copies of opaque pictures and of tiles
// whose pixels are either opaque or fully transparent. Pure pixel work, no
// Allegro calls, so what each pass does to a pixel can be checked in memory.
#pragma once

#include <cstdint>
#include <vector>

// Pixels are 32-bit words with alpha, red, green and blue from the highest
// byte to the lowest (ALLEGRO_PIXEL_FORMAT_ARGB_8888, the display's own layout).
constexpr std::uint32_t pack_rgba(int r, int g, int b, int a) {
    return static_cast<std::uint32_t>(b) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(r) << 16 |
           static_cast<std::uint32_t>(a) << 24;
}
constexpr int alpha_of(std::uint32_t p) { return static_cast<int>(p >> 24); }

// A writable picture: `pitch` bytes from one row to the next (negative for a
// picture stored bottom row first, as locked video bitmaps are).
struct PixelTarget {
    unsigned char* data = nullptr;
    int pitch = 0;
    int width = 0, height = 0;
    std::uint32_t* row(int y) const { return reinterpret_cast<std::uint32_t*>(data + static_cast<long>(y) * pitch); }
};

// A copy of the part (x, y, width, height) of an image, stored row by row.
struct PixelSource {
    std::vector<std::uint32_t> pixels;
    int x = 0, y = 0, width = 0, height = 0;
    const std::uint32_t* at(int u, int v) const { return pixels.data() + static_cast<long>(v - y) * width + (u - x); }
};

// What one dim does to each colour level, for the word's three low bytes.
struct DimTable {
    std::uint8_t level[3][256];
};

// The rectangle (x1, y1)-(x2, y2), right and bottom edges excluded, as drawn
// at whole-pixel positions.
struct PixelRect {
    int x1, y1, x2, y2;
};

void fill_pixels(const PixelTarget& target, PixelRect r, std::uint32_t colour);
void dim_pixels(const PixelTarget& target, PixelRect r, const DimTable& dim);
// Copies the source from image position (u, v) on into r. With `opaque_only`
// only the source's opaque pixels are copied (the others must be fully
// transparent, which leave the target as it was); without, every pixel is.
void copy_pixels(const PixelTarget& target, PixelRect r, const PixelSource& source, int u, int v, bool opaque_only);

// Draws the source from image position (u, v) on into r over what is there,
// as the display blends premultiplied pixels: source + target x (1 - source alpha).
// Both hold premultiplied pixels; used where the source may be half transparent.
void blend_pixels(const PixelTarget& target, PixelRect r, const PixelSource& source, int u, int v);
// One pixel of it: `source` over `target`, each 8-bit channel target x (255 -
// source alpha) / 255 rounded the common way of 8-bit painters, (t + t / 256 +
// 128) / 256, plus the source's, at most 255.
inline std::uint32_t blended_pixel(std::uint32_t source, std::uint32_t target) {
    const std::uint32_t a = source >> 24;
    if (a == 255) return source;
    if (source == 0) return target;
    const std::uint32_t keep = 255 - a;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t t = ((target >> shift) & 0xff) * keep;
        const std::uint32_t v = ((source >> shift) & 0xff) + ((t + (t >> 8) + 0x80) >> 8);
        out |= (v > 255 ? 255 : v) << shift;
    }
    return out;
}

// One colour drawn through a coverage mask (0..255 per pixel, `width` wide)
// with its top-left corner at (x, y), blended like blend_pixels: how a glyph
// of text lands on the picture.
void blend_coverage(const PixelTarget& target, int x, int y, const std::uint8_t* mask, int width, int height,
                    std::uint32_t colour);

// The dim of black at `alpha` of 255 computed here rather than measured on a
// display: each level keeps (255 - alpha) / 255 of itself, rounded to nearest.
DimTable computed_dim_table(int alpha);

// Whether every pixel is opaque, or fully transparent with no colour: the
// pixels whose blend over anything is either a copy or nothing at all.
bool copy_or_nothing_pixels(const std::vector<std::uint32_t>& pixels);
