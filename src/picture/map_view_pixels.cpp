// Painting into a picture in memory; see map_view_pixels.h.
#include "picture/map_view_pixels.h"

#include <algorithm>

namespace {

// r cut to the target's bounds; a rectangle wholly outside comes out empty
// (x1 == x2 or y1 == y2), never turned inside out.
PixelRect clip(PixelRect r, int width, int height) {
    PixelRect c{std::max(r.x1, 0), std::max(r.y1, 0), std::min(r.x2, width), std::min(r.y2, height)};
    // With a width of 40, x 50..60 comes out of the line above as 50..40; raising the end to 50
    // keeps the callers' counts and std::fill ranges from going negative.
    if (c.x2 < c.x1) c.x2 = c.x1;
    if (c.y2 < c.y1) c.y2 = c.y1;
    return c;
}

}  // namespace

void fill_pixels(const PixelTarget& target, PixelRect r, std::uint32_t colour) {
    PixelRect c = clip(r, target.width, target.height);
    for (int y = c.y1; y < c.y2; ++y) std::fill(target.row(y) + c.x1, target.row(y) + c.x2, colour);
}

// Each colour channel goes through its own table while the alpha byte stays as it was, so a dimmed
// picture keeps its transparency.
void dim_pixels(const PixelTarget& target, PixelRect r, const DimTable& dim) {
    PixelRect c = clip(r, target.width, target.height);
    for (int y = c.y1; y < c.y2; ++y) {
        std::uint32_t* p = target.row(y);
        for (int x = c.x1; x < c.x2; ++x) {
            std::uint32_t v = p[x];
            p[x] = (v & 0xff000000u) | dim.level[0][v & 0xff] | dim.level[1][(v >> 8) & 0xff] << 8 |
                   dim.level[2][(v >> 16) & 0xff] << 16;
        }
    }
}

// (u, v) is the image position that lands on r's top left corner, and s is the held part of the
// image moved into target coordinates. With source.x 100, u 90 and r.x1 10, s starts at 20, so
// target columns 10..19 are left untouched.
void copy_pixels(const PixelTarget& target, PixelRect r, const PixelSource& source, int u, int v, bool opaque_only) {
    // also cut to the part of the source that was copied from the image
    PixelRect s{source.x - u + r.x1, source.y - v + r.y1, source.x + source.width - u + r.x1,
                source.y + source.height - v + r.y1};
    PixelRect c = clip({std::max(r.x1, s.x1), std::max(r.y1, s.y1), std::min(r.x2, s.x2), std::min(r.y2, s.y2)},
                       target.width, target.height);
    for (int y = c.y1; y < c.y2; ++y) {
        // What was cut off on the left or top is skipped in the source too: r.x1 -3 with u 32
        // starts reading at column 35.
        const std::uint32_t* from = source.at(u + c.x1 - r.x1, v + y - r.y1);
        std::uint32_t* to = target.row(y) + c.x1;
        int n = c.x2 - c.x1;
        if (!opaque_only) {
            std::copy(from, from + n, to);
            continue;
        }
        // Half-transparent pixels are dropped here, not mixed in, so this matches blending only
        // for sources that pass copy_or_nothing_pixels.
        for (int i = 0; i < n; ++i)
            if (alpha_of(from[i]) == 255) to[i] = from[i];
    }
}

// Cuts the rectangle as copy_pixels does, but each result depends on what the target already
// holds, so layers must be painted bottom first.
void blend_pixels(const PixelTarget& target, PixelRect r, const PixelSource& source, int u, int v) {
    PixelRect s{source.x - u + r.x1, source.y - v + r.y1, source.x + source.width - u + r.x1,
                source.y + source.height - v + r.y1};
    PixelRect c = clip({std::max(r.x1, s.x1), std::max(r.y1, s.y1), std::min(r.x2, s.x2), std::min(r.y2, s.y2)},
                       target.width, target.height);
    for (int y = c.y1; y < c.y2; ++y) {
        const std::uint32_t* from = source.at(u + c.x1 - r.x1, v + y - r.y1);
        std::uint32_t* to = target.row(y) + c.x1;
        for (int i = 0, n = c.x2 - c.x1; i < n; ++i) to[i] = blended_pixel(from[i], to[i]);
    }
}

void blend_coverage(const PixelTarget& target, int x, int y, const std::uint8_t* mask, int width, int height,
                    std::uint32_t colour) {
    PixelRect c = clip({x, y, x + width, y + height}, target.width, target.height);
    for (int ty = c.y1; ty < c.y2; ++ty) {
        const std::uint8_t* coverage = mask + static_cast<long>(ty - y) * width;
        std::uint32_t* to = target.row(ty);
        for (int tx = c.x1; tx < c.x2; ++tx) {
            std::uint32_t a = coverage[tx - x];
            if (a == 0) continue;
            std::uint32_t keep = 255 - a, d = to[tx], out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                // The colour's own alpha byte is ignored: coverage alone decides, and full
                // coverage gives an opaque pixel.
                std::uint32_t level = shift == 24 ? 255 : (colour >> shift) & 0xff;
                // The weights a and keep add up to 255, so a result never exceeds 255 or spills
                // into the next channel. Adding 127 rounds to nearest: level 255 at coverage 128
                // over 0 gives 32767 / 255 = 128.
                out |= (level * a + ((d >> shift) & 0xff) * keep + 127) / 255 << shift;
            }
            to[tx] = out;
        }
    }
}

// Levels as left by black of this alpha (0..255) laid over them: alpha 128 turns 200 into (200 *
// 127 + 127) / 255 = 100, alpha 0 changes nothing.
DimTable computed_dim_table(int alpha) {
    DimTable table;
    for (int channel = 0; channel < 3; ++channel)
        for (int i = 0; i < 256; ++i)
            table.level[channel][i] = static_cast<std::uint8_t>((i * (255 - alpha) + 127) / 255);
    return table;
}

bool copy_or_nothing_pixels(const std::vector<std::uint32_t>& pixels) {
    bool all = true;
    // A pixel with alpha 0 but colour left in it fails the test; an empty picture passes.
    for (std::uint32_t p : pixels) all &= alpha_of(p) == 255 || p == 0;
    return all;
}
